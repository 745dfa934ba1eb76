#include "run_streams.h"

#include "copy_progress.h"
#include "fatal_exit.h"
#include "process.h"
#include "sha256.h"
#include "text_streams.h"

#include <cstdio>
#include <new>

namespace {

std::span<unsigned char> allocateBuffer(std::size_t size) {
    auto* bytes = new (std::nothrow) unsigned char[size];
    return bytes != nullptr ? std::span<unsigned char>(bytes, size) : std::span<unsigned char>();
}

} // namespace

void allocateBuffersOrExit(RunState& state, const char* firstFailure, const char* secondFailure) {
    auto size = static_cast<std::size_t>(state.settings.halfBuffer);
    state.readBuffer = allocateBuffer(size);
    if (state.readBuffer.empty()) {
        fatalExit(firstFailure, ExitCode::OutOfMemory);
    }
    state.writeBuffer = allocateBuffer(size);
    if (state.writeBuffer.empty()) {
        fatalExit(secondFailure, ExitCode::OutOfMemory);
    }
}

void openForReadingOrExit(ByteStream*& stream, const char* path, std::span<unsigned char> buffer,
                          const StreamTexts& texts) {
    stream = openForReading(path);
    if (stream == nullptr) {
        fatalExit(texts.cannotOpen, ExitCode::NotFound);
    }
    setBufferOrExit(stream, buffer, texts.cannotSetBuffer);
}

void setBufferOrExit(ByteStream* stream, std::span<unsigned char> buffer, const char* failure) {
    if (!setStreamBuffer(stream, buffer.data(), buffer.size())) {
        fatalExit(failure, ExitCode::OutOfMemory);
    }
}

namespace {

// The bytes copied between two readings of the clock: small enough for a redraw a few
// times a second on slow media, large enough that the clock, and each call of a copy
// inside the kernel, costs nothing. A slice grows while one takes less than a
// sixteenth of the time between two redraws and shrinks when one takes more than half
// of it.
constexpr std::uint64_t smallestSlice = std::uint64_t{64} * 1024;
constexpr std::uint64_t largestSlice = std::uint64_t{16} * 1024 * 1024;

std::uint64_t nextSlice(std::uint64_t slice, std::int64_t tookMs) {
    if (tookMs * 16 < progressIntervalMs && slice < largestSlice) {
        return slice * 2;
    }
    if (tookMs * 2 > progressIntervalMs && slice > smallestSlice) {
        return slice / 2;
    }
    return slice;
}

// A copy of up to `count` bytes, `copied` of them; Ended when `in` ended first. One that
// is watched goes run by run through the buffers, each run handed to the watcher as it is
// moved; one that is not may go by the kernel.
CopyOutcome copyWatched(ByteStream* in, ByteStream* out, std::uint64_t count,
                        const CopyWatcher& watcher, std::uint64_t& copied) {
    if (watcher.see == nullptr) {
        return copyUpTo(in, out, count, copied);
    }
    copied = 0;
    while (copied < count) {
        std::span<const unsigned char> moved;
        const CopyOutcome outcome = copyRun(in, out, count - copied, moved);
        if (outcome != CopyOutcome::Ok) {
            return outcome;
        }
        watcher.see(watcher.watcher, moved);
        copied += moved.size();
    }
    return CopyOutcome::Ok;
}

// The copy in slices, with the clock read after each one; the slices end where the
// buffers would have been filled or emptied all the same, so the file is read and written
// in the same blocks as by one call. `total` is what the line tells, unknownTotal for a
// stream.
CopyOutcome copyWithProgress(ByteStream* in, ByteStream* out, std::uint64_t count,
                             std::uint64_t total, const CopyPlan& plan, std::uint64_t& copied) {
    CopyProgress progress;
    std::int64_t now = monotonicMilliseconds();
    beginProgress(progress, total, now, plan.run);
    CopyOutcome outcome = CopyOutcome::Ok;
    std::uint64_t slice = smallestSlice;
    copied = 0;
    while (copied < count && outcome == CopyOutcome::Ok) {
        const std::uint64_t step = count - copied < slice ? count - copied : slice;
        std::uint64_t moved = 0;
        outcome = copyWatched(in, out, step, plan.watcher, moved);
        copied += moved;
        const std::int64_t before = now;
        now = monotonicMilliseconds();
        advanceProgress(progress, moved, now);
        slice = nextSlice(slice, now - before);
    }
    endProgress(progress);
    return outcome;
}

// The copy, with its progress line where the plan and the terminal allow.
CopyOutcome copyPlanned(ByteStream* in, ByteStream* out, std::uint64_t count, std::uint64_t total,
                        const CopyPlan& plan, std::uint64_t& copied) {
    const bool progress = plan.display == CopyDisplay::Progress && standardOutputIsTerminal();
    return progress ? copyWithProgress(in, out, count, total, plan, copied)
                    : copyWatched(in, out, count, plan.watcher, copied);
}

void exitOnFailure(CopyOutcome outcome, const CopyTexts& texts) {
    switch (outcome) {
    case CopyOutcome::ReadError:
        fatalExit(texts.readError, ExitCode::ReadError);
    case CopyOutcome::WriteError:
        fatalExit(texts.writeError, ExitCode::WriteError);
    case CopyOutcome::Ok:
    case CopyOutcome::Ended:
        break;
    }
}

void feedLine(void* line, std::span<const unsigned char> bytes) {
    feedHashLine(*static_cast<HashLine*>(line), bytes);
}

} // namespace

