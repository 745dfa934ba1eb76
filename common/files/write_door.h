// The one door every file the programs write goes through: a piece, the reminder, the
// sums file, the destination. A free name is created as a new file, with no question; a
// taken one is looked at, asked about, then opened as it is. The open file is compared
// with the files of the run it must not be, and with the file asked about, and only then
// emptied, so that a name that has come to denote another file meanwhile loses nothing.
// Files are opened for writing nowhere else (writing_streams.h is the door's own).
#pragma once

#include "byte_stream.h"
#include "file_system.h"
#include "same_file.h"

#include <memory>
#include <span>

// Which of the standard streams a text goes to.
enum class TextStream { Output, Error };

// The line that stands before the question: `format`, the program's own text, with the
// name in the place of its one %s.
struct Notice {
    const char* format = nullptr;
    TextStream stream = TextStream::Error;
};

// What the caller says of the file it wants written.
struct WriteRequest {
    const char* path = nullptr;
    // The name denoted a file when the run began: no creation is tried.
    bool takenAtStart = false;
    // Whether a taken name is asked about; not once the answer was All, nor with /q.
    bool ask = true;
    Notice notice;
    // The files of the run that this one must not be.
    std::span<const RunFile> runFiles;
    // Whether a file created new is identified: one whose identity is left untold is not
    // compared (it can be none of the run's files), and the caller records it as it
    // needs (recordWrittenPiece).
    bool identifyCreated = true;
};

// What the door answers. ReadyAll: as Ready, after the answer All, which the caller
// keeps or not; the door keeps nothing.
enum class DoorAnswer {
    Ready,       // open and empty: the stream is set
    ReadyAll,    // the same, and the question was answered All
    RunFile,     // one of the run's files, `runFile` tells which: left as it was
    Declined,    // the answer was No or Terminate
    CannotOpen,  // it could not be created, opened or emptied
    OutOfMemory, // no room for a name the door makes
};
struct DoorOutcome {
    DoorAnswer answer = DoorAnswer::CannotOpen;
    RunFileRole runFile = RunFileRole::None;
};

// Whether the door answered with an open stream.
constexpr bool isReady(DoorOutcome outcome) {
    return outcome.answer == DoorAnswer::Ready || outcome.answer == DoorAnswer::ReadyAll;
}

// Opens the file of the request into `stream`, which is nullptr unless ready. A file that
// the door created and then found to be one of the run's files is removed again. The
// file asked about is the file emptied: when the open after the question finds another
// one at the name (a link swapped in, a file replaced), nothing is emptied, CannotOpen.
DoorOutcome openToWrite(const WriteRequest& request, ByteStream*& stream);

// A file that takes the place of the one at a name only once it is whole: written under
// a name of its own beside it, which is removed on every other end of the run, then put
// in its place in one step.
struct Replacement {
    // Where the new file goes: the request's name, or the file its symbolic link points to.
    std::unique_ptr<char[]> target;
    // The new file's own name while it is written, nullptr when there is none (the file
    // was opened as it is) or none any more (it took the target's place, or was kept).
    std::unique_ptr<char[]> temporary;
    FileIdentity temporaryFile;
    bool targetWasFree = false; // else the file at the target was `asked`
    FileIdentity asked;
};

// Opens the file of the request as openToWrite does, but so that it replaces a regular
// file, or takes a free name, only once whole: the stream is then a new file in the
// target's folder, `replacement.temporary`, removed again should the run end before
// putInPlace; the file at the name is looked at, asked about and opened (to be sure it
// may be written) as by openToWrite, and left as it was. Anything else at the name (a
// device, a FIFO) is opened and written as it is, temporary staying nullptr.
DoorOutcome openToReplace(const WriteRequest& request, Replacement& replacement,
                          ByteStream*& stream);

// The end of a replacement: the new file written out, kept on disk with the mode of the
// file it replaces, and put in the target's place while the name still denotes the file
// that was asked about (or is still free). WriteFailed: a write of the new file failed
// (it is left to removeReplacement). Kept: it is whole but stays under its own name, which
// `kept` then holds, and is no longer removed.
enum class PlaceOutcome { Done, WriteFailed, Kept };
PlaceOutcome putInPlace(Replacement& replacement, ByteStream*& stream,
                        std::unique_ptr<char[]>& kept);

// Closes the stream of a replacement that is not to be kept, when still open, and removes
// its new file unless its name has come to denote another one; nothing without one.
void removeReplacement(Replacement& replacement, ByteStream*& stream);
