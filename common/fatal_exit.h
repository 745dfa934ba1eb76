// The end of a failed run, and the warning both programs share.
#pragma once

#include "exit_code.h"

// Prints "\a<message>\n" on standard error unless quiet or no message, then ends the
// process with the code; releaseAtExit runs.
[[noreturn]] void fatalExit(const char* message, ExitCode code);

// W1: a repeated argument that is passed over.
void warnIgnored(const char* argument);
