#include "byte_stream.h"
#include "byte_stream_platform.h"
#include "writing_streams.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

ByteStream* newStream(FileHandle file, bool writing, const OpenedFile& opened) {
    if (file == invalidFile) {
        return nullptr;
    }
    auto* stream = new (std::nothrow) ByteStream;
    if (stream == nullptr) {
        closeFile(file);
        return nullptr;
    }
    stream->file = file;
    stream->opened = opened;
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
    return stream->capacity -
           static_cast<std::size_t>((stream->position + stream->capacity) % page);
}

// The stream on a file just created, or why there is none.
CreateOutcome createdStream(FileHandle file, bool exists, const OpenedFile& opened,
                            ByteStream*& stream) {
    if (file == invalidFile) {
        return exists ? CreateOutcome::Exists : CreateOutcome::Failed;
    }
    stream = newStream(file, true, opened);
    return stream != nullptr ? CreateOutcome::Created : CreateOutcome::Failed;
}

} // namespace

ByteStream* openForReading(const char* path) {
    OpenedFile opened;
    const FileHandle file = openFileForReading(path, opened);
    return newStream(file, false, opened);
}

ByteStream* openStreamForReading(const char* path) {
    OpenedFile opened;
    const FileHandle file = openStreamFileForReading(path, opened);
    return newStream(file, false, opened);
}

ByteStream* openStandardInput() {
    OpenedFile opened;
    ByteStream* stream = newStream(standardFile(0, opened), false, opened);
    if (stream != nullptr) {
        stream->borrowed = true;
    }
    return stream;
}

ByteStream* openStandardOutput() {
    OpenedFile opened;
    ByteStream* stream = newStream(standardFile(1, opened), true, opened);
    if (stream != nullptr) {
        stream->borrowed = true;
    }
    return stream;
}

ByteStream* openForWriting(const char* path) {
    OpenedFile opened;
    const FileHandle file = openFileForWriting(path, opened);
    return newStream(file, true, opened);
}

ByteStream* openExistingForWriting(const char* path) {
    OpenedFile opened;
    const FileHandle file = openExistingFileForWriting(path, opened);
    return newStream(file, true, opened);
}

CreateOutcome createTemporaryForWriting(const char* path, ByteStream*& stream) {
    OpenedFile opened;
    bool exists = false;
    const FileHandle file = createTemporaryFile(path, opened, exists);
    return createdStream(file, exists, opened, stream);
}

bool closeKeptTemporary(ByteStream* stream, const char* model) {
    const bool kept = flushStream(stream) && keepTemporaryFile(stream->file, model);
    const bool closed = closeFile(stream->file);
    delete stream;
    return kept && closed;
}

CreateOutcome createForWriting(const char* path, ByteStream*& stream, bool identify) {
    OpenedFile opened;
    bool exists = false;
    const FileHandle file = createFileForWriting(path, opened, exists, identify);
    return createdStream(file, exists, opened, stream);
}

const OpenedFile& openedFileOf(const ByteStream* stream) {
    return stream->opened;
}

bool emptyStream(ByteStream* stream) {
    return !stream->opened.holdsBytes || setFileSize(stream->file, 0);
}

bool streamFailed(const ByteStream* stream) {
    return stream->error;
}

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
    // After a copy inside the kernel the file is read at the stream's position, which
    // spares a call to move the file's own.
    long long count = stream->seekOwed ? readFileAt(stream->file, stream->buffer,
                                                    blockLimit(stream), stream->position)
                                       : readFile(stream->file, stream->buffer, blockLimit(stream));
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

