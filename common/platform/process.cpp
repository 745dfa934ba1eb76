/*
 * Handles process exit and clocks through the standard library alone.
 */
#include "process.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

void registerAtExit(void (*routine)()) {
    std::atexit(routine);
}

void endProcess(int exitCode) {
    // Static objects are destroyed here, but locals of the calling functions are not.
    std::exit(exitCode);
}

std::int64_t clockSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t monotonicMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
