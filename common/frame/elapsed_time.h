// The elapsed-time report of "/time".
#pragma once

#include <cstdint>

struct ElapsedTime {
    std::int32_t hours;
    std::int32_t minutes;
    std::int32_t seconds;
};

ElapsedTime splitElapsed(std::int32_t seconds);

// The report, three lines on standard output, of the time since `startTime`.
void reportElapsed(std::int64_t startTime);
