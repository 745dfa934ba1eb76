#include "fatal_exit.h"

#include "process.h"
#include "run_state.h"
#include "text_streams.h"

void fatalExit(const char* message, ExitCode code) {
    // What the run owes first, once; then no lane is hashing while a failed run ends.
    if (void (*owed)() = processState.beforeFatalText; owed != nullptr) {
        processState.beforeFatalText = nullptr;
        owed();
    }
    processState.hashes.reset();
    if (message != nullptr && !processState.settings.quiet) {
        errAlert(message);
    }
    endProcess(static_cast<int>(code));
}