bool writeBytes(ByteStream* stream, std::span<const unsigned char> bytes) {
    // A run of at least a buffer's worth, with nothing waiting before it, goes to the
    // file as it is: no copy, and one call.
    if (stream->end == 0 && !stream->error && bytes.size() >= stream->capacity) {
        if (!writeFile(stream->file, bytes.data(), bytes.size())) {
            stream->error = true;
            return false;
        }
        stream->position += bytes.size();
        return true;
    }
    while (!bytes.empty()) {
        if (stream->end >= blockLimit(stream) && !flushStream(stream)) {
            return false;
        }
        const std::size_t room = blockLimit(stream) - stream->end;
        const std::size_t part = std::min(room, bytes.size());
        std::memcpy(stream->buffer + stream->end, bytes.data(), part);
        stream->end += part;
        bytes = bytes.subspan(part);
    }
    return !stream->error;
}

long long readStreamAt(ByteStream* stream, std::span<unsigned char> into, std::uint64_t from) {
    std::size_t got = 0;
    // A file that gives fewer bytes than asked may hold more: read on to the count or
    // the end.
    while (got < into.size()) {
        const long long count =
            readFileAt(stream->file, into.data() + got, into.size() - got, from + got);
        if (count < 0) {
            stream->error = true;
            return -1;
        }
        if (count == 0) {
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    return static_cast<long long>(got);
}

bool writeStreamAt(ByteStream* stream, std::span<const unsigned char> bytes, std::uint64_t from) {
    if (!writeFileAt(stream->file, bytes.data(), bytes.size(), from)) {
        stream->error = true;
        return false;
    }
    return true;
}

bool setStreamSize(ByteStream* stream, std::uint64_t size) {
    if (!setFileSize(stream->file, size)) {
        stream->error = true;
        return false;
    }
    return true;
}

bool closeStream(ByteStream* stream) {
    bool ok = true;
    if (stream->writing) {
        ok = flushStream(stream);
    }
    if (!stream->borrowed && !closeFile(stream->file)) {
        ok = false;
    }
    delete stream;
    return ok;
}

namespace {

// A copy inside the kernel pays off from about one buffer on; below that the buffers move
// the bytes in a call or two all the same. One call moves at most a slice, as the kernel
// takes no more than about 2 GiB at once.
constexpr std::uint64_t kernelSlice = std::uint64_t{1} << 30;

// Between a pipe and a regular file the kernel splices (Linux): from a pipe once the read
// buffer holds nothing of it (what it holds goes by the buffers first), to a pipe from a
// file at any point, as a copy between files.
enum class KernelWay { None, Copy, SpliceFromPipe, SpliceToPipe };

KernelWay kernelWayOf(const ByteStream* in, const ByteStream* out, std::uint64_t count) {
    if (!in->kernelCopy || !out->kernelCopy || count < in->capacity) {
        return KernelWay::None;
    }
    if (in->opened.kernelCopyable && out->opened.kernelCopyable) {
        return KernelWay::Copy;
    }
    if (in->opened.pipe && out->opened.kernelCopyable && in->start == in->end) {
        return KernelWay::SpliceFromPipe;
    }
    if (in->opened.kernelCopyable && out->opened.pipe) {
        return KernelWay::SpliceToPipe;
    }
    return KernelWay::None;
}

// Moves what a splice from a pipe will of `count` bytes, to its end at most; returns the
// count moved. A failure leaves both streams to their buffers.
std::uint64_t spliceFromPipe(ByteStream* in, ByteStream* out, std::uint64_t count) {
    std::uint64_t moved = 0;
    while (moved < count) {
        const std::uint64_t left = count - moved;
        const long long got = spliceInKernel(in->file, nullptr, out->file,
                                             static_cast<std::size_t>(std::min(left, kernelSlice)));
        if (got < 0) {
            in->kernelCopy = false;
            out->kernelCopy = false;
            break;
        }
        if (got == 0) {
            in->atEnd = true;
            break;
        }
        const auto step = static_cast<std::uint64_t>(got);
        in->position += step;
        out->position += step;
        moved += step;
    }
    return moved;
}

// Moves what the kernel will of `count` bytes; returns the count moved. The kernel starts
// at the next byte to hand out, also when the read buffer holds it already (read ahead to
// prove that a piece has a first byte): every byte of a copy then goes by the kernel, in
// blocks that start where the file's do, and a file system that shares extents shares
// them all. The bytes it moved are taken from the read buffer, and past them the stream's
// position follows. When the kernel cannot go on, neither stream asks it again: the
// buffers take over from where it stopped, with what the read buffer still holds, and
// meet in their own calls whatever stopped it.
std::uint64_t copyInsideKernel(ByteStream* in, ByteStream* out, std::uint64_t count,
                               KernelWay way) {
    const std::size_t held = in->end - in->start;
    const std::uint64_t from = in->position - held;
    std::uint64_t moved = 0;
    while (moved < count) {
        const std::uint64_t left = count - moved;
        const auto slice = static_cast<std::size_t>(std::min(left, kernelSlice));
        const std::uint64_t at = from + moved;
        const long long got = way == KernelWay::Copy
                                  ? copyInKernel(in->file, at, out->file, slice)
                                  : spliceInKernel(in->file, &at, out->file, slice);
        if (got <= 0) {
            in->kernelCopy = false;
            out->kernelCopy = false;
            break;
        }
        const auto step = static_cast<std::uint64_t>(got);
        out->position += step;
        moved += step;
    }
    if (moved <= held) {
        in->start += static_cast<std::size_t>(moved);
    } else {
        in->start = 0;
        in->end = 0;
        in->position = from + moved;
        // The file's position is left behind: the next kernel copy and the buffer's next
        // reads are made at the stream's position.
        in->seekOwed = true;
    }
    return moved;
}

} // namespace

CopyOutcome copyRun(ByteStream* in, ByteStream* out, std::uint64_t count,
                    std::span<const unsigned char>& moved) {
    // The next byte must be read before it is written, as in a byte-wise copy.
    if (!fillStream(in)) {
        return in->error ? CopyOutcome::ReadError : CopyOutcome::Ended;
    }
    if (out->end >= blockLimit(out) && !flushStream(out)) {
        return CopyOutcome::WriteError;
    }
    // The limit again: a flush has just moved the file position.
    std::size_t run = std::min(in->end - in->start, blockLimit(out) - out->end);
    if (run > count) {
        run = static_cast<std::size_t>(count);
    }
    std::memcpy(out->buffer + out->end, in->buffer + in->start, run);
    moved = {in->buffer + in->start, run};
    in->start += run;
    out->end += run;
    return CopyOutcome::Ok;
}

CopyOutcome copyUpTo(ByteStream* in, ByteStream* out, std::uint64_t count, std::uint64_t& copied) {
    copied = 0;
    while (copied < count) {
        const KernelWay way = kernelWayOf(in, out, count - copied);
        if (way != KernelWay::None) {
            // What waits in the write buffer goes first, so that the bytes stay in order.
            if (!flushStream(out)) {
                return CopyOutcome::WriteError;
            }
            copied += way == KernelWay::SpliceFromPipe
                          ? spliceFromPipe(in, out, count - copied)
                          : copyInsideKernel(in, out, count - copied, way);
            if (in->error) {
                return CopyOutcome::ReadError;
            }
            if (in->atEnd) {
                return CopyOutcome::Ended;
            }
            continue;
        }
        std::span<const unsigned char> moved;
        const CopyOutcome outcome = copyRun(in, out, count - copied, moved);
        if (outcome != CopyOutcome::Ok) {
            return outcome;
        }
        copied += moved.size();
    }
    return CopyOutcome::Ok;
}

CopyOutcome copyBytes(ByteStream* in, ByteStream* out, std::uint64_t count) {
    std::uint64_t copied = 0;
    const CopyOutcome outcome = copyUpTo(in, out, count, copied);
    // A file that ends before the bytes its size promised is no file that can be read.
    return outcome == CopyOutcome::Ended ? CopyOutcome::ReadError : outcome;
}
