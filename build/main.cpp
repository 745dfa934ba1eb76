/*
 * Parses the command line first, because the join that follows reads the shared settings and piece
 * names.
 */
#include "build_run.h"
#include "command_line.h"
#include "frame.h"

namespace {
constexpr char versionRecord[] = "$VER: Build 1.4 - unisce i pezzi in un unico file";
}

int main(int argc, char** argv) {
    std::int64_t startTime = startUp(versionRecord, textChecksum(versionRecord));
    parseCommandLine(argc, argv, Program::Build, showHelp);
    if (settings.listFileGiven) {
        reportListOutcome(Program::Build);
    }
    runBuild(startTime);
    // Reached only after a successful join; runBuild's failures end in fatalExit with their own
    // codes.
    return static_cast<int>(ExitCode::Ok);
}
