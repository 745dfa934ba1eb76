#include "split_run.h"

#include "byte_stream.h"
#include "coinciding_pieces.h"
#include "command_line.h"
#include "file_system.h"
#include "frame.h"
#include "piece_list.h"
#include "text_streams.h"

#include <algorithm>

namespace {

// The names cannot all be checked for lack of memory: as when one cannot be stored.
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

// Writing a piece that is the source would destroy it while it is read; a later piece
// written into the file of an earlier one would destroy that one.
void refuseCoincidingNames(std::int64_t pieces, PieceFiles& files) {
    switch (checkPieceNames(sourceName, pieces, files)) {
    case PieceCheck::IsTheSource:
        fatalExit("errore: un pezzo coincide con il file sorgente... (E24)",
                  ExitCode::BadCommandLine);
    case PieceCheck::Coincide:
        refuseCoincidingPieces();
    case PieceCheck::OutOfMemory:
        failForMemory();
    case PieceCheck::Distinct:
        break;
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

// Asks before an existing piece is overwritten, then creates piece j, the first one
// when j is 1, as the output stream.
void createPiece(std::int64_t j, PieceFiles& files) {
    const char* name = pieceNameAt(j);
    const bool first = j == 1;
    const PieceNow now = pieceNow(files, j);
    if (now == PieceNow::WrittenBefore) {
        refuseCoincidingPieces();
    }
    if (now == PieceNow::Exists && settings.overwriteMode != OverwriteMode::OverwriteAll) {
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
    FileIdentity written;
    if (queryStreamIdentity(outputStream, written)) {
        recordWrittenPiece(files, j, written);
    }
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
std::int64_t copyIntoPieces(std::uint64_t size, std::int64_t pieces, PieceFiles& files) {
    const std::uint64_t pieceSize = size / static_cast<std::uint64_t>(pieces);
    std::int64_t j = 1;
    std::uint64_t k = 0;
    std::uint64_t copied = 0;
    createPiece(j, files);
    while (copied < size) {
        if (!fillStream(inputStream)) {
            fatalExit("errore di lettura... (E10)", ExitCode::ReadError);
        }
        if (k == pieceSize && j != pieces) {
            closePiece();
            ++j;
            createPiece(j, files);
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
void createRemainingPieces(std::int64_t open, std::int64_t pieces, PieceFiles& files) {
    for (std::int64_t j = open + 1; j <= pieces; ++j) {
        closePiece();
        createPiece(j, files);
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
    PieceFiles files;
    refuseCoincidingNames(pieces, files);
    openSource();
    reportBufferSizes();
    createRemainingPieces(copyIntoPieces(size, pieces, files), pieces, files);
    closeInputStream();
    closePiece();
    writeReminderFile(sourceName, pieces);
    if (settings.timeFlag && !settings.quiet) {
        reportElapsed(startTime);
    }
}
