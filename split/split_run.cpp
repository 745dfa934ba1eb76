#include "split_run.h"

#include "byte_stream.h"
#include "command_line.h"
#include "file_system.h"
#include "frame.h"
#include "piece_list.h"
#include "text_streams.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <unordered_set>

namespace {

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& identity) const noexcept {
        return std::hash<std::uint64_t>{}(identity.index ^ (identity.device * 0x9E3779B97F4A7C15U));
    }
};

struct SameFileIdentity {
    bool operator()(const FileIdentity& a, const FileIdentity& b) const noexcept {
        return sameFile(a, b);
    }
};

// The files that the pieces of this run were written into.
using FileIdentitySet = std::unordered_set<FileIdentity, FileIdentityHash, SameFileIdentity>;

[[noreturn]] void failForMemory() {
    fatalExit("errore: troppi files... (E17)", ExitCode::OutOfMemory);
}

[[noreturn]] void refuseCoincidingPieces() {
    fatalExit("errore: due pezzi coincidono... (E25)", ExitCode::BadCommandLine);
}

void checkPieceCount() {
    // A list file always names two pieces or more by now, but may come without a source.
    if ((!settings.listFileGiven && pieceCount() < 2) || sourceName == nullptr) {
        if (!settings.quiet) {
            printSyntax();
        }
        fatalExit("\nlinea di comando errata... (E14)", ExitCode::BadCommandLine);
    }
}

void checkBufferSize() {
    if (settings.halfBuffer < minimumHalfBuffer || settings.halfBuffer > maximumHalfBuffer) {
        if (!settings.quiet) {
            printSyntax();
            errPrintf("\n%lld: ", 2LL * settings.halfBuffer);
        }
        fatalExit("valore buffer errato (min. 1024 | max. 56000). (E2)", ExitCode::BadBufferSize);
    }
}

// Writing a piece that is the source would destroy it while it is read.
void refusePieceAsSource(std::int64_t pieces) {
    if (coincidesWithPiece(sourceName, pieces)) {
        fatalExit("errore: un pezzo coincide con il file sorgente... (E24)",
                  ExitCode::BadCommandLine);
    }
}

// A later piece written into the file of an earlier one would destroy it. Names are
// compared as texts, and those that exist also as files (other spellings, links); a
// name that does not exist yet is checked again when its piece is created.
void refuseDuplicatePieces(std::int64_t pieces, FileIdentitySet& written) {
    try {
        std::unordered_set<std::string_view> names;
        FileIdentitySet existing;
        names.reserve(static_cast<std::size_t>(pieces));
        for (std::int64_t n = 1; n <= pieces; ++n) {
            const char* name = pieceNameAt(n);
            FileIdentity identity;
            if (!names.insert(name).second ||
                (queryFileIdentity(name, identity) && !existing.insert(identity).second)) {
                refuseCoincidingPieces();
            }
        }
        written.reserve(static_cast<std::size_t>(pieces));
    } catch (const std::bad_alloc&) {
        failForMemory();
    }
}

std::uint64_t measureSource() {
    std::uint64_t size = 0;
    if (!takeFileSize(sourceName, size)) {
        fatalExit("file sorgente non trovato! (E5)", ExitCode::NotFound);
    }
    return size;
}

void openSource() {
    inputStream = openForReading(sourceName);
    if (inputStream == nullptr) {
        fatalExit("file sorgente non trovato! (E6)", ExitCode::NotFound);
    }
    auto size = static_cast<std::size_t>(settings.halfBuffer);
    if (!setStreamBuffer(inputStream, firstBuffer, size)) {
        fatalExit("settaggio del buffer di lettura fallito! (E7)", ExitCode::OutOfMemory);
    }
}

// A name that was new at the start may by now lead to a piece of this run.
void refusePieceWrittenBefore(const char* name, const FileIdentitySet& written) {
    FileIdentity identity;
    if (queryFileIdentity(name, identity) && written.contains(identity)) {
        refuseCoincidingPieces();
    }
}

void rememberPiece(FileIdentitySet& written) {
    FileIdentity identity;
    if (!queryStreamIdentity(outputStream, identity)) {
        return;
    }
    try {
        written.insert(identity);
    } catch (const std::bad_alloc&) {
        failForMemory();
    }
}

