// The exit code of a process, by cause; the same numbers in both programs.
#pragma once

enum class ExitCode : int {
    Ok = 0,
    BadCommandLine = 2,
    ReadError = 3,
    NotFound = 4,
    OutOfMemory = 5,
    BadBufferSize = 6,
    Interrupted = 8,
    WriteError = 11,
    CannotCreate = 12,
    NoStartMarker = 13,
    NoEndMarker = 14,
    PieceAltered = 15,  // "/verifica": a piece's SHA-256 differs from the one split wrote
    HashFailed = 16,    // "/verifica": the SHA-256 could not be computed
    StreamTooLong = 17, // a stream cut by "/dim=" went past the most pieces
    NoHashLibrary = 18, // "/verifica": the library that computes SHA-256 cannot be opened
};
