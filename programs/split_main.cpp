#include "run_state.h"
#include "split_run.h"
#include "start_up.h"

namespace {
constexpr char versionRecord[] = "$VER: Split 1.5 - divide un file in pezzi di ugual taglia";
}

int main(int argc, char** argv) {
    std::int64_t startTime = startUp(versionRecord, textChecksum(versionRecord));
    RunState& state = processState;
    readCommandLineOrExit(argc, argv, splitCommandLine, state);
    runSplit(state, startTime);
    return static_cast<int>(ExitCode::Ok);
}
