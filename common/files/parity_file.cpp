/*
 * Writes a parity piece and reads one back. When writing, the header start makes the hash, each
 * entry feeds both file and hash, and the trailer finishes that hash, so the calls must come in
 * that order. The parity bytes are made by xorBand, one band per call, between startParityInputs
 * and stopParityInputs. When reading, readParityFile checks the header and fills a ParitySet,
 * whose lengths and digest checkParityBytes and parityListsLines then rely on.
 */
#include "parity_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr char headerMagic[] = "SPLITPAR";
constexpr char trailerMagic[] = "SPLITEND";
constexpr std::uint32_t formatVersion = 1;
// Both marks are eight letters long; the NUL that ends each array is left out of the file.
constexpr std::size_t magicSize = 8;

// A set of at most this many files is held open across the bands.
constexpr std::size_t filesKeptOpen = 256;

// Bounds the single name buffer in readEntries, whatever the header's length claims.
constexpr std::uint64_t longestName = 65536;

// Lowest byte first, whatever the machine's own order: 258 in 4 bytes becomes 2, 1, 0, 0. Bits
// beyond `bytes` bytes are dropped.
void putNumber(unsigned char* at, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// Starts from the highest byte and shifts it up: 2, 1, 0, 0 gives 0, 0, 1, then 256 + 2 = 258.
std::uint64_t getNumber(const unsigned char* at, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes; i > 0; --i) {
        value = (value << 8) | at[i - 1];
    }
    return value;
}

// Hash and file get the same bytes in the same order, which takeHeader repeats on reading; a
// header byte written any other way would make the digests differ.
bool putHeader(ParityHeaderWriter& writer, std::span<const unsigned char> bytes) {
    addToSha256(writer.hash.get(), bytes);
    return writeBytes(writer.file, bytes);
}

// XORs `from` into `into`, eight words at a time where it can: the parity's own cost
// is this loop, which must keep up with reads from the system's cache.
void xorInto(std::span<unsigned char> into, std::span<const unsigned char> from) {
    constexpr std::size_t words = 8;
    constexpr std::size_t stride = words * sizeof(std::uint64_t);
    std::size_t i = 0;
    // Whole strides of 64 bytes first, then the rest byte by byte: of 150 bytes, two strides take
    // 128 and the tail loop 22. `into` must be at least as long as `from`.
    for (; i + stride <= from.size(); i += stride) {
        std::uint64_t a[words];
        std::uint64_t b[words];
        // Copied rather than read through a cast pointer, since a span of bytes need not be
        // aligned for 64-bit words.
        std::memcpy(a, into.data() + i, stride);
        std::memcpy(b, from.data() + i, stride);
        for (std::size_t w = 0; w < words; ++w) {
            a[w] ^= b[w];
        }
        std::memcpy(into.data() + i, a, stride);
    }
    for (; i < from.size(); ++i) {
        into[i] ^= from[i];
    }
}

// Reads exactly `into.size()` bytes from offset `from` of the file at `path`, which is
// opened into `stream` when not open; false when it cannot be opened or read whole.
bool readExactly(ByteStream*& stream, const char* path, std::span<unsigned char> into,
                 std::uint64_t from) {
    if (stream == nullptr) {
        stream = openForReading(path);
        if (stream == nullptr) {
            return false;
        }
    }
    // A short read counts as a failure. The stream stays in the caller's slot even then, so
    // stopParityInputs still finds it to close.
    return readStreamAt(stream, into, from) == static_cast<long long>(into.size());
}

} // namespace

bool writeParityHeaderStart(ParityHeaderWriter& writer, std::uint32_t pieces,
                            std::uint64_t headerLength, std::uint64_t parityLength) {
    writer.hash.reset(startSha256());
    if (writer.hash == nullptr) {
        return false;
    }
    unsigned char fixed[parityFixedHeader];
    std::memcpy(fixed, headerMagic, magicSize);
    putNumber(fixed + 8, formatVersion, 4);
    putNumber(fixed + 12, pieces, 4);
    // Both lengths go out before any entry does, so the caller must know them beforehand;
    // parityHeaderLength gives the first. readEntries refuses a header whose entries do not fill
    // it exactly.
    putNumber(fixed + 16, headerLength, 8);
    putNumber(fixed + 24, parityLength, 8);
    return putHeader(writer, fixed);
}

bool writeParityEntry(ParityHeaderWriter& writer, std::uint64_t size, const Sha256Digest& digest,
                      std::string_view name) {
    unsigned char entry[parityEntrySize];
    putNumber(entry, size, 8);
    std::copy(digest.begin(), digest.end(), entry + 8);
    // The length stands at offset 40, after the size and the digest, and the name follows without
    // a NUL.
    putNumber(entry + 8 + sha256Size, name.size(), 4);
    return putHeader(writer, entry) &&
           putHeader(writer, {reinterpret_cast<const unsigned char*>(name.data()), name.size()});
}

