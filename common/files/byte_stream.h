// Byte streams on files, fully buffered on a buffer that the caller supplies, with a
// per-stream error flag. No line-end translation: bytes go through unchanged.
#pragma once

#include "file_system.h"
#include "opened_file.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// A stream on an open file; its record belongs to the implementation
// (byte_stream_platform.h).
struct ByteStream;

// Opens a file for reading; nullptr when it cannot be opened (a directory cannot). A
// FIFO is not waited for: with no writer it reads as empty.
ByteStream* openForReading(const char* path);

// Opens a file for reading as cat opens it, a stream to be read to its end: a FIFO
// waits for its writer.
ByteStream* openStreamForReading(const char* path);

// Standard input and standard output as byte streams, with no line-end translation (on
// Windows too); closing the stream leaves the handle open. Standard output is given to
// the program, not opened: nothing of a file there is emptied.
ByteStream* openStandardInput();
ByteStream* openStandardOutput();

// Files are opened for writing only through the door (write_door.h), which looks at
// them first.

// What the stream's file is, as its open found it.
const OpenedFile& openedFileOf(const ByteStream* stream);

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

// Writes bytes as they are; false when a write failed (the error flag is then set).
bool writeBytes(ByteStream* stream, std::span<const unsigned char> bytes);

// Reads up to `into.size()` bytes of a file from its offset `from`, past the stream's
// buffer and whatever its position: the count read, 0 at the end, -1 on an error (the
// error flag is then set). For a stream read only this way.
long long readStreamAt(ByteStream* stream, std::span<unsigned char> into, std::uint64_t from);

// Writes bytes at offset `from` of the file, past the stream's buffer, which must be
// written out first; false on an error (the error flag is then set).
bool writeStreamAt(ByteStream* stream, std::span<const unsigned char> bytes, std::uint64_t from);

// Makes the file `size` bytes long, cutting or extending it at its end; false on an
// error (the error flag is then set).
bool setStreamSize(ByteStream* stream, std::uint64_t size);

// Makes at least one byte available for reading; false at the end or on an error.
bool fillStream(ByteStream* stream);

// Writes out what the buffer holds; false on a write error.
bool flushStream(ByteStream* stream);

// Writes out the buffer and closes the file; frees the stream. False when anything
// failed, including a write error met earlier.
bool closeStream(ByteStream* stream);

// Ended: `in` ended before the count (copyRun, copyUpTo only).
enum class CopyOutcome { Ok, ReadError, WriteError, Ended };

// Moves `count` bytes from `in` to `out` in runs between the two buffers, with the
// results of a byte-at-a-time copy: a read error (or the end of `in` before `count`
// bytes) stops it before the byte that could not be read, a write error stops it at
// the block that failed. Between two regular files the bytes are moved inside the
// kernel where it can, from the next byte to hand out, also one the read buffer holds
// already; where it cannot, or fails, the buffers go on from where it stopped, with what
// they hold, and find a failure as they would have.
CopyOutcome copyBytes(ByteStream* in, ByteStream* out, std::uint64_t count);

// As copyBytes, for a stream that may end first: moves up to `count` bytes, `copied` of
// them; Ended when `in` ended before the count. Between a pipe and a regular file the
// bytes go by the kernel where it can (splice), as between two files.
CopyOutcome copyUpTo(ByteStream* in, ByteStream* out, std::uint64_t count, std::uint64_t& copied);

// Moves one run of at most `count` bytes (more than none) from `in` to `out` through
// the buffers, never by the kernel, as copyBytes does it: what the read buffer holds, up
// to what the write buffer has room for. When Ok, `moved` shows the bytes moved, where
// they stay readable until the next call on either stream, for whoever watches the copy;
// Ended when `in` has no byte left.
CopyOutcome copyRun(ByteStream* in, ByteStream* out, std::uint64_t count,
                    std::span<const unsigned char>& moved);

// Which file an open stream is on (see FileIdentity), asked of the open file; false when
// it cannot be told.
bool queryStreamIdentity(const ByteStream* stream, FileIdentity& identity);
// Whether an open stream is on the file that `identity` names; asks the system for as
// little as it can, since it is asked of every piece.
bool streamIsOnFile(const ByteStream* stream, const FileIdentity& identity);
