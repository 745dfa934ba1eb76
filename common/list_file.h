// The list file: piece names, one per line, between a line "@split" and a line "@fine".
#pragma once

#include "exit_code.h"
#include "piece_list.h"

// The outcome of reading a list file; a failure is also the exit code of the run.
enum class ListReadStatus : int {
    Ok = 0,
    ReadError = static_cast<int>(ExitCode::ReadError),
    NotFound = static_cast<int>(ExitCode::NotFound),
    OutOfMemory = static_cast<int>(ExitCode::OutOfMemory),
    NoStartMarker = static_cast<int>(ExitCode::NoStartMarker),
    NoEndMarker = static_cast<int>(ExitCode::NoEndMarker),
};

// Appends the names of the file's section to `list`. Prints nothing.
ListReadStatus readListFile(const char* path, PieceList& list);
