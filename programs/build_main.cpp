#include "build_arguments.h"
#include "build_help.h"
#include "build_run.h"
#include "console.h"
#include "fatal_exit.h"
#include "process.h"
#include "reminder_command.h"
#include "run_state.h"
#include "start_up.h"

namespace {

// Title, version and description come from the build (programs/CMakeLists.txt).
constexpr char versionRecord[] =
    "$VER: " PROGRAM_TITLE " " PROGRAM_VERSION " - " PROGRAM_DESCRIPTION;

constexpr char nameNotStored[] = "errore: troppi files... (E11)";

// Windows: a word of the command line that is no valid UTF-16.
constexpr char notUnicode[] = "errore: nome non valido nella linea di comando... (E21)";

constexpr ListTexts listTexts = {
    "errore di lettura. (E17)",
    "file non trovato! (E13)",
    "\nerrore: memoria stack insufficiente... (E14)",
    "formato non ricosciuto. (E15)",
    "file danneggiato. (E16)",
    "\nerrore: minimo due files! (E18)",
};

} // namespace

int main(int argc, char** argv) {
    std::int64_t startTime = startUp(versionRecord, textChecksum(versionRecord));
    RunState& state = processState;
    // On Windows the arguments are taken again, from the wide command line.
    BuildArguments arguments;
    const ArgumentsOutcome typed = argumentsAsTyped(argc, argv);
    if (typed == ArgumentsOutcome::NotUnicode) {
        fatalExit(notUnicode, ExitCode::BadCommandLine);
    }
    const ParseOutcome outcome =
        typed == ArgumentsOutcome::Taken
            ? parseBuildCommandLine(argc, argv, state.settings, state.pieces, arguments)
            : ParseOutcome::NameNotStored;
    if (outcome == ParseOutcome::HelpAsked) {
        showBuildHelp();
    }
    // Started alone in a console of its own with no argument (from Explorer), the program
    // shows what it is for; the console then waits for a key once, as at every end there.
    if (outcome == ParseOutcome::PlainHelpAsked || (argc == 1 && consoleIsTheProgramsOwn())) {
        showPlainBuildHelp();
    }
    if (outcome == ParseOutcome::NameNotStored) {
        fatalExit(nameNotStored, ExitCode::OutOfMemory);
    }
    if (arguments.reminderPath != nullptr) {
        takeReminderOrExit(state, arguments);
    }
    const ExitCode listCode = state.settings.listFileGiven
                                  ? reportListOutcome(state.settings, state.pieces)
                                  : ExitCode::Ok;
    if (listCode != ExitCode::Ok) {
        fatalExit(listFailureText(listTexts, listCode), listCode);
    }
    runBuild(state, arguments, startTime);
    return static_cast<int>(ExitCode::Ok);
}
