/*
 * Sorts the command line into options, source and pieces, then checks what "/dim=" demands of
 * them. The parse ends nothing itself: it returns an outcome and leaves the caller to show help or
 * fail. The check does end the process, and it must come after a parse that returned Done, since
 * it works on the SIZE text, source name and piece list left there.
 */
#include "split_arguments.h"

#include "ascii_case.h"
#include "piece_size.h"
#include "split_help.h"
#include "text_streams.h"

ParseOutcome parseSplitCommandLine(int argc, char** argv, RunSettings& settings, PieceList& pieces,
                                   SplitArguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // "/dim=SIZE": split's own option, pieces sized for a medium.
        if (startsWithIgnoringCase(argument, "/dim=")) {
            // The first "/dim=" wins; a later one is only warned about.
            if (arguments.pieceLimit != nullptr) {
                warnIgnored(argument);
            } else {
                // Skips the five characters of "/dim=", so "/dim=700M" leaves "700M". The pointer
                // goes into argv itself, not into a copy.
                arguments.pieceLimit = argument + 5;
            }
            continue;
        }
        // "/parita": split's own option, the parity piece.
        if (equalsIgnoringCase(argument, "/parita")) {
            if (arguments.parity) {
                warnIgnored(argument);
            }
            arguments.parity = true;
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
        if (arguments.sourceName == nullptr) {
            arguments.sourceName = argument;
        } else if (settings.listFileGiven) {
            // Tested after the source, so that a list file still leaves room for one plain
            // argument.
            errPrintf("... %s ignorato: lista in file! (W3)\n", argument);
        } else if (!appendPieceName(pieces, argument)) {
            return ParseOutcome::NameNotStored;
        }
    }
    // The parity piece comes with the hashes of "/verifica", which it holds too.
    if (arguments.parity) {
        // Done after the loop, so "/parita" has the same effect wherever it stands among the
        // arguments.
        settings.verify = true;
    }
    return ParseOutcome::Done;
}

void checkSizedPiecesOrExit(const RunSettings& settings, const PieceList& pieces,
                            SplitArguments& arguments) {
    if (arguments.pieceLimit == nullptr) {
        return;
    }
    if (parsePieceLimit(arguments.pieceLimit, arguments.pieceLimitBytes) != SizeParse::Ok) {
        refuseSplitCommandLine(settings,
                               "\nerrore: valore di /dim= errato: un numero di byte, anche con "
                               "K, M, G o T, oppure fat32, cd, dvd, bd... (E28)",
                               SplitSyntax::WithSizedPieces);
    }
    if (settings.listFileGiven || pieceCount(pieces) > 1) {
        refuseSplitCommandLine(settings,
                               "\nerrore: con /dim= un solo nome di pezzo, senza lista... (E30)",
                               SplitSyntax::WithSizedPieces);
    }
    // Also guards the next check, which reads piece 1 and so needs one to exist.
    if (arguments.sourceName == nullptr || pieceCount(pieces) < 1) {
        refuseSplitCommandLine(settings, "\nlinea di comando errata... (E14)",
                               SplitSyntax::WithSizedPieces);
    }
    // The other names are counted up from this one: "film.001" passes, "film" is refused.
    if (!endsInDigits(pieceNameAt(pieces, 1))) {
        refuseSplitCommandLine(settings,
                               "\nerrore: il primo pezzo non termina con un numero... (E29)",
                               SplitSyntax::WithSizedPieces);
    }
}
