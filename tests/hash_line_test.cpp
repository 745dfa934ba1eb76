#include "hash_line.h"

#include "sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace {

// The digest of bytes[from, to), by one hash on this thread.
Sha256Digest digestOf(const std::vector<unsigned char>& bytes, std::size_t from, std::size_t to) {
    Sha256Digest digest{};
    EXPECT_TRUE(openSha256Library());
    OwnedSha256 hash(startSha256());
    if (hash == nullptr) {
        ADD_FAILURE() << "no hash";
        return digest;
    }
    addToSha256(hash.get(), {bytes.data() + from, to - from});
    EXPECT_TRUE(finishSha256(hash.get(), digest));
    return digest;
}

// The line's lanes against one hash each: lane 0 finished at every piece end, lane 1 once
// at the end, with the bytes handed over in runs of one size. The runs cross the line's
// blocks of 64 KiB in every way; pieces may be empty or end inside a run.
TEST(HashLine, LanesAgreeWithOneHashWhateverTheRuns) {
    std::vector<unsigned char> bytes(700000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>((i * 2654435761U) >> 13);
    }
    const std::vector<std::size_t> ends = {0, 0, 1, 65536, 65537, 131072, 300000, 300000, 700000};
    for (std::size_t run :
         {std::size_t{1} << 0, std::size_t{4096}, std::size_t{25000}, std::size_t{65536},
          std::size_t{65537}, std::size_t{131073}, std::size_t{700000}}) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(openSha256Library());
        OwnedHashLine line;
        ASSERT_EQ(startHashLine(2, line), HashStart::Started);
        std::vector<Sha256Digest> pieces(ends.size());
        Sha256Digest whole{};
        std::size_t at = 0;
        for (std::size_t piece = 0; piece < ends.size(); ++piece) {
            while (at < ends[piece]) {
                const std::size_t step = std::min(run, ends[piece] - at);
                feedHashLine(*line, {bytes.data() + at, step});
                at += step;
            }
            finishLane(*line, 0, &pieces[piece]);
        }
        finishLane(*line, 1, &whole);
        ASSERT_TRUE(awaitHashLine(*line));
        line.reset();
        std::size_t from = 0;
        for (std::size_t piece = 0; piece < ends.size(); ++piece) {
            EXPECT_EQ(pieces[piece], digestOf(bytes, from, ends[piece])) << "piece " << piece;
            from = ends[piece];
        }
        EXPECT_EQ(whole, digestOf(bytes, 0, bytes.size()));
    }
}

// A lane finished and awaited piece by piece, as a join checks each piece before the
// next.
TEST(HashLine, AwaitedAfterEachPiece) {
    const std::vector<unsigned char> bytes(400000, 0x5A);
    ASSERT_TRUE(openSha256Library());
    OwnedHashLine line;
    ASSERT_EQ(startHashLine(1, line), HashStart::Started);
    for (std::size_t from : {std::size_t{0}, std::size_t{150000}}) {
        const std::size_t to = from == 0 ? 150000 : bytes.size();
        feedHashLine(*line, {bytes.data() + from, to - from});
        Sha256Digest digest{};
        finishLane(*line, 0, &digest);
        ASSERT_TRUE(awaitHashLine(*line));
        EXPECT_EQ(digest, digestOf(bytes, from, to));
    }
    line.reset();
}

// Many pieces in flight at once: more finish marks than a block holds, pieces of no byte
// among them; each finish is numbered in its lane, and is told as there once hashed.
TEST(HashLine, ManyPiecesInFlight) {
    ASSERT_TRUE(openSha256Library());
    std::vector<unsigned char> bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 300);
    }
    OwnedHashLine line;
    ASSERT_EQ(startHashLine(1, line), HashStart::Started);
    std::vector<Sha256Digest> pieces(300);
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        const std::size_t size = piece % 5 == 0 ? 0 : std::min<std::size_t>(piece * 7, 1000);
        ASSERT_LE(at + size, bytes.size());
        feedHashLine(*line, {bytes.data() + at, size});
        at += size;
        ends.push_back(at);
        EXPECT_EQ(finishLane(*line, 0, &pieces[piece]), piece + 1);
    }
    ASSERT_TRUE(awaitHashLine(*line));
    EXPECT_TRUE(laneFinished(*line, 0, pieces.size()));
    EXPECT_FALSE(laneFinished(*line, 0, pieces.size() + 1));
    EXPECT_FALSE(hashLineFailed(*line));
    line.reset();
    std::size_t from = 0;
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        EXPECT_EQ(pieces[piece], digestOf(bytes, from, ends[piece])) << "piece " << piece;
        from = ends[piece];
    }
}

// Many lines at once, more threads than cores: a lane left far behind the other, as the
// system's scheduling leaves it, must still see every block before the copy fills it
// again, so that the whole's digest and the pieces' agree with one hash each.
TEST(HashLine, LanesFarApartUnderLoad) {
    ASSERT_TRUE(openSha256Library());
    std::vector<unsigned char> bytes(std::size_t{6} << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>((i * 2654435761U) >> 11);
    }
    const std::size_t half = bytes.size() / 2;
    const Sha256Digest first = digestOf(bytes, 0, half);
    const Sha256Digest whole = digestOf(bytes, 0, bytes.size());
    std::atomic<int> wrong{0};
    std::vector<std::thread> runs;
    const unsigned count = 2 * std::max(4U, std::thread::hardware_concurrency());
    for (unsigned r = 0; r < count; ++r) {
        runs.emplace_back([&] {
            OwnedHashLine line;
            if (startHashLine(2, line) != HashStart::Started) {
                ++wrong;
                return;
            }
            Sha256Digest piece{};
            Sha256Digest all{};
            for (std::size_t at = 0; at < bytes.size(); at += 25000) {
                if (at <= half && at + 25000 > half) {
                    feedHashLine(*line, {bytes.data() + at, half - at});
                    finishLane(*line, 0, &piece);
                    feedHashLine(*line, {bytes.data() + half, at + 25000 - half});
                    continue;
                }
                feedHashLine(*line,
                             {bytes.data() + at, std::min<std::size_t>(25000, bytes.size() - at)});
            }
            finishLane(*line, 1, &all);
            if (!awaitHashLine(*line) || piece != first || all != whole) {
                ++wrong;
            }
        });
    }
    for (std::thread& run : runs) {
        run.join();
    }
    EXPECT_EQ(wrong.load(), 0) << "of " << count << " lines";
}

TEST(Sha256, KnownAnswers) {
    const std::vector<unsigned char> abc = {'a', 'b', 'c'};
    const Sha256Digest expected = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                   0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                   0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    EXPECT_EQ(digestOf(abc, 0, 3), expected);
    // A finished hash starts again, empty.
    ASSERT_TRUE(openSha256Library());
    OwnedSha256 hash(startSha256());
    ASSERT_NE(hash, nullptr);
    addToSha256(hash.get(), {abc.data(), 3});
    Sha256Digest first{};
    Sha256Digest second{};
    ASSERT_TRUE(finishSha256(hash.get(), first));
    addToSha256(hash.get(), {abc.data(), 3});
    ASSERT_TRUE(finishSha256(hash.get(), second));
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
}

} // namespace
