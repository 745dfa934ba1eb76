// RICORDA.SHA256: the SHA-256 of every piece and of the source, beside the first piece,
// in the format that `sha256sum -c` and 7-Zip read: one line a file, 64 lowercase hex
// digits, two blanks, the name, CR LF.
#pragma once

#include "byte_stream.h"
#include "piece_list.h"
#include "sha256.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

constexpr char sumsFileName[] = "RICORDA.SHA256";

// The path of the file `name` in the folder of `firstPiece` (`name` alone when that
// folder is the current one), in memory of its own; nullptr only when memory lacks, so
// that a lack of memory never reads or writes a file of another folder.
std::unique_ptr<char[]> pathBesideFirstPiece(std::string_view firstPiece, std::string_view name);

// Writes one line. A name holding a backslash, a line feed or a carriage return is
// written as sha256sum writes it: the line begins with a backslash, and those three are
// written \\, \n and \r.
bool writeSumsLine(ByteStream* file, const Sha256Digest& digest, std::string_view name);

// What the reading of a sums file found.
enum class SumsRead {
    Ok,
    Missing,     // no such file, or it cannot be read
    BadLine,     // a line that is no digest and name
    OtherPieces, // other names, another order, or another count of lines
    OutOfMemory, // no room for a line
};

// Reads the sums file at `path` through `buffer`: it must name the first `count` pieces
// of `pieces`, in order, then have one line more (the source's). Their digests go to
// `digests`, `count` of them. What other tools and editors leave is read too: lines
// ending in LF, CR LF or CR, the last one in nothing; a UTF-8 byte-order mark at the
// start; empty lines and a Ctrl-Z at the end; a digest in capitals and a name marked
// binary ('*').

SumsRead readSumsFile(const char* path, const PieceList& pieces, std::int64_t count,
                      std::span<Sha256Digest> digests, std::span<unsigned char> buffer);
