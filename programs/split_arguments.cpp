#include "split_run.h"

#include "text_streams.h"

bool takeSplitArgument(const char* argument, RunState& state) {
    if (state.sourceName == nullptr) {
        state.sourceName = argument;
    } else if (state.settings.listFileGiven) {
        errPrintf("... %s ignorato: lista in file! (W3)\n", argument);
    } else {
        return appendPieceName(state.pieces, argument);
    }
    return true;
}

const ProgramCommandLine splitCommandLine = {
    takeSplitArgument,
    showSplitHelp,
    "errore: troppi files... (E17)",
    {
        "errore di lettura. (E22)",
        "file non trovato! (E18)",
        "\nerrore: memoria stack insufficiente... (E19)",
        "formato non ricosciuto. (E20)",
        "file danneggiato. (E21)",
        "\nerrore: minimo due files! (E23)",
    },
};
