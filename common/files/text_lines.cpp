/*
 * Turns a stream into lines in layers: nextRaw hands out bytes put back before those of the
 * stream, nextByte settles line ends and the end of the text, and readTextLine gathers a line. The
 * state between calls is in the TextReader, so one reader must serve a stream throughout.
 */
#include "text_lines.h"

#include <cstring>
#include <new>

namespace {

constexpr int endOfText = -1;
constexpr int ctrlZ = 0x1A;

int nextRaw(TextReader& reader) {
    if (reader.aheadStart < reader.aheadEnd) {
        return reader.ahead[reader.aheadStart++];
    }
    return readByte(reader.stream);
}

// Starting over at index 0 once all is handed out keeps the three places enough: a CR's follower
// is put back only when none is waiting.
void putBack(TextReader& reader, int byte) {
    if (reader.aheadStart == reader.aheadEnd) {
        reader.aheadStart = reader.aheadEnd = 0;
    }
    reader.ahead[reader.aheadEnd++] = byte;
}

int nextByte(TextReader& reader) {
    if (reader.ended) {
        return endOfText;
    }
    int byte = nextRaw(reader);
    if (byte == '\r') {
        const int after = nextRaw(reader);
        if (after == '\n') {
            return '\n';
        }
        putBack(reader, after);
        if (reader.loneCr == LoneCr::EndsALine) {
            return '\n';
        }
    }
    if (byte == ctrlZ || byte == endOfText) {
        // Remembered, so that bytes after a Ctrl-Z are never read as text by later calls.
        reader.ended = true;
        return endOfText;
    }
    return byte;
}

} // namespace

bool GrowingBuffer::reserve(std::size_t wanted) {
    if (wanted <= size) {
        return true;
    }
    // Doubling from 128 keeps copies few: a request for 300 bytes gives 512.
    std::size_t grown = size < 128 ? 128 : size;
    while (grown < wanted) {
        grown *= 2;
    }
    std::unique_ptr<char[]> larger(new (std::nothrow) char[grown]);
    if (larger == nullptr) {
        return false;
    }
    if (size > 0) {
        std::memcpy(larger.get(), bytes.get(), size);
    }
    bytes = std::move(larger);
    size = grown;
    return true;
}

void skipByteOrderMark(TextReader& reader) {
    constexpr int mark[] = {0xEF, 0xBB, 0xBF};
    for (int expected : mark) {
        // Read directly, not through nextRaw, which would hand back the bytes just put back. On a
        // mismatch they all stay queued as text.
        const int byte = readByte(reader.stream);
        putBack(reader, byte);
        if (byte != expected) {
            return;
        }
    }
    reader.aheadStart = reader.aheadEnd = 0;
}

LineRead readTextLine(TextReader& reader, GrowingBuffer& line, std::size_t& length) {
    length = 0;
    for (int byte = nextByte(reader); byte != endOfText; byte = nextByte(reader)) {
        if (!line.reserve(length + 1)) {
            return LineRead::OutOfMemory;
        }
        line.bytes[length++] = static_cast<char>(byte);
        if (byte == '\n') {
            break;
        }
    }
    return length > 0 ? LineRead::Line : LineRead::End;
}
