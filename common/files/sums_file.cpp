/*
 * Writes and reads lines that pair a digest with a file name, and checks lines read against a list
 * of pieces. writeSumsLine sends a line straight to the stream; readSumsFile takes them back
 * through nextSumsLine, which splits each one, undoes its escapes and hands over a digest and a
 * name. The two are stored at the same position, names and digests in step, and matchSumsLines
 * then resolves the names and compares them with the pieces in order. nameSeenFrom makes a name
 * relative to a folder. Memory is taken here without exceptions, so its lack comes back as nullptr
 * or a status.
 */
#include "sums_file.h"

#include "file_system.h"
#include "same_file.h"
#include "text_lines.h"

#include <algorithm>
#include <new>

// Nothing is put between the two parts, so the folder has to carry its own separator: "out/" and
// "b" give "out/b". Any path can stand for the first piece, and matchSumsLines passes that of the
// sums file.
std::unique_ptr<char[]> pathBesideFirstPiece(std::string_view firstPiece, std::string_view name) {
    const std::string_view folder = directoryPart(firstPiece);
    std::unique_ptr<char[]> path(new (std::nothrow) char[folder.size() + name.size() + 1]);
    if (path != nullptr) {
        *std::copy(name.begin(), name.end(), std::copy(folder.begin(), folder.end(), path.get())) =
            '\0';
    }
    return path;
}

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// These must be the same three bytes that writeSumsLine escapes: one escaped there but not looked
// for here would leave the line without its leading backslash, and the reader would take the
// escape literally.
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
    // The mark has to come before the digest, since the reader decides from the first byte whether
    // backslashes in the name are escapes. From here on the first failed write keeps `written`
    // false and nothing more is sent.
    bool written = !escaped || writeByte(file, '\\');
    for (unsigned char byte : digest) {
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
    // A bare CR or LF can only come from here, as those of the name were escaped above, so a name
    // cannot break its line in two.
    return written && writeByte(file, '\r') && writeByte(file, '\n');
}

namespace {

// A line of a sums file taken apart: the digest, and the name as it stands in the line,
// escaped when the line began with a backslash.
struct SumsLine {
    Sha256Digest digest{};
    // A view into the text that was parsed, valid only while that line's buffer is left alone.
    std::string_view name;
    bool escaped = false;
};

// Takes the line without its line end. Every part has a fixed place counted from the start, after
// the backslash if there is one, so nothing is searched for and blanks within the name are kept.
bool parseSumsLine(std::string_view text, SumsLine& line) {
    line.escaped = !text.empty() && text.front() == '\\';
    if (line.escaped) {
        text.remove_prefix(1);
    }
    constexpr std::size_t digits = 2 * sha256Size;
    // Ensures that the digits and the two marks after them can be indexed; a line that stops right
    // there has an empty name and is refused at the end.
    if (text.size() < digits + 2) {
        return false;
    }
    for (std::size_t i = 0; i < digits; ++i) {
        const int value = hexValue(static_cast<unsigned char>(text[i]));
        if (value < 0) {
            return false;
        }
        // Two digits fill one byte, the high half first: 'a' sets 0xA0, then '7' makes it 0xA7.
        // The first digit assigns the whole byte, so nothing of an earlier value stays.
        unsigned char& byte = line.digest[i / 2];
        byte = static_cast<unsigned char>(i % 2 == 0 ? value << 4 : byte | value);
    }
    if (text[digits] != ' ' || (text[digits + 1] != ' ' && text[digits + 1] != '*')) {
        return false;
    }
    line.name = text.substr(digits + 2);
    return !line.name.empty();
}

enum class Unescaped { Ok, BadEscape, OutOfMemory };

// The name of a line as the file it names: sha256sum's escapes \\, \n and \r read back.
Unescaped unescapeName(const SumsLine& line, GrowingBuffer& name, std::size_t& length) {
    // Reading escapes back only shortens a name, so the line's own length is room enough. No
    // terminator is written: the name ends at `length`.
    if (!name.reserve(line.name.size() + 1)) {
        return Unescaped::OutOfMemory;
    }
    length = 0;
    for (std::size_t i = 0; i < line.name.size(); ++i) {
        char c = line.name[i];
        if (line.escaped && c == '\\') {
            // A backslash that ends the name gives '\0' here, which is none of the three letters,
            // so it is refused without reading past the end.
            const char letter = ++i < line.name.size() ? line.name[i] : '\0';
            if (letter != '\\' && letter != 'n' && letter != 'r') {
                return Unescaped::BadEscape;
            }
            c = letter == '\\' ? '\\' : letter == 'n' ? '\n' : '\r';
        }
        name.bytes[length++] = c;
    }
    return Unescaped::Ok;
}

// The lines of the file, in order: each one taken apart and its name read back. Once an
// empty line has come, only empty lines may follow.
struct SumsReader {
    TextReader text;
    GrowingBuffer line;
    // Apart from `line`, because the parsed name still points into that buffer while it is being
    // unescaped into this one.
    GrowingBuffer name;
    bool emptySeen = false;
};

enum class NextLine { Line, End, BadLine, OutOfMemory };

// Gives the next digest and name, passing over empty lines. `name` points into the reader's buffer
// and holds only until the next call, so the caller has to store it before asking again.
NextLine nextSumsLine(SumsReader& reader, Sha256Digest& digest, std::string_view& name) {
    for (;;) {
        std::size_t length = 0;
        const LineRead read = readTextLine(reader.text, reader.line, length);
        if (read == LineRead::OutOfMemory) {
            return NextLine::OutOfMemory;
        }
        if (read == LineRead::End) {
            return NextLine::End;
        }
        std::string_view text(reader.line.bytes.get(), length);
        // back() needs at least one byte, which readTextLine ensures whenever it does not report
        // the end. A last line without a line end loses nothing here.
        if (text.back() == '\n') {
            text.remove_suffix(1);
        }
        if (text.empty()) {
            reader.emptySeen = true;
            continue;
        }
        SumsLine parsed;
        // An empty line is only accepted as part of the tail, so text after one makes the file bad
        // even when that text is a proper line.
        if (reader.emptySeen || !parseSumsLine(text, parsed)) {
            return NextLine::BadLine;
        }
        std::size_t nameLength = 0;
        switch (unescapeName(parsed, reader.name, nameLength)) {
        case Unescaped::BadEscape:
            return NextLine::BadLine;
        case Unescaped::OutOfMemory:
            return NextLine::OutOfMemory;
        case Unescaped::Ok:
            break;
        }
        digest = parsed.digest;
        name = std::string_view(reader.name.bytes.get(), nameLength);
        return NextLine::Line;
    }
}

} // namespace

