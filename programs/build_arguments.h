// build's command line: the arguments that are no options are pieces, the last of them
// the destination; in list-file mode the first is the destination (the others passed
// over with W2).
#pragma once

#include "command_line.h"

#include <memory>

struct BuildArguments {
    // In list-file mode, the first name after the options; nullptr otherwise, the run then
    // taking the last piece name (applyDestinationRule).
    const char* destinationName = nullptr;
    // "/ricorda[=PATH]": the reminder whose first line gives the join (RICORDA.TXT when no
    // PATH); nullptr without the option.
    const char* reminderPath = nullptr;
    // "/parita[=PATH]": "/verifica", with the parity piece at PATH (nullptr without one:
    // beside the first piece).
    bool parityGiven = false;
    const char* parityPath = nullptr;
    // The destination taken from a reminder of the list form, which destinationName names.
    std::unique_ptr<char[]> ownedDestination;
};

// The loop over the arguments after the program's name: the options into `settings`,
// the names into `pieces` or `arguments`. Prints only the warnings.
ParseOutcome parseBuildCommandLine(int argc, char** argv, RunSettings& settings, PieceList& pieces,
                                   BuildArguments& arguments);

// Whether an argument is "/ricorda" or "/ricorda=PATH" (letters in any case).
bool isReminderOption(const char* argument);

// Whether an argument is "/parita" or "/parita=PATH" (letters in any case).
bool isParityOption(const char* argument);
