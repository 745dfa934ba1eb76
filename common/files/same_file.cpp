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

// The slot that holds a position that `same` finds equal, else the free slot where one
// would go.
template <typename Same> std::uint32_t* findSlot(PositionTable table, std::size_t hash, Same same) {
    const std::size_t mask = table.size - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (table.slots[i] == 0 || same(table.slots[i])) {
            return &table.slots[i];
        }
    }
}

// Puts position n into the table unless a position that `same` finds equal to it is
// there already; returns whether it was put.
template <typename Same>
bool insertPosition(PositionTable table, std::size_t hash, std::uint32_t n, Same same) {
    std::uint32_t* slot = findSlot(table, hash, same);
    if (*slot != 0) {
        return false;
    }
    *slot = n;
    return true;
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

// The slot of the piece written so far whose file had the identity of `file`, else a
// free one.
std::uint32_t* writtenSlot(const PieceFiles& files, const FileIdentity& file) {
    return findSlot(writtenTable(files), hashOf(file),
                    [&](std::uint32_t k) { return sameFile(files.identity[k - 1], file); });
}

// Puts piece k into the table as the file `file`, taking over a slot whose piece's name
// denotes that file no more; false when another piece is that file.
bool recordWritten(PieceFiles& files, std::int64_t k, const FileIdentity& file) {
    std::uint32_t* slot = writtenSlot(files, file);
    if (*slot != 0 && stillDenotes(pieceNameAt(*files.names, *slot), file)) {
        return false;
    }
    *slot = static_cast<std::uint32_t>(k);
    files.identity[k - 1] = file;
    return true;
}

// The pieces created unidentified are identified by what their names denote now, before
// a check looks into the table; one whose name denotes nothing can be no match.
void identifyCreatedPieces(PieceFiles& files) {
    for (std::int64_t k = files.firstUnidentified; k <= files.lastCreated; ++k) {
        FileIdentity file;
        if (files.unidentified[k - 1] && queryFileIdentity(pieceNameAt(*files.names, k), file)) {
            recordWritten(files, k, file);
        }
        files.unidentified[k - 1] = false;
    }
    files.firstUnidentified = files.lastCreated + 1;
}

// Whether one of the pieces written so far is `file`: a piece is closed once written, so
// its name must still denote it.
bool isWrittenPiece(const PieceFiles& files, const FileIdentity& file) {
    const std::uint32_t k = *writtenSlot(files, file);
    return k != 0 && stillDenotes(pieceNameAt(*files.names, k), file);
}

// Memory is taken without exceptions, so that its lack is a status at any limit.
bool allocate(std::int64_t pieces, PieceFiles& files) {
    if (pieces >= std::numeric_limits<std::uint32_t>::max() / 2) {
        return false;
    }
    auto count = static_cast<std::size_t>(pieces);
    files.capacity = count;
    files.writtenSlots = 2;
    while (files.writtenSlots < 2 * count) {
        files.writtenSlots *= 2;
    }
    files.identity.reset(new (std::nothrow) FileIdentity[count]);
    files.existed.reset(new (std::nothrow) bool[count]());
    files.written.reset(new (std::nothrow) std::uint32_t[files.writtenSlots]());
    files.unidentified.reset(new (std::nothrow) bool[count]());
    return files.identity != nullptr && files.existed != nullptr && files.written != nullptr &&
           files.unidentified != nullptr;
}

// The folder of a name, as the file it denotes; nothing when it cannot be told (a folder
// that does not exist), false when memory lacks.
bool identifyFolder(std::string_view name, FileIdentity& folder, bool& known) {
    std::string_view part = directoryPart(name);
    if (part.empty()) {
        part = ".";
    }
    const std::unique_ptr<char[]> path(new (std::nothrow) char[part.size() + 1]);
    if (path == nullptr) {
        return false;
    }
    std::copy(part.begin(), part.end(), path.get());
    path[part.size()] = '\0';
    known = queryFileIdentity(path.get(), folder);
    return true;
}

std::string_view lastPart(std::string_view name) {
    return name.substr(directoryPart(name).size());
}

void clear(PositionTable table) {
    std::fill(table.slots, table.slots + table.size, 0);
}

} // namespace

void recordClosedFile(ClosedRunFile& file, const char* path) {
    file.path = path;
    file.known = path != nullptr && queryFileIdentity(path, file.identity);
}

bool isClosedFile(const ClosedRunFile& file, const FileIdentity& identity) {
    return file.known && sameFile(file.identity, identity) && stillDenotes(file.path, identity);
}

bool stillDenotes(const char* path, const FileIdentity& identity) {
    FileIdentity now;
    return queryFileIdentity(path, now) && sameFile(now, identity);
}

