/*
 * Fills the shared settings from the command line, reports on the list file if one was named, then
 * runs the split.
 */
#include "command_line.h"
#include "frame.h"
#include "split_run.h"

namespace {
constexpr char versionRecord[] = "$VER: Split 1.5 - divide un file in pezzi di ugual taglia";
}

int main(int argc, char** argv) {
    std::int64_t startTime = startUp(versionRecord, textChecksum(versionRecord));
    parseCommandLine(argc, argv, Program::Split, showHelp);
    if (settings.listFileGiven) {
        reportListOutcome(Program::Split);
    }
    runSplit(startTime);
    return static_cast<int>(ExitCode::Ok);
}
