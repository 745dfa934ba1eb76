// The split run: the source cut into the pieces of the piece list.
#pragma once

#include "run_state.h"
#include "split_arguments.h"

#include <cstdint>

// "/dim=": checks the SIZE, the one piece name ending in digits and that no list file is
// named, before anything is opened; ends the process with its syntax error otherwise.
// Sets arguments.pieceLimitBytes. Nothing to check without "/dim=".
void checkSizedPiecesOrExit(const RunState& state, SplitArguments& arguments);

// Cuts the source into the pieces of the piece list (with "/dim=", the numbered pieces
// that fit the size), then writes the reminder; returns when all went well.
void runSplit(RunState& state, const SplitArguments& arguments, std::int64_t startTime);
