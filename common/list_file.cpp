#include "list_file.h"

#include "ascii_case.h"
#include "byte_stream.h"
#include "name_encoding.h"
#include "piece_list.h"

#include <cstring>
#include <string_view>

namespace {

// A line is read in parts of at most this many bytes, as into a buffer of 128.
constexpr std::size_t linePartLimit = 127;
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

// A part of a line, as read into a buffer of 128 bytes: no allocation, so that only
// storing a name can run out of memory.
struct LinePart {
    char bytes[linePartLimit];
    std::size_t length = 0;
};

// Reads up to a line feed (kept), 127 bytes or the end; false when nothing was read.
bool readLinePart(TextReader& reader, LinePart& part) {
    part.length = 0;
    while (part.length < linePartLimit) {
        int byte = reader.next();
        if (byte == endOfText) {
            break;
        }
        part.bytes[part.length++] = static_cast<char>(byte);
        if (byte == '\n') {
            break;
        }
    }
    return part.length > 0;
}

// A line of the section as a name: the bytes on POSIX, UTF-8 from the list's encoding
// on Windows (nameOfListLine).
bool appendListName(PieceList& list, std::string_view line) {
    char name[linePartLimit * listNameRoomPerByte];
    return appendPieceName(list, std::string_view(name, nameOfListLine(line, name, sizeof name)));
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
    TextReader reader{stream};
    reader.skipByteOrderMark();
    Section section = Section::Before;
    LinePart part;
    while (section != Section::Ended && readLinePart(reader, part)) {
        // The text ends at a NUL byte; then one final line feed is dropped.
        std::string_view text(part.bytes, part.length);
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
        } else if (section == Section::Inside && !appendListName(list, text)) {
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
