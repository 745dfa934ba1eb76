// The build program: its command line, its help screen and its run.
#pragma once

#include "byte_stream.h"
#include "command_line.h"
#include "run_state.h"

#include <cstdint>

// build's part of the command line: the arguments that are no options are pieces, the
// last of them the destination; in list-file mode the first is the destination (the
// others passed over with W2).
extern const ProgramCommandLine buildCommandLine;
bool takeBuildArgument(const char* argument, RunState& state);

[[noreturn]] void showBuildHelp();

// The destination and the pieces joined into it.
struct Join {
    const char* destination;
    std::int64_t pieces;        // the first `pieces` names of the piece list
    OpenedFile destinationFile; // once the destination is open
};

// Without a list file the last name is the destination, and the names before it the
// pieces; with one, the destination named after it and every name of the list.
Join applyDestinationRule(const RunState& state);

// Joins the pieces into the destination; returns when all went well.
void runBuild(RunState& state, std::int64_t startTime);
