/*
 * Sorts the arguments in one pass, in order: takeOption sees each first, and what it does not take
 * is a name.
 */
#include "build_arguments.h"

#include "text_streams.h"

ParseOutcome parseBuildCommandLine(int argc, char** argv, RunSettings& settings, PieceList& pieces,
                                   BuildArguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const OptionOutcome option = takeOption(argument, settings, pieceCount(pieces) > 0);
        if (option == OptionOutcome::HelpAsked) {
            return ParseOutcome::HelpAsked;
        }
        if (option == OptionOutcome::Taken) {
            continue;
        }
        // Tested anew for each name, since an option taken earlier in this loop may have set it.
        if (!settings.listFileGiven) {
            if (!appendPieceName(pieces, argument)) {
                return ParseOutcome::NameNotStored;
            }
        } else if (arguments.destinationName == nullptr) {
            // Only the pointer is kept: argv must outlive `arguments`.
            arguments.destinationName = argument;
        } else {
            errPrintf("... %s ignorato: lista in file! (W2)\n", argument);
        }
    }
    return ParseOutcome::Done;
}
