#include "process.h"

#include "text_streams.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

// Handlers run in the reverse order of registration: standard output is written out
// after the routine.
void registerAtExit(void (*routine)()) {
    std::atexit(flushStandardOutput);
    std::atexit(routine);
}

void endProcess(int exitCode) {
    std::exit(exitCode);
}

std::int64_t clockSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t monotonicMilliseconds() {
    using namespace std::chrono;
    // Setting the system time does not affect this clock, so the difference between two readings
    // is elapsed time.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