bool writeParityBytes(ByteStream* file, std::span<const unsigned char> bytes) {
    return writeBytes(file, bytes);
}

bool writeParityTrailer(ParityHeaderWriter& writer, const Sha256Digest& parityDigest) {
    Sha256Digest headerDigest{};
    if (!finishSha256(writer.hash.get(), headerDigest)) {
        return false;
    }
    // Bytes 0 to 31 hold the header's digest, 32 to 63 the parity's, 64 to 71 the end mark.
    unsigned char trailer[parityTrailerSize];
    std::copy(headerDigest.begin(), headerDigest.end(), trailer);
    std::copy(parityDigest.begin(), parityDigest.end(), trailer + sha256Size);
    std::memcpy(trailer + 2 * sha256Size, trailerMagic, magicSize);
    return writeBytes(writer.file, trailer);
}

bool startParityInputs(ParityInputs& inputs, std::span<const ParitySource> sources,
                       std::size_t scratch) {
    // Only a view is kept: the array of sources and the paths in it must outlive `inputs`.
    inputs.sources = sources;
    // The empty parentheses set every slot to null, which readExactly takes as not yet open.
    inputs.open.reset(new (std::nothrow) ByteStream*[sources.size()]());
    auto* bytes = new (std::nothrow) unsigned char[scratch];
    inputs.scratch =
        bytes != nullptr ? std::span<unsigned char>(bytes, scratch) : std::span<unsigned char>();
    // Either allocation may have succeeded alone, so the cleanup has to cope with one missing.
    if (inputs.open == nullptr || bytes == nullptr) {
        stopParityInputs(inputs);
        return false;
    }
    return true;
}

void stopParityInputs(ParityInputs& inputs) {
    if (inputs.open != nullptr) {
        for (std::size_t i = 0; i < inputs.sources.size(); ++i) {
            if (inputs.open[i] != nullptr) {
                closeStream(inputs.open[i]);
            }
        }
        inputs.open.reset();
    }
    // The span owns its array in fact, though its type does not say so; this is where it is freed.
    // A second call finds everything null and does nothing.
    delete[] inputs.scratch.data();
    inputs.scratch = {};
}

// When it returns early, the band holds only part of the XOR and must not be used.
std::size_t xorBand(ParityInputs& inputs, std::uint64_t offset, std::span<unsigned char> band) {
    const bool keepOpen = inputs.sources.size() <= filesKeptOpen;
    bool first = true;
    for (std::size_t i = 0; i < inputs.sources.size(); ++i) {
        const ParitySource& source = inputs.sources[i];
        // A source that ends at or before `offset` adds only zeros, which change nothing. Skipping
        // it also keeps the unsigned subtraction below from wrapping.
        if (source.size <= offset) {
            continue;
        }
        // For a source of 130 bytes and a band of 100 at offset 100, this is 30; the other 70
        // count as zeros.
        const std::uint64_t left = std::min<std::uint64_t>(source.size - offset, band.size());
        // The first file's bytes are read into the band itself, zeros after them.
        if (first) {
            first = false;
            const auto part = static_cast<std::size_t>(left);
            if (!readExactly(inputs.open[i], source.path, band.first(part), source.base + offset)) {
                return i;
            }
            std::fill(band.begin() + static_cast<std::ptrdiff_t>(part), band.end(),
                      static_cast<unsigned char>(0));
            // The slot is set to null after closing, so that the next band opens the file again
            // and stopParityInputs does not close it twice.
            if (!keepOpen) {
                closeStream(inputs.open[i]);
                inputs.open[i] = nullptr;
            }
            continue;
        }
        // With 100 bytes left and a scratch buffer of 40, the parts are 40, 40 and 20. An empty
        // scratch buffer would never advance `done`.
        for (std::uint64_t done = 0; done < left;) {
            const std::size_t part = static_cast<std::size_t>(
                std::min<std::uint64_t>(left - done, inputs.scratch.size()));
            const std::span<unsigned char> into = inputs.scratch.first(part);
            if (!readExactly(inputs.open[i], source.path, into, source.base + offset + done)) {
                return i;
            }
            xorInto(band.subspan(static_cast<std::size_t>(done), part), into);
            done += part;
        }
        if (!keepOpen) {
            closeStream(inputs.open[i]);
            inputs.open[i] = nullptr;
        }
    }
    // No source reaches this offset, so nothing has been written over the band's old contents.
    if (first) {
        std::fill(band.begin(), band.end(), static_cast<unsigned char>(0));
    }
    return inputs.sources.size();
}

