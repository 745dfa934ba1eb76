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
    };
    for (const Row& row : rows) {
        char line[128];
        std::size_t length =
            formatProgressLine(line, sizeof line, row.done, row.total, row.elapsedMs);
        EXPECT_EQ(std::string(line), row.line);
        EXPECT_EQ(length, std::string(row.line).size());
    }
}

TEST(CopyProgress, LineIsCutToTheSpaceGiven) {
    char line[8];
    EXPECT_EQ(formatProgressLine(line, sizeof line, 1, 2, 1), 7U);
    EXPECT_EQ(std::string(line), " 50%  1");
}

} // namespace
