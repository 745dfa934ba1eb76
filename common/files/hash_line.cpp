#include "hash_line.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Four blocks of 128 KiB: enough for the copy to run ahead of a lane that is a little
// slower, at half a MiB.
constexpr std::size_t blockCount = 4;
constexpr std::size_t blockSize = std::size_t{128} * 1024;
constexpr std::size_t mostLanes = 2;

struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t length = 0;
    // Where each lane puts its digest after this block's bytes; nullptr: it goes on.
    std::array<Sha256Digest*, mostLanes> finishInto{};
};

} // namespace

struct HashLine {
    std::size_t lanes = 0;
    std::array<OwnedSha256, mostLanes> hashes;
    std::array<Block, blockCount> blocks;
    std::mutex lock;
    std::condition_variable changed;
    // Blocks handed over, and blocks each lane has done, counted from the start; block
    // n is blocks[n % blockCount]. The one being filled is number `handedOver`.
    std::size_t handedOver = 0;
    std::array<std::size_t, mostLanes> done{};
    bool stopping = false;
    bool failed = false;
    std::array<std::thread, mostLanes> threads;
};

namespace {

std::size_t leastDone(const HashLine& line) {
    return *std::min_element(line.done.begin(), line.done.begin() + line.lanes);
}

// Hands the block being filled to the lanes, then waits until the next one is free.
void handOver(HashLine& line) {
    std::unique_lock<std::mutex> held(line.lock);
    ++line.handedOver;
    line.changed.notify_all();
    line.changed.wait(held, [&line] { return line.handedOver - leastDone(line) < blockCount; });
    Block& next = line.blocks[line.handedOver % blockCount];
    next.length = 0;
    next.finishInto.fill(nullptr);
}

void runLane(HashLine* line, std::size_t lane) {
    Sha256* hash = line->hashes[lane].get();
    for (;;) {
        std::size_t number = 0;
        {
            std::unique_lock<std::mutex> held(line->lock);
            line->changed.wait(held, [line, lane] {
                return line->stopping || line->done[lane] < line->handedOver;
            });
            if (line->done[lane] >= line->handedOver) {
                return;
            }
            number = line->done[lane];
        }
        // The block is the lane's to read until it counts it done: the copy fills it again
        // only when every lane has.
        const Block& block = line->blocks[number % blockCount];
        addToSha256(hash, {block.bytes.get(), block.length});
        bool failed = false;
        if (block.finishInto[lane] != nullptr) {
            failed = !finishSha256(hash, *block.finishInto[lane]);
        }
        std::lock_guard<std::mutex> held(line->lock);
        line->failed = line->failed || failed;
        ++line->done[lane];
        line->changed.notify_all();
    }
}

} // namespace

HashStart startHashLine(std::size_t lanes, OwnedHashLine& line) {
    line.reset();
    OwnedHashLine made(new (std::nothrow) HashLine);
    if (made == nullptr || lanes == 0 || lanes > mostLanes) {
        return HashStart::OutOfMemory;
    }
    made->lanes = lanes;
    for (Block& block : made->blocks) {
        block.bytes.reset(new (std::nothrow) unsigned char[blockSize]);
        if (block.bytes == nullptr) {
            return HashStart::OutOfMemory;
        }
    }
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        made->hashes[lane].reset(startSha256());
        if (made->hashes[lane] == nullptr) {
            return HashStart::Failed;
        }
    }
    // A thread that cannot start leaves the ones started to the handle, which stops them.
    try {
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            made->threads[lane] = std::thread(runLane, made.get(), lane);
        }
    } catch (...) {
        return HashStart::Failed;
    }
    line = std::move(made);
    return HashStart::Started;
}

void feedHashLine(HashLine& line, std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        Block& block = line.blocks[line.handedOver % blockCount];
        const std::size_t room = blockSize - block.length;
        const std::size_t step = std::min(room, bytes.size());
        std::memcpy(block.bytes.get() + block.length, bytes.data(), step);
        block.length += step;
        bytes = bytes.subspan(step);
        if (block.length == blockSize) {
            handOver(line);
        }
    }
}

void finishLane(HashLine& line, std::size_t lane, Sha256Digest* digest) {
    // The digest is taken right after the bytes handed over so far: the block goes to the
    // lanes now, and the bytes after it fill the next one.
    line.blocks[line.handedOver % blockCount].finishInto[lane] = digest;
    handOver(line);
}

bool awaitHashLine(HashLine& line) {
    // A block with a finish mark is handed over at once (finishLane): one being filled
    // holds bytes only.
    if (line.blocks[line.handedOver % blockCount].length > 0) {
        handOver(line);
    }
    std::unique_lock<std::mutex> held(line.lock);
    line.changed.wait(held, [&line] { return leastDone(line) == line.handedOver; });
    return !line.failed;
}

void HashLineStop::operator()(HashLine* line) const {
    {
        std::lock_guard<std::mutex> held(line->lock);
        line->stopping = true;
        line->changed.notify_all();
    }
    for (std::thread& thread : line->threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    delete line;
}
