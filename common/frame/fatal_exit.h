// The end of a failed run, and the rule for the names of the calls that may end it.
//
// A function whose name ends in OrExit (allocateBuffersOrExit, createPieceOrExit) may end
// the process: on a failure it calls fatalExit with its caller's text and exit code, and
// does not return. A function that always ends it is [[noreturn]] (fatalExit, the help
// screens, the programs' refuse... and fail... steps). Every other function returns a
// status or an outcome and leaves it to its caller to end the run. Only the programs and
// this frame define such calls; the layers below it never end the process.
#pragma once

#include "exit_code.h"

// Lets the run tell what it still owes (RunState::beforeFatalText), stops the run's hash
// line (no lane hashes while a failed run ends), prints
// "\a<message>\n" on standard error unless quiet or no message, then ends the process
// with the code; releaseAtExit runs.
[[noreturn]] void fatalExit(const char* message, ExitCode code);
