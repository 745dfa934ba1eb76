#include "hash_line.h"

#include "word_wait.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

namespace {

// Eight blocks of 64 KiB, half a MiB: enough for the copy to run ahead of a lane that is
// a little slower, and small enough that a batch of wakes leaves the other side work
// while the woken one comes back (four blocks of 128 KiB left the lanes idle).
constexpr std::size_t blockCount = 8;
constexpr std::size_t blockSize = std::size_t{64} * 1024;
constexpr std::size_t mostLanes = 2;
// The finish marks a block holds; a block with as many is handed over early.
constexpr std::size_t mostMarks = 64;
// A lane asleep is woken once this many blocks wait for it, and a copy asleep for room
// once this many blocks are free: each sleep then covers several blocks, not one.
constexpr std::uint32_t lanesWakeAt = 3;
constexpr std::uint32_t copyWakesAt = 4;
// What the copy accepts while it waits for no lane.
constexpr std::uint32_t copyRuns = 0xFFFFFFFF;

// A lane's digest taken at `offset` of the block: after the bytes before it.
struct FinishMark {
    std::size_t offset = 0;
    std::size_t lane = 0;
    Sha256Digest* digest = nullptr;
};

struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t length = 0;
    std::array<FinishMark, mostMarks> marks;
    std::size_t markCount = 0;
};

} // namespace

// The copy fills block number `published` alone; a block handed over is the lanes' to
// read until every lane counts it done. The counts are of blocks from the start, modulo
// 2^32, block n being blocks[n % blockCount]. Two counts differ by blockCount at most: a
// lane may have done every block handed over while another has done none of the last
// blockCount, which the copy handed over before it waited.
// The threads sleep on the counts themselves (word_wait.h), and each side wakes the other
// only when it sleeps and a batch is ready, or at once when it must.
struct HashLine {
    std::size_t lanes = 0;
    std::array<OwnedSha256, mostLanes> hashes;
    std::array<Block, blockCount> blocks;
    // Blocks handed over, set by the copy; the lanes wait on it. Stopping sets it too,
    // with `stopping`, to wake them.
    std::atomic<std::uint32_t> handedOver{0};
    // The least count of blocks done by a lane, raised by the lanes; the copy waits on it.
    std::atomic<std::uint32_t> leastDone{0};
    // While the copy waits: the most blocks it may leave to the lanes (copyRuns when it
    // does not wait).
    std::atomic<std::uint32_t> copyAccepts{copyRuns};
    std::atomic<bool> stopping{false};
    // Lanes asleep on `handedOver`, or about to be.
    std::atomic<std::uint32_t> lanesAsleep{0};
    // Blocks each lane has done.
    std::array<std::atomic<std::uint32_t>, mostLanes> done{};
    // Digests each lane has put out, counted from the start.
    std::array<std::atomic<std::size_t>, mostLanes> finished{};
    std::atomic<bool> failed{false};
    // The copy's own: the count it has handed over, and digests each lane was asked for.
    std::uint32_t published = 0;
    std::array<std::size_t, mostLanes> asked{};
    std::array<std::thread, mostLanes> threads;
};

