// RICORDA.PAR, the parity piece: the byte-wise XOR of all pieces, each taken as padded
// with zeros to the largest one's size, so that any one piece lost can be made again
// from it and the others. It stands on its own: a header names every piece (as the sums
// file names it) with its size and SHA-256, and the source too; a trailer holds a
// SHA-256 of the header and one of the parity bytes, so that a damaged parity piece is
// known as such.
//
// The format, every number little-endian:
//   header   "SPLITPAR", version (4 bytes, 1), piece count (4), header length (8),
//            parity length (8), then the source and each piece in order: size (8),
//            SHA-256 (32), name length (4), name (UTF-8, '/' between folders);
//   parity   `parity length` bytes, at offset `header length`;
//   trailer  SHA-256 of the header, SHA-256 of the parity bytes, "SPLITEND".
#pragma once

#include "byte_stream.h"
#include "piece_list.h"
#include "sha256.h"
#include "sums_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

constexpr char parityFileName[] = "RICORDA.PAR";

constexpr std::uint64_t parityFixedHeader = 32;
constexpr std::uint64_t parityEntrySize = 44; // an entry without its name
constexpr std::uint64_t parityTrailerSize = 72;

// The header's length for `pieces` pieces whose names, and the source's, hold `nameBytes`
// bytes in all.
constexpr std::uint64_t parityHeaderLength(std::uint64_t pieces, std::uint64_t nameBytes) {
    return parityFixedHeader + (pieces + 1) * parityEntrySize + nameBytes;
}

// The header as it is written: each part goes to the file and to the header's hash.
struct ParityHeaderWriter {
    ByteStream* file = nullptr;
    OwnedSha256 hash;
};

// Starts the header; false when a write fails or no hash can be made.
bool writeParityHeaderStart(ParityHeaderWriter& writer, std::uint32_t pieces,
                            std::uint64_t headerLength, std::uint64_t parityLength);
// One entry: the source first, then each piece in order.
bool writeParityEntry(ParityHeaderWriter& writer, std::uint64_t size, const Sha256Digest& digest,
                      std::string_view name);
// Writes bytes to the file as they are, outside the header (the parity bytes).
bool writeParityBytes(ByteStream* file, std::span<const unsigned char> bytes);
// The trailer, once the parity bytes are written; false when a write or a hash failed.
bool writeParityTrailer(ParityHeaderWriter& writer, const Sha256Digest& parityDigest);

// The files whose bytes are XORed together: each read at `base + offset` for offsets
// below its `size`, zeros past it. They are opened when first read; a set of few files
// keeps them open, one of many opens each for each band.
struct ParitySource {
    const char* path = nullptr;
    std::uint64_t size = 0;
    std::uint64_t base = 0;
};
struct ParityInputs {
    std::span<const ParitySource> sources;
    std::unique_ptr<ByteStream*[]> open;
    std::span<unsigned char> scratch; // where each file's bytes are read before the XOR
};

// Prepares `inputs` for `sources`, with a scratch buffer of `scratch` bytes; false when
// memory lacks.
bool startParityInputs(ParityInputs& inputs, std::span<const ParitySource> sources,
                       std::size_t scratch);
// Closes what is open.
void stopParityInputs(ParityInputs& inputs);

// Puts into `band` the XOR of every source's bytes from `offset`. Returns the index of
// the source that could not be opened or read whole, or sources.size() when all were.
std::size_t xorBand(ParityInputs& inputs, std::uint64_t offset, std::span<unsigned char> band);

// The header of a parity piece, as read back.
struct ParitySet {
    std::uint64_t fileSize = 0;
    std::uint64_t headerLength = 0;
    std::uint64_t parityLength = 0;
    Sha256Digest parityDigest{};
    // The pieces' names and digests, then the source's, as a sums file gives them.
    SumsLines lines;
    std::unique_ptr<std::uint64_t[]> sizes; // the pieces', then the source's
    std::int64_t pieces = 0;
};

enum class ParityRead {
    Ok,
    Missing,     // no file at the path, or it cannot be opened
    Damaged,     // not a parity piece, or its header does not match its hash
    OutOfMemory, // no room for its names
};

// Reads the header at `path` into `set` and checks it against the trailer's hash of it.
ParityRead readParityFile(const char* path, ParitySet& set, std::span<unsigned char> buffer);

// Whether the parity bytes at `path` match the trailer's hash of them.
enum class ParityBytes { Intact, Damaged, HashFailed };
ParityBytes checkParityBytes(const char* path, const ParitySet& set,
                             std::span<unsigned char> buffer);

// Whether `set` lists exactly the names and digests of `lines`, in order.
bool parityListsLines(const ParitySet& set, const SumsLines& lines);
