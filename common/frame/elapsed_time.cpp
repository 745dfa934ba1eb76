/*
 * Prints the time since a start as hours, minutes and seconds, between two rules.
 */
#include "elapsed_time.h"

#include "process.h"
#include "text_streams.h"

ElapsedTime splitElapsed(std::int32_t seconds) {
    // 3725 seconds gives 1, 2 and 5.
    return {seconds / 3600, (seconds % 3600) / 60, (seconds % 3600) % 60};
}

void reportElapsed(std::int64_t startTime) {
    static const char rule[] = "--------------------------------\n";
    outText(rule);
    auto now = static_cast<std::uint32_t>(clockSeconds());
    // Subtracting unsigned 32-bit values wraps instead of overflowing.
    auto elapsed = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(startTime));
    ElapsedTime time = splitElapsed(elapsed);
    outPrintf("tempo: %2d ore, %2d min, %2d sec\n", time.hours, time.minutes, time.seconds);
    outText(rule);
}
