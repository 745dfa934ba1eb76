// The ordered list of piece names, read by position from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Each name is a copy of its own, ended by a NUL byte. The memory is taken without
// exceptions, so that running out of it is a status at any limit, never an abort.
struct PieceList {
    char** names = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
};

// Adds a copy of `name` at the end; false (and the list unchanged) when memory lacks.
bool appendPieceName(PieceList& list, std::string_view name);

// The name at position n, counted from 1; below 1 the first, past the end the last;
// nullptr for an empty list.
const char* pieceNameAt(const PieceList& list, std::int64_t n);

// The number of names in the list.
std::int64_t pieceCount(const PieceList& list);

// Frees every name; the list is then empty.
void releasePieceList(PieceList& list);
