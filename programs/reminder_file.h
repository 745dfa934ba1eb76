// RICORDA.TXT: the command that rejoins the pieces, left beside the first one.
#pragma once

#include "run_state.h"
#include "same_file.h"
#include "sha256.h"

#include <cstdint>
#include <span>

// Writes RICORDA.TXT beside the first piece, with the command that rejoins the first
// `pieces` pieces into `source` (as typed); passes over it (W4) when it is the source or
// one of the pieces written (`files`), which must still denote them; the source must
// still be open. Keeps the answer All to its question.
// AsNamed: the command names the pieces, or the list file that named them. ItsOwnList
// (the pieces of "/dim="): the command names the reminder itself as the list, so that it
// stays short for any count: "BUILD @<its path> <source>", then the list.
enum class ReminderForm { AsNamed, ItsOwnList };
void writeReminderFile(RunState& state, const char* source, std::int64_t pieces, PieceFiles& files,
                       ReminderForm form);

// "/verifica": writes RICORDA.SHA256 beside the first piece, as RICORDA.TXT is written,
// with a line for each of the first `pieces` pieces and one for `source`; `digests`
// holds theirs in that order.
void writeSumsFile(RunState& state, const char* source, std::int64_t pieces, PieceFiles& files,
                   std::span<const Sha256Digest> digests);
