/*
 * Sorts the command line from left to right: an argument is tried as a reminder option, then as a
 * parity option, then by takeOption, and what none of them takes is a name. Names become pieces
 * until a list file is given; from then on the first name is the destination. A help request or a
 * name that cannot be stored ends the pass at once.
 */
#include "build_arguments.h"

#include "ascii_case.h"
#include "text_streams.h"

#include <string_view>

bool isReminderOption(const char* argument) {
    const std::string_view word = argument;
    // The size is tested first, so word[8] is read only when it exists: "/ricorda=A" passes,
    // "/ricordami" has an m there and does not.
    return startsWithIgnoringCase(word, "/ricorda") && (word.size() == 8 || word[8] == '=');
}

bool isParityOption(const char* argument) {
    const std::string_view word = argument;
    return startsWithIgnoringCase(word, "/parita") && (word.size() == 7 || word[7] == '=');
}

ParseOutcome parseBuildCommandLine(int argc, char** argv, RunSettings& settings, PieceList& pieces,
                                   BuildArguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // "/ricorda[=PATH]": build's own option, the join of a reminder.
        if (isReminderOption(argument)) {
            if (arguments.reminderPath != nullptr) {
                warnIgnored(argument);
            } else {
                // The path is a pointer into argv, not a copy, so argv must outlive it.
                arguments.reminderPath = argument[8] == '=' ? argument + 9 : "RICORDA.TXT";
            }
            continue;
        }
        // "/parita[=PATH]": build's own option, the parity piece that can mend one piece.
        if (isParityOption(argument)) {
            if (arguments.parityGiven) {
                warnIgnored(argument);
            } else {
                // The flag is kept apart from the path, which stays nullptr for a bare "/parita"
                // and could not show that the option was already taken.
                arguments.parityGiven = true;
                arguments.parityPath = argument[7] == '=' ? argument + 8 : nullptr;
            }
            continue;
        }
        const OptionOutcome option = takeOption(argument, settings, pieceCount(pieces) > 0);
        if (option == OptionOutcome::HelpAsked) {
            return ParseOutcome::HelpAsked;
        }
        if (option == OptionOutcome::PlainHelpAsked) {
            return ParseOutcome::PlainHelpAsked;
        }
        if (option == OptionOutcome::Taken) {
            continue;
        }
        if (!settings.listFileGiven) {
            if (!appendPieceName(pieces, argument)) {
                return ParseOutcome::NameNotStored;
            }
        } else if (arguments.destinationName == nullptr) {
            arguments.destinationName = argument;
        } else {
            errPrintf("... %s ignorato: lista in file! (W2)\n", argument);
        }
    }
    // The parity piece is used by the check of "/verifica", which it implies.
    if (arguments.parityGiven) {
        settings.verify = true;
    }
    return ParseOutcome::Done;
}
