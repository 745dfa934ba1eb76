// The process: the routine run at its end, ending it, and the clock.
#pragma once

#include <cstdint>

// Registers the routine to run once when the process ends, by a return from main or by
// endProcess. Standard output is written out after it.
void registerAtExit(void (*routine)());

// Ends the process with an exit code; the registered routine runs.
[[noreturn]] void endProcess(int exitCode);

// The calendar time in whole seconds.
std::int64_t clockSeconds();
