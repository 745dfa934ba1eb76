// RICORDA.TXT: the command that rejoins the pieces, left beside the first one.
#pragma once

#include "run_state.h"
#include "same_file.h"

#include <cstdint>
#include <string_view>

// The directory part of a name, as a part of it, by the platform's rule (directoryPart):
// on POSIX up to its last '/'; on Windows up to its last backslash, else its first colon.
std::string_view directoryPrefix(std::string_view name);

// Writes RICORDA.TXT beside the first piece, with the command that rejoins the first
// `pieces` pieces into `source` (as typed); passes over it (W4) when it is the source or
// one of the pieces written (`files`). Stores the answer to its question, if any.
void writeReminderFile(RunState& state, const char* source, std::int64_t pieces,
                       const PieceFiles& files);
