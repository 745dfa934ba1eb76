// The build run: the pieces joined into the destination.
#pragma once

#include "build_arguments.h"
#include "byte_stream.h"
#include "run_state.h"
#include "same_file.h"

#include <cstdint>
#include <memory>

// The destination and the pieces joined into it.
struct Join {
    const char* destination = nullptr;
    std::int64_t pieces = 0;    // the first `pieces` names of the piece list
    OpenedFile destinationFile; // once the destination is open
    ClosedRunFile list;         // the list file, which the destination must not be
    // Which pieces are streams (a FIFO, a device, "-"), as their look-up found them, to be
    // opened as cat opens them; nullptr when none is.
    std::unique_ptr<bool[]> streams;
    // The destination is standard output's own ("-", /dev/stdout, a file the shell
    // redirected it to): its texts go to standard error, and no question is asked.
    bool intoStandardOutput = false;
    // The destination that was there at the start, once found to be none of the pieces
    // and not the list file.
    FileIdentity destinationBefore;
    bool destinationBeforeKnown = false;
};

// Without a list file the last name is the destination, and the names before it the
// pieces; with one, the destination named after it and every name of the list.
Join applyDestinationRule(const BuildArguments& arguments, const RunSettings& settings,
                          const PieceList& pieces);

// Joins the pieces into the destination; returns when all went well.
void runBuild(RunState& state, const BuildArguments& arguments, std::int64_t startTime);
