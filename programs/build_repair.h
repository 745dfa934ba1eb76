// build "/verifica" with RICORDA.PAR: one piece missing, unreadable or differing from its
// SHA-256 is made again from the parity piece and the others, and the join goes on.
#pragma once

#include "byte_stream.h"
#include "parity_file.h"
#include "piece_list.h"
#include "run_streams.h"
#include "sha256.h"
#include "sums_file.h"

#include <cstdint>
#include <memory>
#include <span>

// The parity piece as the run found it, and what it mended.
struct ParityPiece {
    std::unique_ptr<char[]> path;
    ParityRead read = ParityRead::Missing;
    ParitySet set;
    bool named = false;   // given by "/parita=PATH"
    bool foreign = false; // it lists other pieces or other hashes than the sums file
    bool bytesChecked = false;
    ParityBytes bytes = ParityBytes::Damaged;
    std::int64_t rebuilt = 0; // the piece made again, 0 when none
};

// Reads the header of the parity piece at `named`, or beside `firstPiece` when nullptr.
void readParityPiece(ParityPiece& parity, const char* firstPiece, const char* named,
                     std::span<unsigned char> buffer);

// Whether the parity piece is there, whole in its header and of these pieces.
bool parityUsable(const ParityPiece& parity);

// Why the parity piece cannot mend a piece of `pieces` now, as the W10 line tells it;
// nullptr when it can. Its parity bytes are checked once, the first time they are needed.
// `lost` counts the pieces it would have to make again.
const char* whyParityCannotMend(ParityPiece& parity, std::int64_t lost,
                                std::span<unsigned char> buffer);

// The W10 line: why the parity piece could not help; printed only when there is one.
void tellParityCannotMend(const ParityPiece& parity, const char* why);

// W8 or W9: a parity piece that is not needed, damaged or of other pieces, is named and
// passed over.
void warnOfUnneededParity(const ParityPiece& parity);

// Makes the bytes of piece `piece` (counted from 1) of the first `count` of `pieces`
// again, from its offset `from` to its size in the parity header, out of the parity piece
// and the others; writes them to `out` and hands them to `watcher`. On a read failure,
// `unreadable` is the piece that failed (0: the parity piece).
enum class Rebuild { Done, ReadFailed, WriteFailed, OutOfMemory, HashFailed };
Rebuild rebuildPiece(const ParityPiece& parity, const PieceList& pieces, std::int64_t piece,
                     std::uint64_t from, ByteStream* out, const CopyWatcher& watcher,
                     std::int64_t& unreadable);

// Mends the join in `out` (a file, written whole) where piece `piece` was found to
// differ, `joinedSize` of its bytes joined: its bytes made again at its offset, and the
// pieces after it written again when its size was wrong; the file then holds the join of
// the sizes in the parity header. Puts the rebuilt piece's digest and the whole join's
// into `digests` (0 and 1).
Rebuild mendInPlace(const ParityPiece& parity, const PieceList& pieces, std::int64_t piece,
                    std::uint64_t joinedSize, ByteStream* out, std::span<Sha256Digest, 2> digests,
                    std::int64_t& unreadable);
