// The end of a failed run.
#pragma once

#include "exit_code.h"

// Prints "\a<message>\n" on standard error unless quiet or no message, then ends the
// process with the code; releaseAtExit runs.
[[noreturn]] void fatalExit(const char* message, ExitCode code);