// Asks before an existing piece is overwritten, then creates it as the output stream.
void createPiece(const char* name, bool first, FileIdentitySet& written) {
    refusePieceWrittenBefore(name, written);
    if (pathExists(name) && settings.overwriteMode != OverwriteMode::OverwriteAll) {
        errPrintf("%s: file gi" CP850_A_GRAVE " esistente!\n", name);
        PromptAnswer answer = askContinue();
        settings.overwriteMode = static_cast<OverwriteMode>(answer);
        if (answer == PromptAnswer::Terminate || answer == PromptAnswer::No) {
            fatalExit("*** interruzione.", ExitCode::Interrupted);
        }
    }
    if (!settings.quiet) {
        outPrintf("creazione pezzo '%s'\n", name);
    }
    outputStream = openForWriting(name);
    if (outputStream == nullptr) {
        fatalExit(first ? "errore: file non accessibile... (E8)"
                        : "errore: file non accessibile... (E11)",
                  ExitCode::CannotCreate);
    }
    if (!setStreamBuffer(outputStream, secondBuffer,
                         static_cast<std::size_t>(settings.halfBuffer))) {
        fatalExit(first ? "settaggio del buffer di scrittura fallito! (E9)"
                        : "settaggio del buffer di scrittura fallito! (E12)",
                  ExitCode::OutOfMemory);
    }
    rememberPiece(written);
}

void closePiece() {
    if (!closeOutputStream()) {
        fatalExit("errore di scrittura... (E13)", ExitCode::WriteError);
    }
    if (!settings.quiet) {
        outText("O.K.\n\n");
    }
}

// Every piece but the last takes pieceSize bytes, the last one the rest. A piece is
// closed, and the next one prepared, only when a byte for the next one has been read.
// Returns the number of the piece still open.
std::int64_t copyIntoPieces(std::uint64_t size, std::int64_t pieces, FileIdentitySet& written) {
    const std::uint64_t pieceSize = size / static_cast<std::uint64_t>(pieces);
    std::int64_t j = 1;
    std::uint64_t k = 0;
    std::uint64_t copied = 0;
    createPiece(pieceNameAt(j), true, written);
    while (copied < size) {
        if (!fillStream(inputStream)) {
            fatalExit("errore di lettura... (E10)", ExitCode::ReadError);
        }
        if (k == pieceSize && j != pieces) {
            closePiece();
            ++j;
            createPiece(pieceNameAt(j), false, written);
            k = 0;
        }
        // With a pieceSize of 0 the second piece, once begun, takes everything.
        std::uint64_t run = size - copied;
        if (j != pieces && k < pieceSize) {
            run = std::min(run, pieceSize - k);
        }
        switch (copyBytes(inputStream, outputStream, run)) {
        case CopyOutcome::ReadError:
            fatalExit("errore di lettura... (E10)", ExitCode::ReadError);
        case CopyOutcome::WriteError:
            fatalExit("errore di scrittura... (E13)", ExitCode::WriteError);
        case CopyOutcome::Ok:
            break;
        }
        k += run;
        copied += run;
    }
    return j;
}

// A source of fewer bytes than pieces leaves the last pieces without a byte; they are
// created empty all the same, so that the reminder's command finds every piece.
void createRemainingPieces(std::int64_t open, std::int64_t pieces, FileIdentitySet& written) {
    for (std::int64_t j = open + 1; j <= pieces; ++j) {
        closePiece();
        createPiece(pieceNameAt(j), false, written);
    }
}

} // namespace

void printSyntax() {
    outPrintf("%s\n\n Sintassi:\n\n\t split [opt] <sorgente> file1 file2 file3...\n", banner());
}

void runSplit(std::int64_t startTime) {
    checkPieceCount();
    checkBufferSize();
    allocateBuffers("errore: memoria stack insufficiente. (E3)",
                    "errore: memoria stack insufficiente. (E4)");
    const std::int64_t pieces = pieceCount();
    std::uint64_t size = measureSource();
    refusePieceAsSource(pieces);
    FileIdentitySet written;
    refuseDuplicatePieces(pieces, written);
    openSource();
    reportBufferSizes();
    createRemainingPieces(copyIntoPieces(size, pieces, written), pieces, written);
    closeInputStream();
    closePiece();
    writeReminderFile(sourceName, pieces);
    if (settings.timeFlag && !settings.quiet) {
        reportElapsed(startTime);
    }
}