namespace {

// The header read from the file: its fixed part checked, then every entry parsed.
struct HeaderReader {
    ByteStream* file = nullptr;
    OwnedSha256 hash;
    std::uint64_t left = 0; // header bytes not yet read
};

// The count is compared before anything is read, so a length taken from an entry cannot carry the
// reading past the header into the parity bytes.
bool takeHeader(HeaderReader& reader, unsigned char* into, std::uint64_t count) {
    if (count > reader.left) {
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const int byte = readByte(reader.file);
        if (byte < 0) {
            return false;
        }
        into[i] = static_cast<unsigned char>(byte);
    }
    addToSha256(reader.hash.get(), {into, static_cast<std::size_t>(count)});
    reader.left -= count;
    return true;
}

ParityRead readEntries(HeaderReader& reader, ParitySet& set) {
    // One more than the pieces, for the source.
    const std::size_t entries = static_cast<std::size_t>(set.pieces) + 1;
    set.sizes.reset(new (std::nothrow) std::uint64_t[entries]);
    set.lines.digests.reset(new (std::nothrow) Sha256Digest[entries]);
    set.lines.capacity = entries;
    // The longest name read: far past any name a system takes.
    const std::uint64_t longest = std::min<std::uint64_t>(reader.left, longestName);
    std::unique_ptr<char[]> name(new (std::nothrow) char[static_cast<std::size_t>(longest)]);
    if (set.sizes == nullptr || set.lines.digests == nullptr || name == nullptr) {
        return ParityRead::OutOfMemory;
    }
    // The source comes first in the file, last in the lines, as in a sums file.
    std::uint64_t sourceSize = 0;
    Sha256Digest sourceDigest{};
    std::unique_ptr<char[]> sourceName;
    std::size_t sourceLength = 0;
    for (std::size_t e = 0; e < entries; ++e) {
        unsigned char entry[parityEntrySize];
        if (!takeHeader(reader, entry, parityEntrySize)) {
            return ParityRead::Damaged;
        }
        const std::uint64_t length = getNumber(entry + 8 + sha256Size, 4);
        auto* bytes = reinterpret_cast<unsigned char*>(name.get());
        // A NUL inside a name would cut it short in the list, whose names are compared as C
        // strings, so it is refused along with an empty or overlong one.
        if (length == 0 || length > longest || !takeHeader(reader, bytes, length) ||
            std::memchr(name.get(), '\0', static_cast<std::size_t>(length)) != nullptr) {
            return ParityRead::Damaged;
        }
        Sha256Digest digest{};
        std::copy(entry + 8, entry + 8 + sha256Size, digest.begin());
        const std::string_view text(name.get(), static_cast<std::size_t>(length));
        if (e == 0) {
            sourceSize = getNumber(entry, 8);
            sourceDigest = digest;
            // Needs its own copy, because the next entry overwrites the shared name buffer.
            sourceName.reset(new (std::nothrow) char[text.size()]);
            if (sourceName == nullptr) {
                return ParityRead::OutOfMemory;
            }
            std::copy(text.begin(), text.end(), sourceName.get());
            sourceLength = text.size();
            continue;
        }
        if (!appendPieceName(set.lines.names, text)) {
            return ParityRead::OutOfMemory;
        }
        // The source took entry 0, so pieces move down by one: with 3 pieces, entries 1 to 3 go to
        // places 0 to 2, and the source to place 3.
        set.sizes[e - 1] = getNumber(entry, 8);
        set.lines.digests[e - 1] = digest;
    }
    if (!appendPieceName(set.lines.names, {sourceName.get(), sourceLength})) {
        return ParityRead::OutOfMemory;
    }
    set.sizes[entries - 1] = sourceSize;
    set.lines.digests[entries - 1] = sourceDigest;
    // Bytes left over mean that the header length and the entries disagree.
    return reader.left == 0 ? ParityRead::Ok : ParityRead::Damaged;
}

} // namespace

