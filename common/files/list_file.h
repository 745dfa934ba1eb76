// The list file: piece names, one per line, between a line "@split" and a line "@fine".
#pragma once

#include "piece_list.h"

// The outcome of reading a list file.
enum class ListReadStatus : int {
    Ok = 0,
    ReadError = 3,
    NotFound = 4,
    OutOfMemory = 5,
    NoStartMarker = 13,
    NoEndMarker = 14,
};

// Appends the names of the file's section to `list`. Prints nothing.
ListReadStatus readListFile(const char* path, PieceList& list);
