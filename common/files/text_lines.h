// Text files read a line at a time, however long: a UTF-8 byte-order mark at the very
// start is skipped, CR LF reads as LF, and a Ctrl-Z byte ends the text, as editors and
// other tools leave them.
#pragma once

#include "byte_stream.h"

#include <cstddef>
#include <memory>

// Memory for a line, or for the name it stands for, that grows as a line needs; taken
// without exceptions, so that its lack is a status.
struct GrowingBuffer {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;

    // Room for `wanted` bytes, what it holds kept; false when memory lacks.
    bool reserve(std::size_t wanted);
};

// How a CR that no LF follows is read: as a byte of the line (list files, which hold
// such names), or as a line end of its own (files of other tools that end lines so).
enum class LoneCr { IsAByte, EndsALine };

struct TextReader {
    ByteStream* stream;
    LoneCr loneCr = LoneCr::IsAByte;
    // Bytes read ahead and handed out first: the start of a mark that was none, or the
    // byte after a CR.
    int ahead[3] = {};
    std::size_t aheadStart = 0;
    std::size_t aheadEnd = 0;
    bool ended = false;
};

// Called once, before the first line.
void skipByteOrderMark(TextReader& reader);

enum class LineRead { Line, End, OutOfMemory };

// Reads a whole line into `line`, up to a line feed (kept, one byte, whatever the line
// end was) or the end of the text; End when no byte was left.
LineRead readTextLine(TextReader& reader, GrowingBuffer& line, std::size_t& length);
