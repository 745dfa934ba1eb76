// The ordered list of piece names, read by position from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PieceList {
    std::vector<std::string> names;
};

extern PieceList pieceList;

// Adds a copy of `name` at the end; false (and the list unchanged) when memory lacks.
// A view, so that the only copy is the one made here, where its failure is caught.
bool appendPieceName(std::string_view name);

// The name at position n, counted from 1; below 1 the first, past the end the last;
// nullptr for an empty list.
const char* pieceNameAt(std::int64_t n);

// The number of names in the list.
std::int64_t pieceCount();

// Frees every name; the list is then empty.
void releasePieceList();
