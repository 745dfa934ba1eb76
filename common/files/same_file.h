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
#include <span>
#include <string_view>

// A file of the run that is read and closed before anything is written: the list file.
// Its identity alone proves nothing once it is closed, since the system may give its
// number to a new file: a match counts only while its name still denotes that identity.
struct ClosedRunFile {
    const char* path = nullptr;
    FileIdentity identity;
    bool known = false;
};

// Records the file at `path` (none when `path` is nullptr or denotes nothing).
void recordClosedFile(ClosedRunFile& file, const char* path);

// Whether `identity` is the closed file, looked at again by name at a match.
bool isClosedFile(const ClosedRunFile& file, const FileIdentity& identity);

// Whether `path` denotes the file of `identity` now.
bool stillDenotes(const char* path, const FileIdentity& identity);

// The files of one split: its source and its pieces, piece n at index n - 1, and the list
// file. The source stays open until the last file is written; the pieces written are
// closed, so a match with one counts only while its name still denotes it.
struct PieceFiles {
    const PieceList* names = nullptr;
    std::unique_ptr<FileIdentity[]> identity; // as found at the start, then as written
    std::unique_ptr<bool[]> existed;          // whether the name denoted a file at the start
    // The pieces written so far, found by their file: an open-addressing table of piece
    // positions, at most half full; 0 marks a free slot.
    std::unique_ptr<std::uint32_t[]> written;
    std::size_t writtenSlots = 0; // a power of two
    // Pieces created new and left unidentified, which are put into the table, by the
    // files their names denote, when a check first needs it: the ones from
    // firstUnidentified to lastCreated whose flag is set.
    std::unique_ptr<bool[]> unidentified;
    std::int64_t firstUnidentified = 1;
    std::int64_t lastCreated = 0;
    std::size_t capacity = 0; // the pieces there is room for
    FileIdentity source;      // the source as opened, held open to the end
    bool sourceKnown = false;
    ClosedRunFile list;
};

// IsTheSums: a file that the run writes beside the first piece (the sums file) is one of
// the others; only the programs name it so.
enum class PieceCheck { Distinct, IsTheSource, IsTheList, Coincide, OutOfMemory, IsTheSums };

// Compares the names of pieces 1 to `pieces` of `list` with the source and the list file
// (`listPath`, nullptr when none), then with each other, as texts and as the files that
// the existing ones denote; fills `files`. Takes all the memory the run's checks need,
// so that none is needed later. Cost: constant per piece.
PieceCheck checkPieceNames(const char* source, const char* listPath, const PieceList& list,
                           std::int64_t pieces, PieceFiles& files);

// Whether the file at `path`, a file to be written beside the first piece that may not
// exist yet, is the source, the list file or one of the first `pieces` pieces, before
// anything is written: by the file it denotes, where it does, and by its place (the same
// folder, the same last part) for every piece, which may not exist yet. Coincide when it
// is one of them.
PieceCheck checkBesideFile(const char* path, const char* source, const PieceFiles& files,
                           std::int64_t pieces);

// Whether two names, which may denote nothing yet, stand at one place: the same last part
// (sameNameInFolder) in folders that are one. False, with `outOfMemory`, when memory lacks.
bool standAtOnePlace(std::string_view a, std::string_view b, bool& outOfMemory);

// Room in `files` for `pieces` pieces, what it holds kept: a stream's pieces come one
// at a time, their count unknown. False when memory lacks.
bool reservePieceFiles(PieceFiles& files, std::int64_t pieces);

// The source as it was opened, for the checks of the pieces and of the reminder.
void recordSource(PieceFiles& files, const ByteStream* source);

// Whether the name of piece n denoted a file at the start.
bool pieceExisted(const PieceFiles& files, std::int64_t n);

// Piece n, once open for writing and found to be none of the run's files, is recorded
// as written. A piece created new with its identity left untold can be none of the files
// that were there: it is identified by its name only when a later check needs it. A
// match counts, as for every piece written, while its name denotes that file.
void recordWrittenPiece(PieceFiles& files, std::int64_t n, const OpenedFile& opened);

// What a file of the run is to the checks of a file about to be written: which text the
// program gives when the file would be it.
enum class RunFileRole { None, Source, List, Piece, Sums, Parity, Reminder };

// One of the files a file about to be written must not be; one of its ways of knowing a
// file is set.
struct RunFile {
    RunFileRole role = RunFileRole::None;
    // A file the run holds open (split's source): its identity alone counts.
    const FileIdentity* heldOpen = nullptr;
    // A file closed by now (the list file, the sums file written): while its name still
    // denotes it.
    const ClosedRunFile* closed = nullptr;
    // A name, by the file it denotes when asked (the reminder about to be written).
    const char* name = nullptr;
    // split: the pieces written so far.
    PieceFiles* written = nullptr;
    // build: the pieces to join, by the files their names denote; only an open file
    // that holds bytes, which would be lost, is taken for one of them. `noneOf`, when
    // set, is a file that the run has just found to be none of them, with nothing asked
    // of the user since: that one needs no second look at every piece.
    const PieceList* pieces = nullptr;
    std::int64_t count = 0;
    const FileIdentity* noneOf = nullptr;
};

// Which of `files` a file is, None when none: asked of the file at a name before a
// question (`opened` is nullptr) and of the open file before a byte of it is lost. A file
// that was just created is compared only with the pieces identified already: it can be
// none of those left unidentified, which were there before it.
RunFileRole whichRunFile(std::span<const RunFile> files, const FileIdentity& file,
                         const OpenedFile* opened);

// split's source (held open from the checks of the first piece to the last file written
// beside it), its list file and its pieces written: the files that a piece must not be,
// and, with others, the files beside the first piece.
struct SplitRunFiles {
    RunFile source;
    RunFile list;
    RunFile pieces;
};
SplitRunFiles splitRunFiles(PieceFiles& files);

// Whether a file is one of the first `pieces` names of `list`: one query a piece.
bool isPiece(const FileIdentity& file, const PieceList& list, std::int64_t pieces);

// Whether an open stream (a piece being read) is on the file opened for writing (the
// destination); asks the stream's file for as little as it can.
bool streamIsOnOpenedFile(const ByteStream* stream, const OpenedFile& opened);
