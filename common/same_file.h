// "Is this the same file?" The checks that keep a file being written from being one that
// the run reads or has written: a piece that is the source, two pieces that are one
// file, a destination that is a piece, a reminder that is the source or a piece. They
// are made by name before anything is asked or created, and again on the file once it is
// open for writing, before a byte of it is lost, since a name can come to denote another
// file in between (while a question waits, or while an earlier piece blocks).
#pragma once

#include "byte_stream.h"
#include "file_system.h"
#include "piece_list.h"

#include <cstdint>
#include <memory>

// The files of one split: its source and its pieces, piece n at index n - 1.
struct PieceFiles {
    std::unique_ptr<FileIdentity[]> identity; // as found at the start, then as written
    std::unique_ptr<bool[]> existed;          // whether the name denoted a file at the start
    // The pieces written so far, found by their file: an open-addressing table of piece
    // positions, at most half full; 0 marks a free slot.
    std::unique_ptr<std::uint32_t[]> written;
    std::size_t writtenSlots = 0; // a power of two
    FileIdentity source;          // the source as opened
    bool sourceKnown = false;
};

enum class PieceCheck { Distinct, IsTheSource, Coincide, OutOfMemory };

// Compares the names of pieces 1 to `pieces` of `list` with the source, then with each
// other, as texts and as the files that the existing ones denote; fills `files`. Takes
// all the memory the run's checks need, so that none is needed later. Cost: constant per
// piece.
PieceCheck checkPieceNames(const char* source, const PieceList& list, std::int64_t pieces,
                           PieceFiles& files);

// The source as it was opened, for the checks of the pieces and of the reminder.
void recordSource(PieceFiles& files, const ByteStream* source);

// Whether the name of piece n denoted a file at the start.
bool pieceExisted(const PieceFiles& files, std::int64_t n);

// What the name of piece n leads to when its turn comes: nothing, a file, or, for a
// name that denoted no file at the start, one of the pieces written before it.
enum class PieceNow { Missing, Exists, WrittenBefore };
PieceNow pieceNow(const PieceFiles& files, const PieceList& list, std::int64_t n);

// Piece n, open for writing and not yet emptied: the source, one of the pieces written
// before it, or neither, in which case it is recorded as written.
PieceCheck checkOpenedPiece(PieceFiles& files, std::int64_t n, const OpenedFile& opened);

// Whether a file is the source or one of the pieces written: by its identity, and open.
bool isSourceOrPiece(const PieceFiles& files, const FileIdentity& file);
bool openedIsSourceOrPiece(const PieceFiles& files, const OpenedFile& opened);

// Whether `path` denotes the same file as one of the first `pieces` names of `list`;
// one query by name for the path, and, when it exists, one for each piece.
bool pathIsPiece(const char* path, const PieceList& list, std::int64_t pieces);

// Whether an open file is one of the first `pieces` names of `list`: one query a piece.
bool openedIsPiece(const OpenedFile& opened, const PieceList& list, std::int64_t pieces);

// Whether an open stream (a piece being read) is on the file opened for writing (the
// destination); asks the stream's file for as little as it can.
bool streamIsOnOpenedFile(const ByteStream* stream, const OpenedFile& opened);