// `set` is filled along the way, so after any result but Ok it may hold unchecked or partial
// values.
ParityRead readParityFile(const char* path, ParitySet& set, std::span<unsigned char> buffer) {
    ByteStream* file = openForReading(path);
    if (file == nullptr) {
        return ParityRead::Missing;
    }
    const OpenedFile& opened = openedFileOf(file);
    if (opened.stream || !opened.sizeKnown) {
        closeStream(file);
        return opened.stream ? ParityRead::Missing : ParityRead::Damaged;
    }
    set.fileSize = opened.size;
    HeaderReader reader;
    reader.file = file;
    reader.hash.reset(startSha256());
    if (reader.hash == nullptr) {
        closeStream(file);
        return ParityRead::OutOfMemory;
    }
    // Handed over before the first read, since takeHeader goes byte by byte.
    setStreamBuffer(file, buffer.data(), buffer.size());
    ParityRead result = ParityRead::Damaged;
    unsigned char fixed[parityFixedHeader];
    reader.left = parityFixedHeader;
    if (opened.size >= parityFixedHeader + parityTrailerSize &&
        takeHeader(reader, fixed, parityFixedHeader) &&
        std::memcmp(fixed, headerMagic, magicSize) == 0 &&
        getNumber(fixed + 8, 4) == formatVersion) {
        set.pieces = static_cast<std::int64_t>(getNumber(fixed + 12, 4));
        set.headerLength = getNumber(fixed + 16, 8);
        set.parityLength = getNumber(fixed + 24, 8);
        // The size test above keeps this from wrapping. In a file of 1000 bytes the room is 928,
        // so a header of 200 needs a parity of 728. An entry takes at least 45 bytes with its
        // name, and (200 - 32) / 45 gives 3: the source and 2 pieces pass, 3 pieces do not. The
        // piece count is thus bounded by the file's size before readEntries allocates by it.
        const std::uint64_t room = opened.size - parityTrailerSize;
        // Every size checked before it is trusted, so that none can overflow.
        if (set.pieces >= 2 && set.headerLength >= parityFixedHeader && set.headerLength <= room &&
            set.parityLength == room - set.headerLength &&
            (set.headerLength - parityFixedHeader) / (parityEntrySize + 1) >=
                static_cast<std::uint64_t>(set.pieces) + 1) {
            reader.left = set.headerLength - parityFixedHeader;
            result = readEntries(reader, set);
        }
    }
    // The trailer last: a positional read may move the file's position (Windows).
    unsigned char trailer[parityTrailerSize];
    Sha256Digest headerDigest{};
    if (result == ParityRead::Ok &&
        (readStreamAt(file, trailer, opened.size - parityTrailerSize) !=
             static_cast<long long>(parityTrailerSize) ||
         std::memcmp(trailer + 2 * sha256Size, trailerMagic, magicSize) != 0 ||
         !finishSha256(reader.hash.get(), headerDigest) ||
         !std::equal(headerDigest.begin(), headerDigest.end(), trailer))) {
        result = ParityRead::Damaged;
    }
    if (result == ParityRead::Ok) {
        std::copy(trailer + sha256Size, trailer + 2 * sha256Size, set.parityDigest.begin());
    }
    closeStream(file);
    return result;
}

// Takes the lengths and digest from `set` as they are, so readParityFile must have returned Ok for
// it.
ParityBytes checkParityBytes(const char* path, const ParitySet& set,
                             std::span<unsigned char> buffer) {
    ByteStream* file = openForReading(path);
    const OwnedSha256 hash(startSha256());
    if (file == nullptr || hash == nullptr) {
        if (file != nullptr) {
            closeStream(file);
        }
        return file == nullptr ? ParityBytes::Damaged : ParityBytes::HashFailed;
    }
    bool whole = true;
    // `buffer` must not be empty, or `done` would stand still.
    for (std::uint64_t done = 0; whole && done < set.parityLength;) {
        const std::size_t part = static_cast<std::size_t>(
            std::min<std::uint64_t>(set.parityLength - done, buffer.size()));
        whole = readStreamAt(file, buffer.first(part), set.headerLength + done) ==
                static_cast<long long>(part);
        if (whole) {
            addToSha256(hash.get(), buffer.first(part));
        }
        done += part;
    }
    closeStream(file);
    Sha256Digest digest{};
    if (!whole) {
        return ParityBytes::Damaged;
    }
    if (!finishSha256(hash.get(), digest)) {
        return ParityBytes::HashFailed;
    }
    return digest == set.parityDigest ? ParityBytes::Intact : ParityBytes::Damaged;
}

bool parityListsLines(const ParitySet& set, const SumsLines& lines) {
    const std::int64_t count = pieceCount(lines.names);
    // Both lists end with the source, hence one more than the pieces. Equal counts also matter
    // below, as pieceNameAt would repeat the last name past the end.
    if (count != set.pieces + 1) {
        return false;
    }
    for (std::int64_t n = 1; n <= count; ++n) {
        const auto at = static_cast<std::size_t>(n - 1);
        if (std::strcmp(pieceNameAt(set.lines.names, n), pieceNameAt(lines.names, n)) != 0 ||
            set.lines.digests[at] != lines.digests[at]) {
            return false;
        }
    }
    return true;
}
