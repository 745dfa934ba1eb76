// The run's two buffers and its two streams: allocated, opened and reported, each ending
// the process with the program's own text when it fails.
#pragma once

#include "byte_stream.h"
#include "run_state.h"

// Allocates the first and then the second buffer of the state, halfBuffer bytes each;
// when memory lacks, ends the process with the text given for that buffer.
void allocateBuffersOrExit(RunState& state, const char* firstFailure, const char* secondFailure);

// A program's texts for the two steps of opening one of its streams.
struct StreamTexts {
    const char* cannotOpen;      // exit code NotFound for reading, CannotCreate for writing
    const char* cannotSetBuffer; // exit code OutOfMemory
};

// Opens `path` for reading into `stream`, a stream variable of the state, so that the
// clean-up closes it whatever comes next; then gives it `buffer` of `size` bytes. Ends
// the process with the text of the step that failed.
void openForReadingOrExit(ByteStream*& stream, const char* path, unsigned char* buffer,
                          std::int32_t size, const StreamTexts& texts);

// Opens `path` for writing into `stream`, keeping what the file holds, and tells which
// file it is on (`opened`), so that the caller can refuse it before a byte of it is
// lost. False when it cannot be opened or told; the stream is then none.
bool openForWritingKeeping(ByteStream*& stream, const char* path, OpenedFile& opened);

// Empties the file opened by openForWritingKeeping, when it holds bytes, and gives it
// `buffer` of `size` bytes. Ends the process with texts.cannotOpen when the file cannot
// be emptied (exit code CannotCreate, as for an open that fails) and texts.cannotSetBuffer
// when the buffer cannot be set.
void prepareForWritingOrExit(ByteStream* stream, unsigned char* buffer, std::int32_t size,
                             const StreamTexts& texts);

// A program's texts for a copy between its two streams that fails.
struct CopyTexts {
    const char* readError;  // exit code ReadError
    const char* writeError; // exit code WriteError
};

// Whether a copy may show its progress line: only when the run is not quiet, and then
// only on a terminal.
enum class CopyDisplay { Silent, Progress };

// Moves `count` bytes from `in` to `out` (copyBytes); ends the process with the text of
// the side that failed. With Progress and standard output on a terminal, a copy that
// lasts shows its progress line, which is erased before the copy returns or fails.
void copyBytesOrExit(ByteStream* in, ByteStream* out, std::uint64_t count, const CopyTexts& texts,
                     CopyDisplay display);

// The buffer report, when "buf=" was given and the run is not quiet.
void reportBufferSizes(const RunSettings& settings);
