// "/dim=": pieces sized for a medium. The size a piece may take, the count of pieces
// that fits it, and the numbered names of the pieces.
#pragma once

#include "piece_list.h"

#include <cstdint>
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

// Appends to `list` the names after the first, `first`: its final digit run counted up
// by 1, 2 ... up to the `count`-th name, zero-padded to the run's width and wider when
// the number needs it. False when memory lacks for one.
bool appendNumberedNames(PieceList& list, std::string_view first, std::uint64_t count);
