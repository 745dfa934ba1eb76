/*
 * Builds the path of a sums file, writes its lines and reads them back, in the form sha256sum
 * uses: hex digest, two separator bytes, name. Reading descends from readSumsFile through readLine
 * and nameByte to LineReader, which holds one byte of lookahead. Names are compared as their bytes
 * arrive and are never stored. A file matches when its lines name the pieces in order and exactly
 * one more line follows, whose name may be anything.
 */
#include "sums_file.h"

#include "file_system.h"

#include <cstring>
#include <new>

// Null stands both for a first piece without a folder part and for lack of memory. No separator is
// put between the two parts, so the folder part must end with its own.
std::unique_ptr<char[]> pathBesideFirstPiece(std::string_view firstPiece, std::string_view name) {
    const std::string_view folder = directoryPart(firstPiece);
    if (folder.empty()) {
        return nullptr;
    }
    std::unique_ptr<char[]> path(new (std::nothrow) char[folder.size() + name.size() + 1]);
    if (path != nullptr) {
        std::memcpy(path.get(), folder.data(), folder.size());
        std::memcpy(path.get() + folder.size(), name.data(), name.size());
        path[folder.size() + name.size()] = '\0';
    }
    return path;
}

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

bool needsEscape(std::string_view name) {
    return name.find_first_of("\\\n\r") != std::string_view::npos;
}

// The value of a hex digit, either case; -1 for any other byte.
int hexValue(int byte) {
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    return -1;
}

} // namespace

bool writeSumsLine(ByteStream* file, const Sha256Digest& digest, std::string_view name) {
    const bool escaped = needsEscape(name);
    // A leading backslash tells the reader that the name holds escapes. From here on `written`
    // carries the first failure forward, and nothing more is written after it.
    bool written = !escaped || writeByte(file, '\\');
    for (unsigned char byte : digest) {
        // High half first: 0xA3 becomes "a3".
        written = written && writeByte(file, hexDigits[byte >> 4]) &&
                  writeByte(file, hexDigits[byte & 0xF]);
    }
    written = written && writeByte(file, ' ') && writeByte(file, ' ');
    for (char c : name) {
        if (!written) {
            break;
        }
        if (c == '\\' || c == '\n' || c == '\r') {
            const char letter = c == '\\' ? '\\' : c == '\n' ? 'n' : 'r';
            written = writeByte(file, '\\') && writeByte(file, letter);
        } else {
            written = writeByte(file, static_cast<unsigned char>(c));
        }
    }
    return written && writeByte(file, '\r') && writeByte(file, '\n');
}

namespace {

// One line of a sums file, read byte by byte: its digest, and whether its name is the
// one expected (none expected: any name will do).
enum class LineRead { Line, BadLine, End };

struct LineReader {
    ByteStream* file;
    int pending = -1; // a byte read ahead

    int next() {
        // The slot is emptied as its byte is handed out, which leaves it free for the next byte
        // read ahead.
        if (pending >= 0) {
            const int byte = pending;
            pending = -1;
            return byte;
        }
        return readByte(file);
    }
};

// The next byte of the name, unescaped; -2 at the end of the line (LF, CR LF, or the end
// of the file), -3 for an escape that sha256sum does not write.
int nameByte(LineReader& reader, bool escaped) {
    int byte = reader.next();
    if (byte < 0 || byte == '\n') {
        return -2;
    }
    // A carriage return ends the line only before a line feed or the end of the file. Otherwise it
    // belongs to the name, and the byte after it is put back for the next call.
    if (byte == '\r') {
        const int after = reader.next();
        if (after < 0 || after == '\n') {
            return -2;
        }
        reader.pending = after;
        return byte;
    }
    if (!escaped || byte != '\\') {
        return byte;
    }
    switch (reader.next()) {
    case '\\':
        return '\\';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    default:
        return -3;
    }
}

LineRead readLine(LineReader& reader, Sha256Digest& digest, const char* expected,
                  bool& nameMatches) {
    int byte = reader.next();
    if (byte < 0) {
        return LineRead::End;
    }
    const bool escaped = byte == '\\';
    if (escaped) {
        byte = reader.next();
    }
    for (std::size_t i = 0; i < 2 * digest.size(); ++i) {
        const int value = hexValue(byte);
        if (value < 0) {
            return LineRead::BadLine;
        }
        // The even digit sets the whole byte, the odd one fills its low half: "3f" gives 0x30,
        // then 0x3f.
        digest[i / 2] = static_cast<unsigned char>(i % 2 == 0 ? value << 4 : digest[i / 2] | value);
        byte = reader.next();
    }
    // The loop has already read one byte past the digest, so `byte` is the first separator and
    // this is the second: a space or an asterisk.
    const int mode = reader.next();
    if (byte != ' ' || (mode != ' ' && mode != '*')) {
        return LineRead::BadLine;
    }
    nameMatches = true;
    std::size_t length = 0;
    for (;;) {
        const int c = nameByte(reader, escaped);
        if (c == -3) {
            return LineRead::BadLine;
        }
        if (c == -2) {
            break;
        }
        // The terminator is tested first, so the expected name is never read past its end. After a
        // mismatch the comparison stops, but the name is still consumed so that the reader reaches
        // the next line.
        if (expected != nullptr &&
            (expected[length] == '\0' || static_cast<unsigned char>(expected[length]) != c)) {
            nameMatches = false;
            expected = nullptr;
        }
        ++length;
    }
    if (length == 0) {
        return LineRead::BadLine;
    }
    // Catches a name that is only the beginning of the expected one, such as "a.1" where "a.10" is
    // due.
    if (expected != nullptr && expected[length] != '\0') {
        nameMatches = false;
    }
    return LineRead::Line;
}

} // namespace

// `digests` needs room for `count` entries; they can be partly filled when the result is not Ok.
SumsRead readSumsFile(const char* path, const PieceList& pieces, std::int64_t count,
                      std::span<Sha256Digest> digests, std::span<unsigned char> buffer) {
    ByteStream* file = openForReading(path);
    if (file == nullptr) {
        return SumsRead::Missing;
    }
    setStreamBuffer(file, buffer.data(), buffer.size());
    LineReader reader{file};
    SumsRead result = SumsRead::Ok;
    std::int64_t lines = 0;
    for (;;) {
        Sha256Digest digest{};
        bool nameMatches = false;
        const char* expected = lines < count ? pieceNameAt(pieces, lines + 1) : nullptr;
        const LineRead line = readLine(reader, digest, expected, nameMatches);
        if (line == LineRead::End) {
            break;
        }
        if (line == LineRead::BadLine) {
            result = SumsRead::BadLine;
            break;
        }
        if (lines < count) {
            digests[static_cast<std::size_t>(lines)] = digest;
            if (!nameMatches) {
                // Reading goes on after a wrong name, so a malformed line further down still turns
                // the result into BadLine.
                result = SumsRead::OtherPieces;
            }
        }
        ++lines;
    }
    // This comes before the other results because a read error can look like an early end or a cut
    // line. For 3 pieces, 4 lines are needed; 3 or 5 give OtherPieces.
    if (streamFailed(file)) {
        result = SumsRead::Missing;
    } else if (result == SumsRead::Ok && lines != count + 1) {
        result = SumsRead::OtherPieces;
    }
    closeStream(file);
    return result;
}
