// The split run: the source cut into the pieces of the piece list.
#pragma once

#include "run_state.h"
#include "split_arguments.h"

#include <cstdint>

// Cuts the source into the pieces of the piece list (with "/dim=", the numbered pieces
// that fit the size), then writes the reminder; returns when all went well.
void runSplit(RunState& state, const SplitArguments& arguments, std::int64_t startTime);
