#include "console.h"
#include "fatal_exit.h"
#include "process.h"
#include "run_state.h"
#include "split_arguments.h"
#include "split_help.h"
#include "split_run.h"
#include "start_up.h"

namespace {

// Title, version and description come from the build (programs/CMakeLists.txt).
constexpr char versionRecord[] =
    "$VER: " PROGRAM_TITLE " " PROGRAM_VERSION " - " PROGRAM_DESCRIPTION;

constexpr char nameNotStored[] = "errore: troppi files... (E17)";

// Windows: a word of the command line that is no valid UTF-16.
constexpr char notUnicode[] = "errore: nome non valido nella linea di comando... (E27)";

// The texts are matched to the fields of ListTexts by position, so their order must follow that
// struct.
constexpr ListTexts listTexts = {
    "errore di lettura. (E22)",
    "file non trovato! (E18)",
    "\nerrore: memoria stack insufficiente... (E19)",
    "formato non ricosciuto. (E20)",
    "file danneggiato. (E21)",
    "\nerrore: minimo due files! (E23)",
};

} // namespace

int main(int argc, char** argv) {
    std::int64_t startTime = startUp(versionRecord, textChecksum(versionRecord));
    RunState& state = processState;
    // On Windows the arguments are taken again, from the wide command line.
    SplitArguments arguments;
    const ArgumentsOutcome typed = argumentsAsTyped(argc, argv);
    if (typed == ArgumentsOutcome::NotUnicode) {
        fatalExit(notUnicode, ExitCode::BadCommandLine);
    }
    const ParseOutcome outcome =
        typed == ArgumentsOutcome::Taken
            ? parseSplitCommandLine(argc, argv, state.settings, state.pieces, arguments)
            : ParseOutcome::NameNotStored;
    if (outcome == ParseOutcome::HelpAsked) {
        showSplitHelp();
    }
    // Started alone in a console of its own with no argument (from Explorer), the program
    // shows what it is for; the console then waits for a key once, as at every end there.
    if (outcome == ParseOutcome::PlainHelpAsked || (argc == 1 && consoleIsTheProgramsOwn())) {
        showPlainSplitHelp();
    }
    if (outcome == ParseOutcome::NameNotStored) {
        fatalExit(nameNotStored, ExitCode::OutOfMemory);
    }
    checkSizedPiecesOrExit(state.settings, state.pieces, arguments);
    const ExitCode listCode = state.settings.listFileGiven
                                  ? reportListOutcome(state.settings, state.pieces)
                                  : ExitCode::Ok;
    if (listCode != ExitCode::Ok) {
        fatalExit(listFailureText(listTexts, listCode), listCode);
    }
    runSplit(state, arguments, startTime);
    return static_cast<int>(ExitCode::Ok);
}
