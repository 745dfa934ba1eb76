#include "split_run.h"

#include "byte_stream.h"
#include "elapsed_time.h"
#include "fatal_exit.h"
#include "file_system.h"
#include "overwrite_question.h"
#include "reminder_file.h"
#include "run_streams.h"
#include "same_file.h"
#include "split_help.h"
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

void checkPieceCountOrExit(const RunState& state, const char* source) {
    // A list file always names two pieces or more by now, but may come without a source.
    if ((!state.settings.listFileGiven && pieceCount(state.pieces) < 2) || source == nullptr) {
        if (!state.settings.quiet) {
            printSplitSyntax();
        }
        fatalExit("\nlinea di comando errata... (E14)", ExitCode::BadCommandLine);
    }
}

void checkBufferSizeOrExit(const RunSettings& settings) {
    if (settings.halfBuffer < minimumHalfBuffer || settings.halfBuffer > maximumHalfBuffer) {
        if (!settings.quiet) {
            printSplitSyntax();
            errPrintf("\n%lld: ", 2LL * settings.halfBuffer);
        }
        fatalExit("valore buffer errato (min. 1024 | max. 56000). (E2)", ExitCode::BadBufferSize);
    }
}

// Writing a piece that is the source would destroy it while it is read; a later piece
// written into the file of an earlier one would destroy that one.
void refuseOrExit(PieceCheck check) {
    switch (check) {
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

std::uint64_t measureSourceOrExit(const char* source) {
    std::uint64_t size = 0;
    if (!queryFileSize(source, size)) {
        fatalExit("file sorgente non trovato! (E5)", ExitCode::NotFound);
    }
    return size;
}

void openSourceOrExit(RunState& state, const char* source, PieceFiles& files) {
    unsigned char* const readBuffer = state.firstBuffer;
    openForReadingOrExit(
        state.inputStream, source, readBuffer, state.settings.halfBuffer,
        {"file sorgente non trovato! (E6)", "settaggio del buffer di lettura fallito! (E7)"});
    recordSource(files, state.inputStream);
}

// Asks before an existing piece is overwritten, then opens it as it is; false when it
// cannot be opened.
bool openExistingPieceOrExit(RunState& state, std::int64_t j, PieceFiles& files,
                             OpenedFile& opened) {
    RunSettings& settings = state.settings;
    const char* name = pieceNameAt(state.pieces, j);
    // Without a question, a name that denoted a file at the start needs no look: only a
    // name new then can have come to denote a piece written before.
    if (pieceExisted(files, j) && settings.overwriteMode == OverwriteMode::OverwriteAll) {
        return openForWritingKeeping(state.outputStream, name, opened);
    }
    const PieceNow now = pieceNow(files, state.pieces, j);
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
    return openForWritingKeeping(state.outputStream, name, opened);
}

// Creates piece j, the first one when j is 1, as the output stream. A name that denoted
// no file at the start is created as a new file, which needs no question and no look at
// the name; one found taken meanwhile is treated as an existing one. An existing file is
// opened as it is and compared with the source and the pieces written before; only then
// is it emptied, so that a name that has come to denote one of them meanwhile is refused
// with nothing lost.
void createPieceOrExit(RunState& state, std::int64_t j, PieceFiles& files) {
    RunSettings& settings = state.settings;
    const char* name = pieceNameAt(state.pieces, j);
    const bool first = j == 1;
    const StreamTexts texts{first ? "errore: file non accessibile... (E8)"
                                  : "errore: file non accessibile... (E11)",
                            first ? "settaggio del buffer di scrittura fallito! (E9)"
                                  : "settaggio del buffer di scrittura fallito! (E12)"};
    CreateOutcome created = CreateOutcome::Exists;
    if (!pieceExisted(files, j)) {
        created = createForWriting(name, state.outputStream);
    }
    OpenedFile opened;
    bool open = created == CreateOutcome::Created;
    if (open) {
        opened = openedFileOf(state.outputStream);
    } else if (created == CreateOutcome::Exists) {
        open = openExistingPieceOrExit(state, j, files, opened);
    }
    if (open) {
        refuseOrExit(checkOpenedPiece(files, j, opened));
    }
    if (!settings.quiet) {
        outPrintf("creazione pezzo '%s'\n", name);
    }
    if (!open) {
        fatalExit(texts.cannotOpen, ExitCode::CannotCreate);
    }
    unsigned char* const writeBuffer = state.secondBuffer;
    prepareForWritingOrExit(state.outputStream, writeBuffer, settings.halfBuffer, texts);
}

void closePieceOrExit(RunState& state) {
    if (!closeRunStream(state.outputStream)) {
        fatalExit("errore di scrittura... (E13)", ExitCode::WriteError);
    }
    if (!state.settings.quiet) {
        outText("O.K.\n\n");
    }
}

// Every piece but the last takes pieceSize bytes, the last one the rest. A piece is
// closed, and the next one prepared, only when a byte for the next one has been read.
// Returns the number of the piece still open.
std::int64_t copyIntoPiecesOrExit(RunState& state, std::uint64_t size, std::int64_t pieces,
                                  PieceFiles& files) {
    const std::uint64_t pieceSize = size / static_cast<std::uint64_t>(pieces);
    std::int64_t j = 1;
    std::uint64_t k = 0;
    std::uint64_t copied = 0;
    createPieceOrExit(state, j, files);
    while (copied < size) {
        if (!fillStream(state.inputStream)) {
            fatalExit("errore di lettura... (E10)", ExitCode::ReadError);
        }
        if (k == pieceSize && j != pieces) {
            closePieceOrExit(state);
            ++j;
            createPieceOrExit(state, j, files);
            k = 0;
        }
        // With a pieceSize of 0 the second piece, once begun, takes everything.
        std::uint64_t run = size - copied;
        if (j != pieces && k < pieceSize) {
            run = std::min(run, pieceSize - k);
        }
        copyBytesOrExit(state.inputStream, state.outputStream, run,
                        {"errore di lettura... (E10)", "errore di scrittura... (E13)"},
                        state.settings.quiet ? CopyDisplay::Silent : CopyDisplay::Progress);
        k += run;
        copied += run;
    }
    return j;
}

// A source of fewer bytes than pieces leaves the last pieces without a byte; they are
// created empty all the same, so that the reminder's command finds every piece.
void createRemainingPiecesOrExit(RunState& state, std::int64_t open, std::int64_t pieces,
                                 PieceFiles& files) {
    for (std::int64_t j = open + 1; j <= pieces; ++j) {
        closePieceOrExit(state);
        createPieceOrExit(state, j, files);
    }
}

} // namespace

void runSplit(RunState& state, const SplitArguments& arguments, std::int64_t startTime) {
    const char* const source = arguments.sourceName;
    checkPieceCountOrExit(state, source);
    checkBufferSizeOrExit(state.settings);
    allocateBuffersOrExit(state, "errore: memoria stack insufficiente. (E3)",
                          "errore: memoria stack insufficiente. (E4)");
    const std::int64_t pieces = pieceCount(state.pieces);
    std::uint64_t size = measureSourceOrExit(source);
    PieceFiles files;
    refuseOrExit(checkPieceNames(source, state.pieces, pieces, files));
    openSourceOrExit(state, source, files);
    reportBufferSizes(state.settings);
    createRemainingPiecesOrExit(state, copyIntoPiecesOrExit(state, size, pieces, files), pieces,
                                files);
    closeRunStream(state.inputStream);
    closePieceOrExit(state);
    writeReminderFile(state, source, pieces, files);
    if (state.settings.timeFlag && !state.settings.quiet) {
        reportElapsed(startTime);
    }
}
