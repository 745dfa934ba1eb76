// The run's two buffers and its two streams: allocated, opened and reported, each ending
// the process with the program's own text when it fails.
#pragma once

#include "byte_stream.h"
#include "copy_progress.h"
#include "hash_line.h"
#include "run_state.h"

#include <span>

// Allocates the read buffer and then the write buffer of the state, halfBuffer bytes
// each; when memory lacks, ends the process with the text given for the first or the
// second allocation.
void allocateBuffersOrExit(RunState& state, const char* firstFailure, const char* secondFailure);

// A program's texts for the two steps of opening one of its streams.
struct StreamTexts {
    const char* cannotOpen;      // exit code NotFound for reading, CannotCreate for writing
    const char* cannotSetBuffer; // exit code OutOfMemory
};

// Opens `path` for reading into `stream`, a stream variable of the state, so that the
// clean-up closes it whatever comes next; then gives it `buffer`. Ends the process with
// the text of the step that failed.
void openForReadingOrExit(ByteStream*& stream, const char* path, std::span<unsigned char> buffer,
                          const StreamTexts& texts);

// Gives an open stream `buffer`; ends the process with `failure` (exit code OutOfMemory)
// when it cannot.
void setBufferOrExit(ByteStream* stream, std::span<unsigned char> buffer, const char* failure);

// A program's texts for a copy between its two streams that fails.
struct CopyTexts {
    const char* readError;  // exit code ReadError
    const char* writeError; // exit code WriteError
};

// Whether a copy may show its progress line: only when the run is not quiet, and then
// only on a terminal.
enum class CopyDisplay { Silent, Progress };

// Whoever sees the bytes a copy moves (a hash line): each block, in order, once moved.
// The byte streams know nothing of it: the copy loop below hands the blocks over.
struct CopyWatcher {
    void (*see)(void* watcher, std::span<const unsigned char> bytes) = nullptr;
    void* watcher = nullptr;
};

// A watcher that hands the bytes to a hash line; none for nullptr.
CopyWatcher hashLineWatcher(HashLine* line);

// How a copy is made: whether it may show its progress line, its share of a run of
// several pieces (nullptr: none), and who watches its bytes.
struct CopyPlan {
    CopyDisplay display = CopyDisplay::Silent;
    const RunShare* run = nullptr;
    CopyWatcher watcher;
};

// Moves `count` bytes from `in` to `out` (copyBytes); ends the process with the text of
// the side that failed. With Progress and standard output on a terminal, a copy that
// lasts shows its progress line, which is erased before the copy returns or fails; a
// copy that is a piece of a run of several tells its share of the run, where the width
// allows. A watched copy goes through the buffers, never by the kernel, each run of
// bytes handed to the watcher as it is moved.
void copyBytesOrExit(ByteStream* in, ByteStream* out, std::uint64_t count, const CopyTexts& texts,
                     const CopyPlan& plan);

// As copyBytesOrExit, where a read that fails, or a file that ends before `count`, is the
// caller's to handle: returns the bytes moved, and whether they were all of them
// (`whole`). A write error still ends the process.
std::uint64_t copyBytesOrStop(ByteStream* in, ByteStream* out, std::uint64_t count,
                              const CopyTexts& texts, const CopyPlan& plan, bool& whole);

// Moves bytes of a stream, whose size is unknown, from `in` to `out`, `limit` of them at
// most, as copyBytesOrExit moves them; returns the count moved, and tells whether `in`
// ended (`ended`). Its progress line tells the bytes and the rate so far.
std::uint64_t copyStreamOrExit(ByteStream* in, ByteStream* out, std::uint64_t limit,
                               const CopyTexts& texts, const CopyPlan& plan, bool& ended);

// "/verifica" needs the library that computes SHA-256 (POSIX: OpenSSL's libcrypto, opened
// only now): without it the process ends before anything is written, with the program's
// own code (`code`, such as "E38") in the text.
void openHashLibraryOrExit(const char* code);

// The buffer report, when "buf=" was given and the run is not quiet.
void reportBufferSizes(const RunSettings& settings);
