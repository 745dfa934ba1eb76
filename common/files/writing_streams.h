// The opening of files for writing, and what follows from it: the door's own
// (write_door.cpp), so that no file is written unless the door has looked at it.
// Included only by the streams' implementation and the door, and by their tests.
#pragma once

#if !defined(SPLIT_FILES_LAYER)
#error "writing_streams.h is the door's own: open files for writing through write_door.h"
#endif

#include "byte_stream.h"

// Opens a file for writing, keeping what it holds, so that the caller can tell which file
// it is before a byte of it is lost (openedFileOf), then empty it (emptyStream). Only
// where nothing stands at the name is a new file created (OpenedFile::created); a
// symbolic link that leads nowhere is never written through. nullptr on failure, also
// when a regular file cannot be told, which must then not be written.
ByteStream* openForWriting(const char* path);

// Opens an existing file for writing, keeping what it holds, as openForWriting does, but
// never creates one: nullptr when nothing stands at the name.
ByteStream* openExistingForWriting(const char* path);

// Creates a new file for writing, failing when anything stands at `path`: a name that
// is free needs no question and no look at what it denotes. Created sets `stream`.
// Without `identify` the new file's identity may be left untold (POSIX: one call less):
// a file just made is none of the files there were, and a caller that keeps no record of
// it needs none.
enum class CreateOutcome { Created, Exists, Failed };
CreateOutcome createForWriting(const char* path, ByteStream*& stream, bool identify = true);

// Creates a new file for writing, as createForWriting does, that is not meant to last: it
// is removed should the run end before closeKeptTemporary has kept it (on Windows by the
// system, whatever ends the process; on POSIX by the owner, who knows its name).
CreateOutcome createTemporaryForWriting(const char* path, ByteStream*& stream);

// Writes out a temporary file's buffer, makes its bytes last on disk, gives it the mode
// of the file at `model` (none when nullptr), keeps it and closes it; frees the stream.
// False when anything failed: the file is then not kept (Windows) or left to its owner.
bool closeKeptTemporary(ByteStream* stream, const char* model);

// Empties the file of a stream opened for writing when it held bytes; a FIFO or a device
// is left as it is. False when it cannot be emptied.
bool emptyStream(ByteStream* stream);