CopyWatcher hashLineWatcher(HashLine* line) {
    return line != nullptr ? CopyWatcher{feedLine, line} : CopyWatcher{};
}

void copyBytesOrExit(ByteStream* in, ByteStream* out, std::uint64_t count, const CopyTexts& texts,
                     const CopyPlan& plan) {
    std::uint64_t copied = 0;
    const CopyOutcome outcome = copyPlanned(in, out, count, count, plan, copied);
    // A file that ends before its size is one that cannot be read whole.
    exitOnFailure(outcome == CopyOutcome::Ended ? CopyOutcome::ReadError : outcome, texts);
}

std::uint64_t copyBytesOrStop(ByteStream* in, ByteStream* out, std::uint64_t count,
                              const CopyTexts& texts, const CopyPlan& plan, bool& whole) {
    std::uint64_t copied = 0;
    const CopyOutcome outcome = copyPlanned(in, out, count, count, plan, copied);
    if (outcome == CopyOutcome::WriteError) {
        exitOnFailure(outcome, texts);
    }
    whole = outcome == CopyOutcome::Ok;
    return copied;
}

std::uint64_t copyStreamOrExit(ByteStream* in, ByteStream* out, std::uint64_t limit,
                               const CopyTexts& texts, const CopyPlan& plan, bool& ended) {
    std::uint64_t copied = 0;
    const CopyOutcome outcome = copyPlanned(in, out, limit, unknownTotal, plan, copied);
    exitOnFailure(outcome, texts);
    ended = outcome == CopyOutcome::Ended;
    return copied;
}

void openHashLibraryOrExit(const char* code) {
    if (openSha256Library()) {
        return;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "errore: /verifica richiede %s (OpenSSL; Debian: libssl3), che non si "
                  "apre... (%.8s)",
                  sha256LibraryName(), code);
    fatalExit(text, ExitCode::NoHashLibrary);
}

void reportBufferSizes(const RunSettings& settings) {
    if (settings.bufferGiven && !settings.quiet) {
        outPrintf("buffer di lettura  : %5d bytes\n", settings.halfBuffer);
        outPrintf("buffer di scrittura: %5d bytes\n", settings.halfBuffer);
        outText("--------------------------------\n");
    }
}
