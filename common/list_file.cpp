#include "list_file.h"

#include "byte_stream.h"
#include "piece_list.h"

#include <cstring>

namespace {

// A line is read in parts of at most this many bytes, as into a buffer of 128.
constexpr std::size_t linePartLimit = 127;
constexpr int endOfText = -1;
constexpr int ctrlZ = 0x1A;

// The file as text: CR LF reads as LF, Ctrl-Z ends it.
struct TextReader {
    ByteStream* stream;
    int pending = endOfText - 1; // a byte read ahead after a CR; below endOfText: none
    bool ended = false;

    int nextRaw() {
        if (pending >= endOfText) {
            int byte = pending;
            pending = endOfText - 1;
            return byte;
        }
        return readByte(stream);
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
            pending = after;
        }
        if (byte == ctrlZ || byte == endOfText) {
            ended = true;
            return endOfText;
        }
        return byte;
    }
};

// Reads up to a line feed (kept), 127 bytes or the end; false when nothing was read.
bool readLinePart(TextReader& reader, std::string& part) {
    part.clear();
    while (part.size() < linePartLimit) {
        int byte = reader.next();
        if (byte == endOfText) {
            break;
        }
        part += static_cast<char>(byte);
        if (byte == '\n') {
            break;
        }
    }
    return !part.empty();
}

bool startsWithIgnoringCase(const std::string& text, const char* prefix) {
    std::size_t length = std::strlen(prefix);
    if (text.size() < length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(text[i]) != lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

enum class Section { Before, Inside, Ended };

ListReadStatus finish(ByteStream* stream, ListReadStatus status) {
    if (stream->error) {
        status = ListReadStatus::ReadError;
    }
    closeStream(stream);
    return status;
}

} // namespace

ListReadStatus readListFile(const std::string& path) {
    ByteStream* stream = path.empty() ? nullptr : openForReading(path.c_str());
    if (stream == nullptr) {
        return ListReadStatus::NotFound;
    }
    TextReader reader{stream};
    Section section = Section::Before;
    std::string part;
    while (section != Section::Ended && readLinePart(reader, part)) {
        // The text ends at a NUL byte; then one final line feed is dropped.
        part.resize(std::strlen(part.c_str()));
        if (!part.empty() && part.back() == '\n') {
            part.pop_back();
        }
        if (startsWithIgnoringCase(part, "@split")) {
            section = Section::Inside;
        } else if (startsWithIgnoringCase(part, "@fine")) {
            if (section == Section::Inside) {
                section = Section::Ended;
            }
        } else if (section == Section::Inside && !appendPieceName(part)) {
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
