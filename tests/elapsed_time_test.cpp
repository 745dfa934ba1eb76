/*
 * Checks splitElapsed on zero, ordinary, negative and largest 32-bit totals of seconds.
 */
#include "elapsed_time.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitElapsed, HoursMinutesSeconds) {
    struct Row {
        std::int32_t seconds;
        ElapsedTime time;
    };
    // 3725 is 3600 + 2 * 60 + 5. Hours do not wrap at a day, and a negative total makes its
    // nonzero parts negative.
    const Row rows[] = {
        {0, {0, 0, 0}},        {59, {0, 0, 59}},
        {3600, {1, 0, 0}},     {3725, {1, 2, 5}},
        {360000, {100, 0, 0}}, {-61, {0, -1, -1}},
        {-3725, {-1, -2, -5}}, {2147483647, {596523, 14, 7}},
    };
    for (const Row& row : rows) {
        ElapsedTime time = splitElapsed(row.seconds);
        EXPECT_EQ(time.hours, row.time.hours) << row.seconds;
        EXPECT_EQ(time.minutes, row.time.minutes) << row.seconds;
        EXPECT_EQ(time.seconds, row.time.seconds) << row.seconds;
    }
}

} // namespace
