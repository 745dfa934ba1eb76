#include "run_state.h"
#include "split_run.h"
#include "start_up.h"

namespace {
// Title, version and description come from the build (programs/CMakeLists.txt).
constexpr char versionRecord[] =
    "$VER: " PROGRAM_TITLE " " PROGRAM_VERSION " - " PROGRAM_DESCRIPTION;
} // namespace

int main(int argc, char** argv) {
    std::int64_t startTime = startUp(versionRecord, textChecksum(versionRecord));
    RunState& state = processState;
    readCommandLineOrExit(argc, argv, splitCommandLine, state);
    runSplit(state, startTime);
    return static_cast<int>(ExitCode::Ok);
}