namespace {

// Room for one digest more; false when memory lacks.
bool roomForDigest(SumsLines& lines) {
    // The count before the new name is added, which is the index its digest will get. Capacity
    // goes 64, 128, 256 and so on, and only the digests in use are copied.
    const auto count = static_cast<std::size_t>(pieceCount(lines.names));
    if (count < lines.capacity) {
        return true;
    }
    const std::size_t grown = lines.capacity < 64 ? 64 : 2 * lines.capacity;
    std::unique_ptr<Sha256Digest[]> larger(new (std::nothrow) Sha256Digest[grown]);
    if (larger == nullptr) {
        return false;
    }
    std::copy(lines.digests.get(), lines.digests.get() + count, larger.get());
    lines.digests = std::move(larger);
    lines.capacity = grown;
    return true;
}

} // namespace

SumsRead readSumsFile(const char* path, SumsLines& lines, std::span<unsigned char> buffer) {
    ByteStream* file = openForReading(path);
    if (file == nullptr) {
        return SumsRead::Missing;
    }
    setStreamBuffer(file, buffer.data(), buffer.size());
    SumsReader reader{{file, LoneCr::EndsALine}, {}, {}};
    skipByteOrderMark(reader.text);
    SumsRead result = SumsRead::Ok;
    for (;;) {
        Sha256Digest digest{};
        std::string_view name;
        const NextLine line = nextSumsLine(reader, digest, name);
        if (line == NextLine::End) {
            break;
        }
        if (line != NextLine::Line) {
            result = line == NextLine::BadLine ? SumsRead::BadLine : SumsRead::OutOfMemory;
            break;
        }
        // Room for the digest is made before the name is added, so that no name is ever listed
        // without a place for its digest.
        if (!roomForDigest(lines) || !appendPieceName(lines.names, name)) {
            result = SumsRead::OutOfMemory;
            break;
        }
        // The name is already counted, hence the - 1: the first piece's digest is at index 0.
        lines.digests[static_cast<std::size_t>(pieceCount(lines.names)) - 1] = digest;
    }
    // Asked last, and it overrides the result so far: a read error can look like the end of the
    // file or cut a line short, and must not pass for a complete or a malformed list.
    if (streamFailed(file)) {
        result = SumsRead::Missing;
    }
    closeStream(file);
    return result;
}

