#include "coinciding_pieces.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <new>
#include <string_view>

namespace {

// An open-addressing table of piece positions, at most half full, so that a probe ends
// after a slot or two on average; 0 marks a free slot.
struct PositionTable {
    std::unique_ptr<std::uint32_t[]> slots;
    std::size_t size = 0; // a power of two
};

bool allocateTable(PositionTable& table, std::int64_t pieces) {
    table.size = 2;
    while (table.size < 2 * static_cast<std::size_t>(pieces)) {
        table.size *= 2;
    }
    table.slots.reset(new (std::nothrow) std::uint32_t[table.size]());
    return table.slots != nullptr;
}

// Puts position n into the table unless a position that `same` finds equal to it is
// there already; returns whether it was put.
template <typename Same>
bool insertPosition(PositionTable& table, std::size_t hash, std::uint32_t n, Same same) {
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

// Memory is taken without exceptions, so that its lack is a status at any limit.
bool allocate(std::int64_t pieces, PieceFiles& files, PositionTable& table) {
    if (pieces >= std::numeric_limits<std::uint32_t>::max() / 2) {
        return false;
    }
    auto count = static_cast<std::size_t>(pieces);
    files.identity.reset(new (std::nothrow) FileIdentity[count]);
    files.existed.reset(new (std::nothrow) bool[count]());
    return files.identity != nullptr && files.existed != nullptr && allocateTable(table, pieces);
}

} // namespace

PieceCheck checkPieceNames(const char* source, const PieceList& list, std::int64_t pieces,
                           PieceFiles& files) {
    PositionTable table;
    if (!allocate(pieces, files, table)) {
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
    for (std::uint32_t n = 1; n <= pieces; ++n) {
        const std::string_view name = pieceNameAt(list, n);
        auto sameName = [&](std::uint32_t k) {
            return std::string_view(pieceNameAt(list, k)) == name;
        };
        if (!insertPosition(table, std::hash<std::string_view>{}(name), n, sameName)) {
            return PieceCheck::Coincide;
        }
    }
    std::fill(table.slots.get(), table.slots.get() + table.size, 0);
    for (std::uint32_t n = 1; n <= pieces; ++n) {
        const FileIdentity& file = files.identity[n - 1];
        auto sameFileAs = [&](std::uint32_t k) { return sameFile(files.identity[k - 1], file); };
        if (files.existed[n - 1] && !insertPosition(table, hashOf(file), n, sameFileAs)) {
            return PieceCheck::Coincide;
        }
    }
    return PieceCheck::Distinct;
}

void recordWrittenPiece(PieceFiles& files, std::int64_t n, const FileIdentity& identity) {
    files.identity[n - 1] = identity;
}

// One query a piece: a name new at the start seldom exists when its turn comes, and
// only then are the pieces before it compared.
PieceNow pieceNow(const PieceFiles& files, const PieceList& list, std::int64_t n) {
    const char* name = pieceNameAt(list, n);
    if (files.existed[n - 1]) {
        return pathExists(name) ? PieceNow::Exists : PieceNow::Missing;
    }
    FileIdentity now;
    if (!queryFileIdentity(name, now)) {
        return PieceNow::Missing;
    }
    bool written = std::any_of(files.identity.get(), files.identity.get() + (n - 1),
                               [&](const FileIdentity& piece) { return sameFile(piece, now); });
    return written ? PieceNow::WrittenBefore : PieceNow::Exists;
}
