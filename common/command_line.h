// The command line of both programs: options, positional names and the list file.
#pragma once

#include "run_settings.h"

#include <cstdint>

// split: the first positional argument; build: in list-file mode, the first positional
// argument after the list file. nullptr when not given.
extern const char* sourceName;
extern const char* destinationName;

// The option loop: fills the settings, the piece list and the names above. Runs
// `showHelp` (which does not return) at the first "/?".
void parseCommandLine(int argc, char** argv, Program program, void (*showHelp)());

// The value of "buf=": a signed decimal at the start of `text`, clamped to 32 bits.
std::int32_t parseBufferNumber(const char* text);

// Reads the list file and ends the process when it is unusable.
void reportListOutcome(Program program);

// Back to the values of start-up (for tests that run the loop more than once).
void resetCommandLine();