namespace {

// The parts of an absolute folder between its '/': the first may be empty (the root of
// POSIX); empty ones after it ("//server", a '/' at the end) are no parts.
struct FolderParts {
    std::unique_ptr<std::string_view[]> part;
    std::size_t count = 0;
};

// "/a/b/" gives "", "a" and "b"; "C:/x" gives "C:" and "x". One part more than there are slashes
// is the most there can be, so the array never overflows.
bool splitFolder(std::string_view folder, FolderParts& parts) {
    const auto most = static_cast<std::size_t>(std::count(folder.begin(), folder.end(), '/')) + 1;
    parts.part.reset(new (std::nothrow) std::string_view[most]);
    if (parts.part == nullptr) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = folder.find('/', start);
        const std::string_view part = folder.substr(start, slash - start);
        if (!part.empty() || parts.count == 0) {
            parts.part[parts.count++] = part;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

} // namespace

// From "/a/b" to the folder "/a/c/d" the parts "" and "a" are common, so one climb and the rest
// give "../c/d/" before the last part.
std::unique_ptr<char[]> nameSeenFrom(std::string_view from, std::string_view folder,
                                     std::string_view last) {
    FolderParts fromParts;
    FolderParts folderParts;
    if (!splitFolder(from, fromParts) || !splitFolder(folder, folderParts)) {
        return nullptr;
    }
    std::size_t common = 0;
    while (common < fromParts.count && common < folderParts.count &&
           sameNameInFolder(fromParts.part[common], folderParts.part[common])) {
        ++common;
    }
    // No part in common (another drive): the absolute path; else up from `from` to the
    // parts in common, then down the folder's others.
    const std::size_t climbs = common == 0 ? 0 : fromParts.count - common;
    // Three bytes for each "../", then the folder and the last part; the 2 covers a '/' that the
    // folder may lack at its end and the terminator.
    const std::size_t room = 3 * climbs + folder.size() + last.size() + 2;
    std::unique_ptr<char[]> name(new (std::nothrow) char[room]);
    if (name == nullptr) {
        return nullptr;
    }
    char* at = name.get();
    auto add = [&at](std::string_view text) { at = std::copy(text.begin(), text.end(), at); };
    if (common == 0) {
        add(folder);
        if (folder.empty() || folder.back() != '/') {
            add("/");
        }
    } else {
        for (std::size_t i = 0; i < climbs; ++i) {
            add("../");
        }
        for (std::size_t i = common; i < folderParts.count; ++i) {
            add(folderParts.part[i]);
            add("/");
        }
    }
    add(last);
    *at = '\0';
    return name;
}

namespace {

// Whether the file at `resolved` is the piece `piece`: the same file, or, where neither
// is there, the same place (the same folder, the same last part).
bool namesPiece(const char* resolved, const char* piece, bool& outOfMemory) {
    FileIdentity line;
    FileIdentity given;
    const bool lineKnown = queryFileIdentity(resolved, line);
    if (queryFileIdentity(piece, given)) {
        return lineKnown && sameFile(line, given);
    }
    if (lineKnown) {
        return false;
    }
    return standAtOnePlace(resolved, piece, outOfMemory);
}

} // namespace

SumsMatch matchSumsLines(const char* sumsPath, const SumsLines& lines, const PieceList& pieces,
                         std::int64_t count, std::int64_t& first) {
    const std::string_view folder = directoryPart(sumsPath);
    const std::int64_t names = pieceCount(lines.names);
    // `first` is set before each check, so that any early return leaves it at the line concerned.
    for (std::int64_t i = 1; i <= count; ++i) {
        first = i;
        if (i > names) {
            return SumsMatch::OtherPieces;
        }
        const std::string_view name = pieceNameAt(lines.names, i);
        // From the sums file's folder; where that denotes nothing, as given.
        std::unique_ptr<char[]> resolved =
            isAbsoluteName(name) ? nullptr : pathBesideFirstPiece(sumsPath, name);
        if (!isAbsoluteName(name) && resolved == nullptr) {
            return SumsMatch::OutOfMemory;
        }
        // `resolved` is null here only for an absolute name, which is used as it stands.
        const char* path = resolved != nullptr ? resolved.get() : pieceNameAt(lines.names, i);
        // With an empty folder the joined path is the name itself, so a second look would find
        // nothing new.
        if (resolved != nullptr && !folder.empty() && !pathExists(path) &&
            pathExists(pieceNameAt(lines.names, i))) {
            path = pieceNameAt(lines.names, i);
        }
        bool outOfMemory = false;
        if (!namesPiece(path, pieceNameAt(pieces, i), outOfMemory)) {
            return outOfMemory ? SumsMatch::OutOfMemory : SumsMatch::OtherPieces;
        }
    }
    first = count + 1;
    // The extra line only has to be there; its name is not compared. For 3 pieces, 4 lines match,
    // while 3 or 5 are refused with `first` at 4.
    return names == count + 1 ? SumsMatch::Match : SumsMatch::OtherPieces;
}