// The table of written pieces serves the checks first: by name, then by the files that
// existing names denote; it is empty again before the first piece is written.
PieceCheck checkPieceNames(const char* source, const char* listPath, const PieceList& list,
                           std::int64_t pieces, PieceFiles& files) {
    files.names = &list;
    if (!allocate(pieces, files)) {
        return PieceCheck::OutOfMemory;
    }
    recordClosedFile(files.list, listPath);
    FileIdentity sourceFile;
    const bool sourceKnown = queryFileIdentity(source, sourceFile);
    for (std::int64_t n = 1; n <= pieces; ++n) {
        const FileIdentity& piece = files.identity[n - 1];
        files.existed[n - 1] = queryFileIdentity(pieceNameAt(list, n), files.identity[n - 1]);
        if (files.existed[n - 1] && sourceKnown && sameFile(piece, sourceFile)) {
            return PieceCheck::IsTheSource;
        }
        if (files.existed[n - 1] && isClosedFile(files.list, piece)) {
            return PieceCheck::IsTheList;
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

PieceCheck checkBesideFile(const char* path, const char* source, const PieceFiles& files,
                           std::int64_t pieces) {
    FileIdentity file;
    if (queryFileIdentity(path, file)) {
        FileIdentity sourceFile;
        if ((queryFileIdentity(source, sourceFile) && sameFile(sourceFile, file)) ||
            isClosedFile(files.list, file)) {
            return PieceCheck::Coincide;
        }
        for (std::int64_t n = 1; n <= pieces; ++n) {
            if (files.existed[n - 1] && sameFile(files.identity[n - 1], file)) {
                return PieceCheck::Coincide;
            }
        }
    }
    for (std::int64_t n = 1; n <= pieces; ++n) {
        bool outOfMemory = false;
        if (standAtOnePlace(path, pieceNameAt(*files.names, n), outOfMemory)) {
            return PieceCheck::Coincide;
        }
        if (outOfMemory) {
            return PieceCheck::OutOfMemory;
        }
    }
    return PieceCheck::Distinct;
}

bool standAtOnePlace(std::string_view a, std::string_view b, bool& outOfMemory) {
    outOfMemory = false;
    if (!sameNameInFolder(lastPart(a), lastPart(b))) {
        return false;
    }
    FileIdentity folderOfA;
    FileIdentity folderOfB;
    bool knownA = false;
    bool knownB = false;
    if (!identifyFolder(a, folderOfA, knownA) || !identifyFolder(b, folderOfB, knownB)) {
        outOfMemory = true;
        return false;
    }
    return knownA && knownB && sameFile(folderOfA, folderOfB);
}

bool reservePieceFiles(PieceFiles& files, std::int64_t pieces) {
    const auto wanted = static_cast<std::size_t>(pieces);
    if (wanted <= files.capacity) {
        return true;
    }
    PieceFiles grown;
    grown.names = files.names;
    if (!allocate(static_cast<std::int64_t>(std::max(wanted, 2 * files.capacity)), grown)) {
        return false;
    }
    const std::size_t had = files.capacity;
    std::copy(files.identity.get(), files.identity.get() + had, grown.identity.get());
    std::copy(files.existed.get(), files.existed.get() + had, grown.existed.get());
    std::copy(files.unidentified.get(), files.unidentified.get() + had, grown.unidentified.get());
    // The pieces written go into the larger table by their files, as they were found.
    const PositionTable table = writtenTable(grown);
    for (std::size_t slot = 0; slot < files.writtenSlots; ++slot) {
        const std::uint32_t k = files.written[slot];
        if (k != 0) {
            *findSlot(table, hashOf(files.identity[k - 1]), [](std::uint32_t) { return false; }) =
                k;
        }
    }
    files.identity = std::move(grown.identity);
    files.existed = std::move(grown.existed);
    files.unidentified = std::move(grown.unidentified);
    files.written = std::move(grown.written);
    files.writtenSlots = grown.writtenSlots;
    files.capacity = grown.capacity;
    return true;
}

void recordSource(PieceFiles& files, const ByteStream* source) {
    files.sourceKnown = queryStreamIdentity(source, files.source);
}

bool pieceExisted(const PieceFiles& files, std::int64_t n) {
    return files.existed[n - 1];
}

void recordWrittenPiece(PieceFiles& files, std::int64_t n, const OpenedFile& opened) {
    if (opened.identityKnown) {
        identifyCreatedPieces(files);
        recordWritten(files, n, opened.identity);
    } else if (opened.created) {
        files.unidentified[n - 1] = true;
        files.lastCreated = n;
    }
}

SplitRunFiles splitRunFiles(PieceFiles& files) {
    SplitRunFiles run;
    run.source.role = RunFileRole::Source;
    run.source.heldOpen = files.sourceKnown ? &files.source : nullptr;
    run.list.role = RunFileRole::List;
    run.list.closed = &files.list;
    run.pieces.role = RunFileRole::Piece;
    run.pieces.written = &files;
    return run;
}

namespace {

bool isRunFile(const RunFile& run, const FileIdentity& file, const OpenedFile* opened) {
    if (run.heldOpen != nullptr) {
        return sameFile(*run.heldOpen, file);
    }
    if (run.closed != nullptr) {
        return isClosedFile(*run.closed, file);
    }
    if (run.name != nullptr) {
        return stillDenotes(run.name, file);
    }
    if (run.written != nullptr) {
        if (opened == nullptr || !opened->created) {
            identifyCreatedPieces(*run.written);
        }
        return isWrittenPiece(*run.written, file);
    }
    if (run.pieces == nullptr || opened == nullptr || !opened->holdsBytes) {
        return false;
    }
    return (run.noneOf == nullptr || !sameFile(*run.noneOf, file)) &&
           isPiece(file, *run.pieces, run.count);
}

} // namespace

RunFileRole whichRunFile(std::span<const RunFile> files, const FileIdentity& file,
                         const OpenedFile* opened) {
    for (const RunFile& run : files) {
        if (isRunFile(run, file, opened)) {
            return run.role;
        }
    }
    return RunFileRole::None;
}

bool isPiece(const FileIdentity& file, const PieceList& list, std::int64_t pieces) {
    for (std::int64_t n = 1; n <= pieces; ++n) {
        FileIdentity piece;
        if (queryFileIdentity(pieceNameAt(list, n), piece) && sameFile(piece, file)) {
            return true;
        }
    }
    return false;
}

bool streamIsOnOpenedFile(const ByteStream* stream, const OpenedFile& opened) {
    return opened.identityKnown && streamIsOnFile(stream, opened.identity);
}
