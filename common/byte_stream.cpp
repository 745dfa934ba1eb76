/*
 * Moves bytes between files and a buffer per stream, one block to a system call. A reading stream
 * hands out the bytes from start to end and refills when the two meet; a writing stream gathers
 * bytes up to end and flushes at blockLimit, which depends on the position reached in the file.
 * Written bytes can stay in the buffer until closeStream, so its result is part of whether the
 * writing succeeded.
 */
#include "byte_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Takes over the open file: when there is no memory for the stream the file is closed here, and
// the caller has nothing to release.
ByteStream* newStream(FileHandle file, bool writing) {
    if (file == invalidFile) {
        return nullptr;
    }
    auto* stream = new (std::nothrow) ByteStream;
    if (stream == nullptr) {
        closeFile(file);
        return nullptr;
    }
    stream->file = file;
    stream->writing = writing;
    stream->buffer = stream->ownBuffer;
    stream->capacity = sizeof stream->ownBuffer;
    return stream;
}

// The bytes one call moves: the whole buffer, less what makes the call end on a page
// boundary of the file, so the file system copies whole pages.
std::size_t blockLimit(const ByteStream* stream) {
    constexpr std::size_t page = 4096;
    if (stream->capacity < 2 * page) {
        return stream->capacity;
    }
    // With a capacity of 10000 at position 100, 10100 % 4096 is 1908: the block is 8092 bytes and
    // ends at 8192. The two-page minimum above keeps the result over 4096, so it is never 0.
    return stream->capacity -
           static_cast<std::size_t>((stream->position + stream->capacity) % page);
}

} // namespace

ByteStream* openForReading(const char* path) {
    return newStream(openFileForReading(path), false);
}

ByteStream* openForWriting(const char* path) {
    return newStream(openFileForWriting(path), true);
}

bool openedFileOf(const ByteStream* stream, OpenedFile& opened) {
    return queryOpenedFile(stream->file, opened);
}

bool emptyStream(ByteStream* stream, const OpenedFile& opened) {
    return !opened.holdsBytes || truncateFile(stream->file);
}

// The buffer must stay valid until closeStream, whose last flush still reads from it.
bool setStreamBuffer(ByteStream* stream, unsigned char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0 || stream->start != 0 || stream->end != 0 || stream->atEnd ||
        stream->error) {
        return false;
    }
    stream->buffer = buffer;
    stream->capacity = size;
    return true;
}

bool fillStream(ByteStream* stream) {
    if (stream->start < stream->end) {
        return true;
    }
    if (stream->atEnd || stream->error) {
        return false;
    }
    long long count = readFile(stream->file, stream->buffer, blockLimit(stream));
    if (count < 0) {
        stream->error = true;
        return false;
    }
    if (count == 0) {
        stream->atEnd = true;
        return false;
    }
    stream->start = 0;
    stream->end = static_cast<std::size_t>(count);
    stream->position += stream->end;
    return true;
}

int readByte(ByteStream* stream) {
    if (!fillStream(stream)) {
        return -1;
    }
    return stream->buffer[stream->start++];
}

bool flushStream(ByteStream* stream) {
    if (stream->end == 0) {
        return !stream->error;
    }
    bool written = writeFile(stream->file, stream->buffer, stream->end);
    stream->position += stream->end;
    // The block is dropped even when its write failed, so no later flush sends it again.
    stream->end = 0;
    if (!written) {
        stream->error = true;
    }
    return written;
}

bool writeByte(ByteStream* stream, unsigned char byte) {
    if (stream->end >= blockLimit(stream) && !flushStream(stream)) {
        return false;
    }
    stream->buffer[stream->end++] = byte;
    return true;
}

bool writeText(ByteStream* stream, std::string_view text) {
    return std::all_of(text.begin(), text.end(), [stream](char c) {
        return (c != '\n' || writeByte(stream, '\r')) &&
               writeByte(stream, static_cast<unsigned char>(c));
    });
}

bool closeStream(ByteStream* stream) {
    bool ok = true;
    if (stream->writing) {
        ok = flushStream(stream);
    }
    if (!closeFile(stream->file)) {
        ok = false;
    }
    delete stream;
    return ok;
}

CopyOutcome copyBytes(ByteStream* in, ByteStream* out, std::uint64_t count) {
    while (count > 0) {
        // The next byte must be read before it is written, as in a byte-wise copy.
        if (!fillStream(in)) {
            return CopyOutcome::ReadError;
        }
        if (out->end >= blockLimit(out) && !flushStream(out)) {
            return CopyOutcome::WriteError;
        }
        // The limit again: a flush has just moved the file position.
        std::size_t run = std::min(in->end - in->start, blockLimit(out) - out->end);
        // With 5000 bytes unread, 3000 free in the output and 10000 to go, run is 3000 and the
        // next turn flushes first. The checks above leave at least one byte and one free place, so
        // each turn advances.
        if (run > count) {
            run = static_cast<std::size_t>(count);
        }
        std::memcpy(out->buffer + out->end, in->buffer + in->start, run);
        in->start += run;
        out->end += run;
        count -= run;
    }
    return CopyOutcome::Ok;
}
