#include "copy_progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(CopyProgress, LineShowsPercentBytesAndRate) {
    struct Row {
        std::uint64_t done;
        std::uint64_t total;
        std::int64_t elapsedMs;
        const char* line;
    };
    const Row rows[] = {
        {131072, 200000, 1000, " 65%  131.072 di 200.000 bytes  131 KB/s"},
        {999, 1000, 1000, " 99%  999 di 1.000 bytes  1 KB/s"},
        {1234567890, 3000000000ULL, 2000, " 41%  1.234.567.890 di 3.000.000.000 bytes  617,3 MB/s"},
        {5000000, 5000000, 1000, "100%  5.000.000 di 5.000.000 bytes  5,0 MB/s"},
        {0, 0, 0, "100%  0 di 0 bytes"},
        {100, 1000, 0, " 10%  100 di 1.000 bytes"},
        {1099511627776ULL, 1099511627776ULL, 1000,
         "100%  1.099.511.627.776 di 1.099.511.627.776 bytes  1.099.511,6 MB/s"},
        // A stream: the bytes and the rate so far, no percentage.
        {131072, unknownTotal, 1000, "131.072 bytes  131 KB/s"},
        {0, unknownTotal, 0, "0 bytes"},
    };
    for (const Row& row : rows) {
        char line[128];
        std::size_t length =
            formatProgressLine(line, sizeof line, row.done, row.total, row.elapsedMs);
        EXPECT_EQ(std::string(line), row.line);
        EXPECT_EQ(length, std::string(row.line).size());
    }
}

// The run's share: the piece of how many, and the time left for the whole run at the
// rate so far.
TEST(CopyProgress, RunShareTellsThePieceAndTheTimeLeft) {
    struct Row {
        RunShare run;
        std::uint64_t doneInPiece;
        std::int64_t nowMs;
        bool piece;
        bool timeLeft;
        const char* text;
    };
    const Row rows[] = {
        // 2 of 12 pieces; 300 of 1,200 bytes in 30 s: 900 left, 90 s.
        {{2, 12, 200, 1200, 0}, 100, 30000, true, true, "  2/12  mancano 1:30"},
        {{2, 12, 200, 1200, 0}, 100, 30000, true, false, "  2/12"},
        {{2, 12, 200, 1200, 0}, 100, 30000, false, true, "  mancano 1:30"},
        // An hour and more, and a few seconds.
        {{1, 3, 0, 10000, 0}, 1, 1000, true, true, "  1/3  mancano 2:46:39"},
        {{3, 3, 900, 1000, 1000}, 95, 2000, true, true, "  3/3  mancano 0:00"},
        // Nothing done yet, or no time gone: no time left to tell.
        {{1, 2, 0, 1000, 5000}, 0, 6000, true, true, "  1/2"},
        {{1, 2, 0, 1000, 5000}, 10, 5000, true, true, "  1/2"},
        {{40, 100000, 0, 1, 0}, 0, 1, true, false, "  40/100.000"},
        // A run with a stream among its pieces: its total, and its time left, are unknown.
        {{2, 3, 200, unknownTotal, 0}, 100, 30000, true, true, "  2/3"},
    };
    for (const Row& row : rows) {
        char line[64];
        const std::size_t length = formatRunShare(line, sizeof line, row.run, row.doneInPiece,
                                                  row.nowMs, row.piece, row.timeLeft);
        EXPECT_EQ(std::string(line), row.text);
        EXPECT_EQ(length, std::string(row.text).size());
    }
}

TEST(CopyProgress, LineIsCutToTheSpaceGiven) {
    char line[8];
    EXPECT_EQ(formatProgressLine(line, sizeof line, 1, 2, 1), 7U);
    EXPECT_EQ(std::string(line), " 50%  1");
}

} // namespace
