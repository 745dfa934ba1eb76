// The process: what its caller left it, the routine run at its end, ending it, and the
// clock.
#pragma once

#include <cstdint>

// Makes the process safe whatever its caller left it, before anything else runs: a
// standard stream left closed is opened on the null device, so that no data file takes
// its place and receives its texts; and a write past a file size limit or into a pipe
// without a reader fails as a write error instead of killing the process.
void prepareProcess();

// The program's arguments as the user typed them, in UTF-8, which is how the programs hold
// names: on POSIX `argv` as it came (names are bytes there); on Windows the wide command
// line, converted, in memory that lasts as long as the process. On Windows a word that is
// no valid UTF-16 (a lone surrogate) is refused: turned into U+FFFD it would name
// another file.
enum class ArgumentsOutcome { Taken, OutOfMemory, NotUnicode };
ArgumentsOutcome argumentsAsTyped(int& argc, char**& argv);

// Registers a routine to run once when the process ends, by a return from main or by
// endProcess; routines run in the reverse order of their registration.
void registerAtExit(void (*routine)());

// Sets the routine that runs when a signal ends the process (POSIX: every signal whose
// default action ends it, unless the caller ignores it), just before the signal takes its
// usual course (a handler that was there before, such as a sanitizer's, then takes it);
// nullptr puts back what was there before. The routine runs inside a
// signal handler: it may only make calls that are safe there. Windows: nothing is set.
void setEndingSignalRoutine(void (*routine)());

// Names a file that is removed when a signal ends the process (POSIX; as for the routine
// above), before the signal takes its course: a temporary file that must not outlive
// the run. The text must last while it is named; nullptr names none. Windows: nothing is
// set (such a file is marked to go by the system, createTemporaryForWriting).
void setRemovedAtSignal(const char* path);

// Ends the process with an exit code; the registered routine runs.
[[noreturn]] void endProcess(int exitCode);

// The calendar time in whole seconds.
std::int64_t clockSeconds();

// A clock that only moves forward, in milliseconds from an arbitrary start; cheap
// enough to be read once per block of a copy.
std::int64_t monotonicMilliseconds();
