// The seam between the byte streams and the platform: the record of a stream, on the
// platform's handle of an open file, and the calls on files that each platform makes
// (byte_stream_posix.cpp, byte_stream_win32.cpp). Included only by the streams' own
// implementation.
#pragma once

#if !defined(SPLIT_FILES_LAYER)
#error "byte_stream_platform.h is the streams' own: use byte_stream.h"
#endif

#include "opened_file.h"

#include <cstddef>
#include <cstdint>

// An open file of the platform; invalidFile when none.
using FileHandle = std::intptr_t;
constexpr FileHandle invalidFile = -1;

struct ByteStream {
    FileHandle file = invalidFile;
    OpenedFile opened;
    bool writing = false;
    bool error = false;
    bool atEnd = false;     // reading: the file has no more bytes
    bool kernelCopy = true; // false once a copy inside the kernel, from or to it, failed
    bool borrowed = false;  // a standard handle: closing the stream leaves it open
    bool seekOwed = false;  // reading: the file's position is behind `position`
    unsigned char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t start = 0;      // reading: next byte to hand out
    std::size_t end = 0;        // reading: bytes held; writing: bytes waiting to be written
    std::uint64_t position = 0; // bytes read from or written to the file so far
    unsigned char ownBuffer[512];
};

// Each open tells what it opened (OpenedFile).
FileHandle openFileForReading(const char* path, OpenedFile& opened);
// Opens what stands at the name, keeping its bytes; creates a new file only where
// nothing stands. A link that leads nowhere is not written through: the open fails.
FileHandle openFileForWriting(const char* path, OpenedFile& opened);
// As openFileForWriting, without the creation where nothing stands.
FileHandle openExistingFileForWriting(const char* path, OpenedFile& opened);
// Creates a new file; `exists` tells a failure because the name is taken. Without
// `identify` the platform may leave the identity untold (OpenedFile::identityKnown).
FileHandle createFileForWriting(const char* path, OpenedFile& opened, bool& exists,
                                bool identify = true);
// Creates a new file, as createFileForWriting does, that goes again should the process
// end before it is kept (Windows: at its close, whatever ends the process; POSIX leaves
// that to the caller, who knows its name).
FileHandle createTemporaryFile(const char* path, OpenedFile& opened, bool& exists);
// Makes the bytes written to a temporary file last (on disk, not only in the system's
// memory), gives it the mode of the file at `model` (none when nullptr) and keeps it
// past its close; false when it cannot.
bool keepTemporaryFile(FileHandle file, const char* model);
// Makes the file `size` bytes long.
bool setFileSize(FileHandle file, std::uint64_t size);
// Reads up to `count` bytes: the count read, 0 at the end, -1 on an error.
long long readFile(FileHandle file, unsigned char* buffer, std::size_t count);
// Reads as readFile does, from offset `from` of a file that has offsets, whatever its
// position, which it may leave where it was.
long long readFileAt(FileHandle file, unsigned char* buffer, std::size_t count, std::uint64_t from);
// Writes all `count` bytes, retrying short writes; false on a real failure.
bool writeFile(FileHandle file, const unsigned char* buffer, std::size_t count);
// Writes as writeFile does, at offset `from` of a file that has offsets, whatever its
// position, which it may leave elsewhere.
bool writeFileAt(FileHandle file, const unsigned char* buffer, std::size_t count,
                 std::uint64_t from);
// Moves up to `count` bytes of `in`, from its offset `from`, to the position of `out`
// inside the kernel, advancing `out` only: the count moved, 0 at the end of `in`, -1
// when it cannot (no such call, another file system, a failure), which the buffers are
// then left to tell.
long long copyInKernel(FileHandle in, std::uint64_t from, FileHandle out, std::size_t count);
// Moves up to `count` bytes between a pipe and a file inside the kernel (splice): from
// `in` at its offset `from` (nullptr for a pipe, read where it is) to the position of
// `out`. The count moved, 0 at the end of `in`, -1 when it cannot.
long long spliceInKernel(FileHandle in, const std::uint64_t* from, FileHandle out,
                         std::size_t count);
// Opens a file for reading as cat opens it: a FIFO waits for its writer.
FileHandle openStreamFileForReading(const char* path, OpenedFile& opened);
// Standard input (0) or standard output (1), as a file to read or write; it is not
// closed with its stream.
FileHandle standardFile(int which, OpenedFile& opened);
bool closeFile(FileHandle file);
