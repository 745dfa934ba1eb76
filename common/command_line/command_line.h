// The steps of the command line that both programs share: the options, one argument at
// a time, and the list file. Each program runs its own loop over its arguments, sorts
// the names by its own positional rule and ends the run with its own texts.
#pragma once

#include "exit_code.h"
#include "piece_list.h"
#include "run_settings.h"

#include <cstdint>
#include <string_view>

// What one argument is to the options.
enum class OptionOutcome {
    Taken,          // an option, now in the settings, or passed over with W1
    HelpAsked,      // "/?": the program shows its help screen, and looks at nothing after it
    PlainHelpAsked, // "--help" or "-h": the help as plain text on standard output, as POSIX
                    // users expect it (no clearing, no key to wait for)
    NotAnOption,    // a name, for the program's positional rule
};

// The name "-": standard input as split's source or one of build's pieces, standard
// output as build's destination, on every platform (a file of that name is "./-").
constexpr bool isStandardStreamName(std::string_view name) {
    return name == "-";
}

// W1: a repeated argument that is passed over.
void warnIgnored(const char* argument);

// Takes one argument as an option into `settings`. `piecesNamed` tells whether a piece
// was named before it: an "@" after one is passed over. Prints only the warning W1.
OptionOutcome takeOption(const char* argument, RunSettings& settings, bool piecesNamed);

// How a program's loop over its arguments ended.
enum class ParseOutcome {
    Done,           // every argument was taken
    HelpAsked,      // stopped at the first "/?"
    PlainHelpAsked, // stopped at the first "--help" or "-h"
    NameNotStored,  // stopped at a name that the memory could not hold
};

// The value of "buf=": a signed decimal at the start of `text`, clamped to 32 bits.
std::int32_t parseBufferNumber(const char* text);

// Reads the list file of the settings into `pieces` (this is where the list file is
// read), then judges it. Returns ExitCode::Ok when the list is usable; otherwise the code
// the run ends with, after printing the list's path, unless quiet, before the program's
// message to come (listFailureText).
ExitCode reportListOutcome(const RunSettings& settings, PieceList& pieces);

// A program's texts for a list file that cannot be used.
struct ListTexts {
    const char* readError;
    const char* notFound;
    const char* outOfMemory;
    const char* noStartMarker;
    const char* noEndMarker;
    const char* tooFewPieces; // a usable list that names fewer than two pieces
};

// The text of `texts` for a code that reportListOutcome returned (not Ok).
const char* listFailureText(const ListTexts& texts, ExitCode code);
