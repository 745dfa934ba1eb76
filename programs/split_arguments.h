// split's command line: the first argument that is no option is the source, the others
// are pieces (passed over with W3 in list-file mode).
#pragma once

#include "command_line.h"

#include <cstdint>

struct SplitArguments {
    const char* sourceName = nullptr;  // as typed; nullptr when not given
    const char* pieceLimit = nullptr;  // the SIZE of "/dim=SIZE"; nullptr when not given
    std::uint64_t pieceLimitBytes = 0; // its value, once checked
    bool parity = false;               // "/parita": RICORDA.PAR too, with the hashes
};

// The loop over the arguments after the program's name: the options into `settings`,
// the source into `arguments`, the pieces into `pieces`. Prints only the warnings.
ParseOutcome parseSplitCommandLine(int argc, char** argv, RunSettings& settings, PieceList& pieces,
                                   SplitArguments& arguments);

// "/dim=": checks the SIZE, the one piece name ending in digits and that no list file is
// named, before anything is opened; ends the process with its syntax error otherwise.
// Sets arguments.pieceLimitBytes. Nothing to check without "/dim=".
void checkSizedPiecesOrExit(const RunSettings& settings, const PieceList& pieces,
                            SplitArguments& arguments);
