/*
 * Starts the program, reads the command line into the shared processState, then joins the pieces.
 */
#include "build_run.h"
#include "run_state.h"
#include "start_up.h"

namespace {
constexpr char versionRecord[] = "$VER: Build 1.4 - unisce i pezzi in un unico file";
}

int main(int argc, char** argv) {
    std::int64_t startTime = startUp(versionRecord, textChecksum(versionRecord));
    RunState& state = processState;
    readCommandLineOrExit(argc, argv, buildCommandLine, state);
    runBuild(state, startTime);
    // Reached only on success: a failed join ends in fatalExit.
    return static_cast<int>(ExitCode::Ok);
}
