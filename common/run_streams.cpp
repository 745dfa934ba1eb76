/*
 * Sets up the buffers and streams of a run and copies bytes between streams, turning each failure
 * into a message and an exit code through fatalExit. Callers get no status back, so a return means
 * success.
 */
#include "run_streams.h"

#include "fatal_exit.h"
#include "text_streams.h"

#include <new>

void allocateBuffersOrExit(RunState& state, const char* firstFailure, const char* secondFailure) {
    auto size = static_cast<std::size_t>(state.settings.halfBuffer);
    // Each buffer gets the full halfBuffer: the default 25000 takes 50000 bytes in all.
    state.firstBuffer = new (std::nothrow) unsigned char[size];
    if (state.firstBuffer == nullptr) {
        fatalExit(firstFailure, ExitCode::OutOfMemory);
    }
    state.secondBuffer = new (std::nothrow) unsigned char[size];
    if (state.secondBuffer == nullptr) {
        fatalExit(secondFailure, ExitCode::OutOfMemory);
    }
}

void openStreamOrExit(ByteStream*& stream, StreamUse use, const char* path, unsigned char* buffer,
                      std::int32_t size, const StreamTexts& texts) {
    const bool reading = use == StreamUse::Reading;
    // The caller's pointer is set before the check, so it is already null or open when fatalExit
    // runs.
    stream = reading ? openForReading(path) : openForWriting(path);
    if (stream == nullptr) {
        fatalExit(texts.cannotOpen, reading ? ExitCode::NotFound : ExitCode::CannotCreate);
    }
    if (!setStreamBuffer(stream, buffer, static_cast<std::size_t>(size))) {
        fatalExit(texts.cannotSetBuffer, ExitCode::OutOfMemory);
    }
}

void copyBytesOrExit(ByteStream* in, ByteStream* out, std::uint64_t count, const CopyTexts& texts) {
    // The error cases have no break and rely on fatalExit not returning; otherwise a read error
    // would run into the write error's exit.
    switch (copyBytes(in, out, count)) {
    case CopyOutcome::ReadError:
        fatalExit(texts.readError, ExitCode::ReadError);
    case CopyOutcome::WriteError:
        fatalExit(texts.writeError, ExitCode::WriteError);
    case CopyOutcome::Ok:
        break;
    }
}

void reportBufferSizes(const RunSettings& settings) {
    if (settings.bufferGiven && !settings.quiet) {
        // Both lines show one value, as the buffers are equal; width 5 fits the maximum, 28000.
        outPrintf("buffer di lettura  : %5d bytes\n", settings.halfBuffer);
        outPrintf("buffer di scrittura: %5d bytes\n", settings.halfBuffer);
        outText("--------------------------------\n");
    }
}
