// Byte streams on files, fully buffered on a buffer that the caller supplies, with a
// per-stream error flag. No line-end translation: bytes go through unchanged.
#pragma once

#include "file_system.h"
#include "opened_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A stream on an open file; its record belongs to the implementation
// (byte_stream_platform.h).
struct ByteStream;

// Hashes fed by a copy (hash_line.h).
struct HashLine;

// Opens a file for reading; nullptr when it cannot be opened (a directory cannot).
ByteStream* openForReading(const char* path);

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

// What the stream's file is, as its open found it.
const OpenedFile& openedFileOf(const ByteStream* stream);

// Empties the file of a stream opened for writing when it held bytes; a FIFO or a device
// is left as it is. False when it cannot be emptied.
bool emptyStream(ByteStream* stream);

// Whether a read or a write of the stream failed (the end of a file is no failure).
bool streamFailed(const ByteStream* stream);

// Gives the stream the caller's buffer of `size` bytes; false when the stream has
// already moved bytes or the buffer is unusable.
bool setStreamBuffer(ByteStream* stream, unsigned char* buffer, std::size_t size);

// Reads one byte; -1 at the end of the file or on a read error (see the error flag).
int readByte(ByteStream* stream);

// Writes one byte; false when a write failed (the error flag is then set).
bool writeByte(ByteStream* stream, unsigned char byte);

// Writes text, each line feed as CR LF.
bool writeText(ByteStream* stream, std::string_view text);

// Makes at least one byte available for reading; false at the end or on an error.
bool fillStream(ByteStream* stream);

// Writes out what the buffer holds; false on a write error.
bool flushStream(ByteStream* stream);

// Writes out the buffer and closes the file; frees the stream. False when anything
// failed, including a write error met earlier.
bool closeStream(ByteStream* stream);

enum class CopyOutcome { Ok, ReadError, WriteError };

// Moves `count` bytes from `in` to `out` in runs between the two buffers, with the
// results of a byte-at-a-time copy: a read error (or the end of `in` before `count`
// bytes) stops it before the byte that could not be read, a write error stops it at
// the block that failed. Between two regular files the bytes are moved inside the
// kernel where it can, from the next byte to hand out, also one the read buffer holds
// already; where it cannot, or fails, the buffers go on from where it stopped, with what
// they hold, and find a failure as they would have.
// With a hash line, every byte copied is handed to it, in order; the bytes then go
// through the buffers, never by the kernel.
CopyOutcome copyBytes(ByteStream* in, ByteStream* out, std::uint64_t count,
                      HashLine* hashes = nullptr);

// Which file an open stream is on (see FileIdentity), asked of the open file; false when
// it cannot be told.
bool queryStreamIdentity(const ByteStream* stream, FileIdentity& identity);
// Whether an open stream is on the file that `identity` names; asks the system for as
// little as it can, since it is asked of every piece.
bool streamIsOnFile(const ByteStream* stream, const FileIdentity& identity);
