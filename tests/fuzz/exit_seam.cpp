// The process services for the fuzzers: ending the process becomes an exception that
// ends the current input, and nothing is registered to run at exit, since the state is
// reset before each input.
#include "exit_seam.h"

#include "process.h"

void registerAtExit(void (* /*routine*/)()) {}

void endProcess(int exitCode) {
    throw ProcessEnded{exitCode};
}

std::int64_t clockSeconds() {
    return 0;
}
