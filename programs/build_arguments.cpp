#include "build_run.h"

#include "text_streams.h"

bool takeBuildArgument(const char* argument, RunState& state) {
    if (!state.settings.listFileGiven) {
        return appendPieceName(state.pieces, argument);
    }
    if (state.destinationName == nullptr) {
        state.destinationName = argument;
    } else {
        errPrintf("... %s ignorato: lista in file! (W2)\n", argument);
    }
    return true;
}

const ProgramCommandLine buildCommandLine = {
    takeBuildArgument,
    showBuildHelp,
    "errore: troppi files... (E11)",
    {
        "errore di lettura. (E17)",
        "file non trovato! (E13)",
        "\nerrore: memoria stack insufficiente... (E14)",
        "formato non ricosciuto. (E15)",
        "file danneggiato. (E16)",
        "\nerrore: minimo due files! (E18)",
    },
};
