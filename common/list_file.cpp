#include "list_file.h"

#include "ascii_case.h"
#include "byte_stream.h"
#include "name_encoding.h"
#include "piece_list.h"

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace {

constexpr int endOfText = -1;
constexpr int ctrlZ = 0x1A;

// The file as text: a UTF-8 byte-order mark at its very start is skipped, CR LF reads as
// LF, Ctrl-Z ends it.
struct TextReader {
    ByteStream* stream;
    // Bytes read ahead and handed out first: the start of a mark that was none, or the
    // byte after a CR.
    int ahead[3] = {};
    std::size_t aheadStart = 0;
    std::size_t aheadEnd = 0;
    bool ended = false;

    int nextRaw() {
        if (aheadStart < aheadEnd) {
            return ahead[aheadStart++];
        }
        return readByte(stream);
    }

    void putBack(int byte) {
        if (aheadStart == aheadEnd) {
            aheadStart = aheadEnd = 0;
        }
        ahead[aheadEnd++] = byte;
    }

    void skipByteOrderMark() {
        constexpr int mark[] = {0xEF, 0xBB, 0xBF};
        for (int expected : mark) {
            int byte = readByte(stream);
            putBack(byte);
            if (byte != expected) {
                return;
            }
        }
        aheadStart = aheadEnd = 0;
    }

    int next() {
        if (ended) {
            return endOfText;
        }
        int byte = nextRaw();
        if (byte == '\r') {
            int after = nextRaw();
            if (after == '\n') {
                return '\n';
            }
            putBack(after);
        }
        if (byte == ctrlZ || byte == endOfText) {
            ended = true;
            return endOfText;
        }
        return byte;
    }
};

// Memory for a line, or for the name it stands for, that grows as a line needs; taken
// without exceptions, so that its lack is a status.
struct GrowingBuffer {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;

    bool reserve(std::size_t wanted) {
        if (wanted <= size) {
            return true;
        }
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
};

enum class LineRead { Line, End, OutOfMemory };

// Reads a whole line, however long, up to a line feed (kept) or the end.
LineRead readLine(TextReader& reader, GrowingBuffer& line, std::size_t& length) {
    length = 0;
    for (int byte = reader.next(); byte != endOfText; byte = reader.next()) {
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

// A line of the section as a name: the bytes on POSIX, UTF-8 from the list's encoding
// on Windows (nameOfListLine).
bool appendListName(PieceList& list, std::string_view line, GrowingBuffer& name) {
    std::size_t length = 0;
    return name.reserve(line.size() * listNameRoomPerByte + 1) &&
           nameOfListLine(line, name.bytes.get(), name.size, length) &&
           appendPieceName(list, std::string_view(name.bytes.get(), length));
}

enum class Section { Before, Inside, Ended };

ListReadStatus finish(ByteStream* stream, ListReadStatus status) {
    if (streamFailed(stream)) {
        status = ListReadStatus::ReadError;
    }
    closeStream(stream);
    return status;
}

} // namespace

ListReadStatus readListFile(const char* path, PieceList& list) {
    ByteStream* stream = *path == '\0' ? nullptr : openForReading(path);
    if (stream == nullptr) {
        return ListReadStatus::NotFound;
    }
    // A list of many names is read in large blocks where memory allows; else through the
    // stream's own small buffer. Freed after the stream is closed.
    constexpr std::size_t readBlock = 65536;
    const std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[readBlock]);
    if (block != nullptr) {
        setStreamBuffer(stream, block.get(), readBlock);
    }
    TextReader reader{stream};
    reader.skipByteOrderMark();
    Section section = Section::Before;
    GrowingBuffer line;
    GrowingBuffer name;
    std::size_t length = 0;
    while (section != Section::Ended) {
        const LineRead read = readLine(reader, line, length);
        if (read == LineRead::OutOfMemory) {
            closeStream(stream);
            return ListReadStatus::OutOfMemory;
        }
        if (read == LineRead::End) {
            break;
        }
        // The text ends at a NUL byte; then one final line feed is dropped.
        std::string_view text(line.bytes.get(), length);
        text = text.substr(0, text.find('\0'));
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        }
        if (startsWithIgnoringCase(text, "@split")) {
            section = Section::Inside;
        } else if (startsWithIgnoringCase(text, "@fine")) {
            if (section == Section::Inside) {
                section = Section::Ended;
            }
        } else if (section == Section::Inside && !appendListName(list, text, name)) {
            closeStream(stream);
            return ListReadStatus::OutOfMemory;
        }
    }
    switch (section) {
    case Section::Before:
        return finish(stream, ListReadStatus::NoStartMarker);
    case Section::Inside:
        return finish(stream, ListReadStatus::NoEndMarker);
    case Section::Ended:
        break;
    }
    return finish(stream, ListReadStatus::Ok);
}
