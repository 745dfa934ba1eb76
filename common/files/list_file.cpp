#include "list_file.h"

#include "ascii_case.h"
#include "byte_stream.h"
#include "name_encoding.h"
#include "piece_list.h"
#include "text_lines.h"

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace {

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
    skipByteOrderMark(reader);
    Section section = Section::Before;
    GrowingBuffer line;
    GrowingBuffer name;
    std::size_t length = 0;
    while (section != Section::Ended) {
        const LineRead read = readTextLine(reader, line, length);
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
