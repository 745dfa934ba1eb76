// A piece that is the source, or two pieces that are one file: the piece would be
// written over the source, or the later piece over the earlier. Found by the text of the
// names, by the files that existing names denote, and, for a name that is new at the
// start, by the file it leads to once the pieces before it exist.
#pragma once

#include "file_system.h"
#include "piece_list.h"

#include <cstdint>
#include <memory>

// The files of the pieces of one run, piece n at index n - 1.
struct PieceFiles {
    std::unique_ptr<FileIdentity[]> identity; // as found at the start, then as written
    std::unique_ptr<bool[]> existed;          // whether the name denoted a file at the start
};

enum class PieceCheck { Distinct, IsTheSource, Coincide, OutOfMemory };

// Compares the names of pieces 1 to `pieces` of `list` with the source, then
// with each other, as texts and as the files that the existing ones denote; fills
// `files`. Takes all the memory the run's checks need, so that none is needed later.
// Cost: constant per piece.
PieceCheck checkPieceNames(const char* source, const PieceList& list, std::int64_t pieces,
                           PieceFiles& files);

// Records the file that piece n has been written into.
void recordWrittenPiece(PieceFiles& files, std::int64_t n, const FileIdentity& identity);

// What the name of piece n leads to when its turn comes: nothing, a file, or, for a
// name that denoted no file at the start, one of the pieces written before it.
enum class PieceNow { Missing, Exists, WrittenBefore };
PieceNow pieceNow(const PieceFiles& files, const PieceList& list, std::int64_t n);
