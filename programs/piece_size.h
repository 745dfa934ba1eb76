// "/dim=": pieces sized for a medium. The size a piece may take, the count of pieces
// that fits it, and the numbered names of the pieces.
#pragma once

#include "piece_list.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// A SIZE of "/dim=": a decimal count of bytes, with K, M, G or T for powers of 1024 (case
// ignored), or a medium's name: fat32 (4,294,967,295 bytes, the largest FAT32 file), cd
// (700 MiB), dvd (4,480 MiB), bd (23,040 MiB).
enum class SizeParse { Ok, Empty, Zero, NotANumber, TooLarge };
SizeParse parsePieceLimit(std::string_view text, std::uint64_t& bytes);

// The share of each piece but the last when `size` bytes are cut into `count` pieces:
// the last one takes the rest, size - (count - 1) * share.
constexpr std::uint64_t pieceShare(std::uint64_t size, std::uint64_t count) {
    return size / count;
}
constexpr std::uint64_t lastPieceSize(std::uint64_t size, std::uint64_t count) {
    return size - (count - 1) * pieceShare(size, count);
}

// The smallest count, at least 2, for which every piece of the usual distribution (size
// divided by the count each, the last one taking the rest) holds at most `limit` bytes.
std::uint64_t piecesForLimit(std::uint64_t size, std::uint64_t limit);

// Whether a name ends in a run of decimal digits, which the numbered names count up.
bool endsInDigits(std::string_view name);

// Appends to `list` the name after its last one, a stream's next piece: its final digit
// run counted up by one, widened by a digit where the number needs it (a stream's count
// is not known beforehand). False when memory lacks.
bool appendNextName(PieceList& list);

// The name that would follow the last piece's, ended by a NUL, for a look at a piece of
// an earlier, longer split that a shell's "x.*" would take in.
struct NextName {
    std::unique_ptr<char[]> name;
    std::size_t length = 0;
};

// The name after `last`, counted up as appendNextName does; an empty one when memory
// lacks.
NextName nameAfter(std::string_view last);

// Appends to `list` the `count` names of "/dim=", from `first`: its final digit run
// counted up by 1 for each, every name, the first one too, zero-padded to the width that
// the last number needs, so that they sort in the pieces' order (`t.01` for 171 pieces
// gives `t.001` ... `t.171`; a first name wide enough stays as typed). Puts the name after
// the last into `after` when given. False when memory lacks.
bool nameSizedPieces(PieceList& list, std::string_view first, std::uint64_t count, NextName* after);
