// The command line of both programs: the options and the list file, shared; the other
// arguments sorted by the program's own positional rule.
#pragma once

#include "run_state.h"

#include <cstdint>

// A program's positional rule: takes an argument that is no option into the state (a
// source, a destination, a piece, or a warning that passes it over); false when a name
// could not be stored for lack of memory.
using PositionalRule = bool (*)(const char* argument, RunState& state);

enum class ParseOutcome {
    Done,          // every argument was taken
    HelpAsked,     // stopped at the first "/?": the program shows its help screen
    NameNotStored, // stopped at a name that the memory could not hold
};

// The option loop: fills the settings of `state` and, through `takePositional`, its
// names and its piece list. Prints only the warnings.
ParseOutcome parseCommandLine(int argc, char** argv, PositionalRule takePositional,
                              RunState& state);

// The value of "buf=": a signed decimal at the start of `text`, clamped to 32 bits.
std::int32_t parseBufferNumber(const char* text);

// A program's texts for a list file that cannot be used.
struct ListTexts {
    const char* readError;
    const char* notFound;
    const char* outOfMemory;
    const char* noStartMarker;
    const char* noEndMarker;
    const char* tooFewPieces; // a usable list that names fewer than two pieces
};

// How a list file ends the run: the text and the code for fatalExit; ExitCode::Ok (and
// no text) when the list is usable.
struct ListFailure {
    const char* message;
    ExitCode code;
};

// Reads the list file of the settings into `pieces` (this is where the list file is
// read), then judges it; when it cannot be used, prints its path before the message to
// come, unless quiet, and returns the program's text for the cause.
ListFailure reportListOutcome(const RunSettings& settings, PieceList& pieces,
                              const ListTexts& texts);

// What a program brings to the shared command line: its positional rule, its help
// screen (which ends the process) and its own texts.
struct ProgramCommandLine {
    PositionalRule takePositional;
    void (*showHelp)();
    const char* nameNotStored; // exit code OutOfMemory
    ListTexts listTexts;
};

// The entry's reading of the command line: the arguments as typed (argumentsAsTyped,
// which on Windows takes them from the wide command line), the option loop, then, when a
// list file was named, reportListOutcome. Shows the program's help screen at the first
// "/?", and ends the process when a name cannot be stored or the list file cannot be used.
void readCommandLineOrExit(int argc, char** argv, const ProgramCommandLine& program,
                           RunState& state);
