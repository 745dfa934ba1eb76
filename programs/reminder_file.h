// RICORDA.TXT: the command that rejoins the pieces, left beside the first one.
#pragma once

#include "run_state.h"
#include "same_file.h"
#include "sha256.h"

#include <cstdint>
#include <memory>
#include <span>

// AsNamed: the command names the pieces, or the list file that named them. ItsOwnList
// (the pieces of "/dim="): the command names the reminder itself as the list, so that it
// stays short for any count: "BUILD @<its path> <source>", then the list.
enum class ReminderForm { AsNamed, ItsOwnList };

// What the reminder says beyond the names: its form, and whether the sums file was
// written (at `sumsPath`), which makes its command "BUILD /verifica ...".
struct ReminderFacts {
    ReminderForm form = ReminderForm::AsNamed;
    bool sumsWritten = false;
    const char* sumsPath = nullptr;
    // "/parita": the parity piece, which makes the command "BUILD /verifica ..." too.
    bool parityWritten = false;
    const char* parityPath = nullptr;
};

// Writes RICORDA.TXT beside the first piece, with the command that rejoins the first
// `pieces` pieces into `source` (as typed); passes over it (W4) when it is the source, one
// of the pieces written (`files`) or the sums file written, which must still denote them;
// the source must still be open. Keeps the answer All to its question. Without a sums
// file written, one found beside it (of an earlier split) is named by W5 and left as it
// is.
void writeReminderFileOrExit(RunState& state, const char* source, std::int64_t pieces,
                             PieceFiles& files, const ReminderFacts& facts);

// "/parita": the path of RICORDA.PAR, beside the first piece; as sumsPathOrExit.
std::unique_ptr<char[]> parityPathOrExit(const RunState& state);

// What RICORDA.PAR holds beyond the pieces: its path, the source's name (as typed, or a
// stream's), the digests and the sizes of the pieces and then of the source, and the sums
// file written before it (nullptr when none), which it must not be.
struct ParityFacts {
    const char* path = nullptr;
    const char* source = nullptr;
    std::span<const Sha256Digest> digests;
    std::span<const std::uint64_t> sizes;
    const char* sumsPath = nullptr;
};

// "/parita": writes RICORDA.PAR after the sums file and before the reminder, through the
// door as they are: the header, then the XOR of the first `pieces` pieces, read back,
// then the trailer. It is passed over (W4) when it is the source, a piece, the list file,
// the sums file written or the file at the reminder's name. Returns whether it was
// written.
bool writeParityFileOrExit(RunState& state, std::int64_t pieces, PieceFiles& files,
                           const ParityFacts& facts);

// "/verifica": the path of RICORDA.SHA256, beside the first piece; ends the run as when a
// name cannot be stored when memory lacks for it.
std::unique_ptr<char[]> sumsPathOrExit(const RunState& state);

// "/verifica": writes RICORDA.SHA256 at `path`, before the reminder and as it is written,
// with a line for each of the first `pieces` pieces and one for `source`; `digests` holds
// theirs in that order. It is passed over (W4) when it is the source, a piece, the list
// file, the file at the reminder's name or the one at `parityPath` (none when nullptr).
// Returns whether it was written.
bool writeSumsFileOrExit(RunState& state, const char* path, const char* source, std::int64_t pieces,
                         PieceFiles& files, std::span<const Sha256Digest> digests,
                         const char* parityPath = nullptr);
