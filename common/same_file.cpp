#include "same_file.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <new>
#include <string_view>

namespace {

// An open-addressing table of piece positions, at most half full, so that a probe ends
// after a slot or two on average; 0 marks a free slot.
struct PositionTable {
    std::uint32_t* slots;
    std::size_t size; // a power of two
};

// Puts position n into the table unless a position that `same` finds equal to it is
// there already; returns whether it was put.
template <typename Same>
bool insertPosition(PositionTable table, std::size_t hash, std::uint32_t n, Same same) {
    const std::size_t mask = table.size - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (table.slots[i] == 0) {
            table.slots[i] = n;
            return true;
        }
        if (same(table.slots[i])) {
            return false;
        }
    }
}

// Whether a position that `same` finds equal is in the table.
template <typename Same> bool holdsPosition(PositionTable table, std::size_t hash, Same same) {
    const std::size_t mask = table.size - 1;
    for (std::size_t i = hash & mask; table.slots[i] != 0; i = (i + 1) & mask) {
        if (same(table.slots[i])) {
            return true;
        }
    }
    return false;
}

// File numbers come in runs and strides, which a table probed slot by slot cannot take
// as they are: every bit of the hash must depend on every bit of the number.
std::uint64_t mixBits(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDU;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53U;
    value ^= value >> 33;
    return value;
}

std::size_t hashOf(const FileIdentity& identity) {
    return static_cast<std::size_t>(mixBits(identity.index ^ mixBits(identity.device)));
}

PositionTable writtenTable(const PieceFiles& files) {
    return {files.written.get(), files.writtenSlots};
}

// Whether one of the pieces written so far is `file`.
bool isWrittenPiece(const PieceFiles& files, const FileIdentity& file) {
    return holdsPosition(writtenTable(files), hashOf(file),
                         [&](std::uint32_t k) { return sameFile(files.identity[k - 1], file); });
}

bool isSource(const PieceFiles& files, const FileIdentity& file) {
    return files.sourceKnown && sameFile(files.source, file);
}

// Memory is taken without exceptions, so that its lack is a status at any limit.
bool allocate(std::int64_t pieces, PieceFiles& files) {
    if (pieces >= std::numeric_limits<std::uint32_t>::max() / 2) {
        return false;
    }
    auto count = static_cast<std::size_t>(pieces);
    files.writtenSlots = 2;
    while (files.writtenSlots < 2 * count) {
        files.writtenSlots *= 2;
    }
    files.identity.reset(new (std::nothrow) FileIdentity[count]);
    files.existed.reset(new (std::nothrow) bool[count]());
    files.written.reset(new (std::nothrow) std::uint32_t[files.writtenSlots]());
    return files.identity != nullptr && files.existed != nullptr && files.written != nullptr;
}

void clear(PositionTable table) {
    std::fill(table.slots, table.slots + table.size, 0);
}

} // namespace

// The table of written pieces serves the checks first: by name, then by the files that
// existing names denote; it is empty again before the first piece is written.
PieceCheck checkPieceNames(const char* source, const PieceList& list, std::int64_t pieces,
                           PieceFiles& files) {
    if (!allocate(pieces, files)) {
        return PieceCheck::OutOfMemory;
    }
    FileIdentity sourceFile;
    const bool sourceKnown = queryFileIdentity(source, sourceFile);
    for (std::int64_t n = 1; n <= pieces; ++n) {
        files.existed[n - 1] = queryFileIdentity(pieceNameAt(list, n), files.identity[n - 1]);
        if (files.existed[n - 1] && sourceKnown && sameFile(files.identity[n - 1], sourceFile)) {
            return PieceCheck::IsTheSource;
        }
    }
    const PositionTable table = writtenTable(files);
    for (std::uint32_t n = 1; n <= pieces; ++n) {
        const std::string_view name = pieceNameAt(list, n);
        auto sameName = [&](std::uint32_t k) {
            return std::string_view(pieceNameAt(list, k)) == name;
        };
        if (!insertPosition(table, std::hash<std::string_view>{}(name), n, sameName)) {
            return PieceCheck::Coincide;
        }
    }
    clear(table);
    for (std::uint32_t n = 1; n <= pieces; ++n) {
        const FileIdentity& file = files.identity[n - 1];
        auto sameFileAs = [&](std::uint32_t k) { return sameFile(files.identity[k - 1], file); };
        if (files.existed[n - 1] && !insertPosition(table, hashOf(file), n, sameFileAs)) {
            return PieceCheck::Coincide;
        }
    }
    clear(table);
    return PieceCheck::Distinct;
}

void recordSource(PieceFiles& files, const ByteStream* source) {
    files.sourceKnown = queryStreamIdentity(source, files.source);
}

bool pieceExisted(const PieceFiles& files, std::int64_t n) {
    return files.existed[n - 1];
}

// One query a piece: a name new at the start seldom exists when its turn comes, and
// only then are the pieces before it looked up.
PieceNow pieceNow(const PieceFiles& files, const PieceList& list, std::int64_t n) {
    const char* name = pieceNameAt(list, n);
    if (files.existed[n - 1]) {
        return pathExists(name) ? PieceNow::Exists : PieceNow::Missing;
    }
    FileIdentity now;
    if (!queryFileIdentity(name, now)) {
        return PieceNow::Missing;
    }
    return isWrittenPiece(files, now) ? PieceNow::WrittenBefore : PieceNow::Exists;
}

PieceCheck checkOpenedPiece(PieceFiles& files, std::int64_t n, const OpenedFile& opened) {
    if (!opened.identityKnown) {
        return PieceCheck::Distinct;
    }
    if (isSource(files, opened.identity)) {
        return PieceCheck::IsTheSource;
    }
    files.identity[n - 1] = opened.identity;
    auto sameFileAs = [&](std::uint32_t k) {
        return sameFile(files.identity[k - 1], opened.identity);
    };
    const bool added = insertPosition(writtenTable(files), hashOf(opened.identity),
                                      static_cast<std::uint32_t>(n), sameFileAs);
    return added ? PieceCheck::Distinct : PieceCheck::Coincide;
}

bool isSourceOrPiece(const PieceFiles& files, const FileIdentity& file) {
    return isSource(files, file) || isWrittenPiece(files, file);
}

bool openedIsSourceOrPiece(const PieceFiles& files, const OpenedFile& opened) {
    return opened.identityKnown && isSourceOrPiece(files, opened.identity);
}

bool pathIsPiece(const char* path, const PieceList& list, std::int64_t pieces) {
    OpenedFile target;
    target.identityKnown = queryFileIdentity(path, target.identity);
    return openedIsPiece(target, list, pieces);
}

bool openedIsPiece(const OpenedFile& opened, const PieceList& list, std::int64_t pieces) {
    if (!opened.identityKnown) {
        return false;
    }
    for (std::int64_t n = 1; n <= pieces; ++n) {
        FileIdentity piece;
        if (queryFileIdentity(pieceNameAt(list, n), piece) && sameFile(piece, opened.identity)) {
            return true;
        }
    }
    return false;
}

bool streamIsOnOpenedFile(const ByteStream* stream, const OpenedFile& opened) {
    return opened.identityKnown && streamIsOnFile(stream, opened.identity);
}
