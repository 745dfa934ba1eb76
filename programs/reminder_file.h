// RICORDA.TXT: the command that rejoins the pieces, left beside the first one.
#pragma once

#include "run_state.h"
#include "same_file.h"

#include <cstdint>

// Writes RICORDA.TXT beside the first piece, with the command that rejoins the first
// `pieces` pieces into `source` (as typed); passes over it (W4) when it is the source or
// one of the pieces written (`files`), which must still denote them; the source must
// still be open. Keeps the answer All to its question.
void writeReminderFile(RunState& state, const char* source, std::int64_t pieces, PieceFiles& files);