namespace {

std::uint32_t mostDone(const HashLine& line) {
    std::uint32_t most = line.done[0].load();
    for (std::size_t lane = 1; lane < line.lanes; ++lane) {
        const std::uint32_t count = line.done[lane].load();
        most = static_cast<std::uint32_t>(count - most) <= blockCount ? count : most;
    }
    return most;
}

// Wakes the lanes asleep when a batch waits for the first of them, or, when the copy is
// about to stop feeding them (`now`), when any block waits. A lane sleeps only when it
// has done every block handed over, so the first lane tells what waits for one asleep.
void wakeLanes(HashLine& line, bool now) {
    if (line.lanesAsleep.load() == 0) {
        return;
    }
    const std::uint32_t waiting = line.published - mostDone(line);
    if (waiting >= lanesWakeAt || (now && waiting > 0)) {
        wakeAllOnWord(line.handedOver);
    }
}

// Waits until at most `pending` blocks handed over are still being hashed. The lane that
// brings the count there takes back `copyAccepts` and wakes the copy, once.
void awaitLanes(HashLine& line, std::uint32_t pending) {
    if (line.published - line.leastDone.load() <= pending) {
        return;
    }
    wakeLanes(line, true);
    for (;;) {
        line.copyAccepts.store(pending);
        const std::uint32_t least = line.leastDone.load();
        if (line.published - least <= pending) {
            line.copyAccepts.store(copyRuns);
            return;
        }
        sleepWhileWordIs(line.leastDone, least);
    }
}

// Hands the block being filled to the lanes, then makes sure that the next one is free,
// waiting for a batch of room when none is.
void handOver(HashLine& line) {
    ++line.published;
    line.handedOver.store(line.published);
    wakeLanes(line, false);
    if (line.published - line.leastDone.load() >= blockCount) {
        awaitLanes(line, blockCount - copyWakesAt);
    }
    Block& next = line.blocks[line.published % blockCount];
    next.length = 0;
    next.markCount = 0;
}

// Hashes a block for one lane: its bytes, and each digest at the place of its mark.
void hashBlock(HashLine& line, std::size_t lane, const Block& block) {
    Sha256* hash = line.hashes[lane].get();
    std::size_t from = 0;
    for (std::size_t m = 0; m < block.markCount; ++m) {
        const FinishMark& mark = block.marks[m];
        if (mark.lane != lane) {
            continue;
        }
        addToSha256(hash, {block.bytes.get() + from, mark.offset - from});
        from = mark.offset;
        if (!finishSha256(hash, *mark.digest)) {
            line.failed.store(true);
        }
        line.finished[lane].fetch_add(1);
    }
    addToSha256(hash, {block.bytes.get() + from, block.length - from});
}

// Counts a block done for `lane`, raises the least count when this lane was the last to
// reach it, and wakes the copy when it waits and has room enough now.
void countDone(HashLine& line, std::size_t lane) {
    line.done[lane].fetch_add(1);
    std::uint32_t least = line.done[0].load();
    for (std::size_t other = 1; other < line.lanes; ++other) {
        const std::uint32_t count = line.done[other].load();
        least = static_cast<std::uint32_t>(least - count) <= blockCount ? count : least;
    }
    std::uint32_t seen = line.leastDone.load();
    while (static_cast<std::uint32_t>(least - seen) - 1 < blockCount &&
           !line.leastDone.compare_exchange_weak(seen, least)) {
    }
    std::uint32_t accepts = line.copyAccepts.load();
    if (accepts != copyRuns && line.handedOver.load() - line.leastDone.load() <= accepts &&
        line.copyAccepts.compare_exchange_strong(accepts, copyRuns)) {
        wakeOneOnWord(line.leastDone);
    }
}

void runLane(HashLine* line, std::size_t lane) {
    for (;;) {
        const std::uint32_t handed = line->handedOver.load();
        if (line->stopping.load()) {
            return;
        }
        const std::uint32_t number = line->done[lane].load();
        if (number != handed) {
            // The block is the lane's to read until it counts it done: the copy fills it
            // again only when every lane has.
            hashBlock(*line, lane, line->blocks[number % blockCount]);
            countDone(*line, lane);
            continue;
        }
        // Asleep only while nothing was handed over since the look: the copy that hands
        // over next sees the count of lanes asleep, or this lane sees the new block.
        line->lanesAsleep.fetch_add(1);
        if (line->handedOver.load() == handed) {
            sleepWhileWordIs(line->handedOver, handed);
        }
        line->lanesAsleep.fetch_sub(1);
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
        Block& block = line.blocks[line.published % blockCount];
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

std::size_t finishLane(HashLine& line, std::size_t lane, Sha256Digest* digest) {
    // The digest is taken right after the bytes handed over so far, where the lane meets
    // the mark; the block goes on filling, and is handed over when full as any.
    Block& block = line.blocks[line.published % blockCount];
    block.marks[block.markCount++] = {block.length, lane, digest};
    if (block.markCount == mostMarks) {
        handOver(line);
    }
    return ++line.asked[lane];
}

bool laneFinished(const HashLine& line, std::size_t lane, std::size_t finish) {
    return line.finished[lane].load() >= finish;
}

bool hashLineFailed(const HashLine& line) {
    return line.failed.load();
}

bool awaitHashLine(HashLine& line) {
    // What the block being filled holds, bytes or marks, goes to the lanes first.
    const Block& current = line.blocks[line.published % blockCount];
    if (current.length > 0 || current.markCount > 0) {
        ++line.published;
        line.handedOver.store(line.published);
    }
    awaitLanes(line, 0);
    Block& next = line.blocks[line.published % blockCount];
    next.length = 0;
    next.markCount = 0;
    return !line.failed.load();
}

// A lane stops after the block it is hashing: what is left is worth nothing to a run that
// lets its line go. The count handed over moves, so that a lane asleep on it wakes.
void HashLineStop::operator()(HashLine* line) const {
    line->stopping.store(true);
    line->handedOver.fetch_add(1);
    wakeAllOnWord(line->handedOver);
    for (std::thread& thread : line->threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    delete line;
}
