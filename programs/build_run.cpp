#include "build_run.h"

#include "byte_stream.h"
#include "elapsed_time.h"
#include "fatal_exit.h"
#include "overwrite_question.h"
#include "run_streams.h"
#include "same_file.h"
#include "start_up.h"
#include "text_streams.h"

namespace {

void checkCommandLineOrExit(const RunSettings& settings, const Join& join) {
    if (join.pieces < 2 || join.destination == nullptr) {
        if (!settings.quiet) {
            errPrintf("%s\n\nSintassi:\n\n\tBuild [opt] file1 file2 ... destfile\n", banner());
        }
        fatalExit("\nlinea di comando errata... (E1)", ExitCode::BadCommandLine);
    }
}

void checkBufferSizeOrExit(const RunSettings& settings) {
    if (settings.halfBuffer < minimumHalfBuffer || settings.halfBuffer > maximumHalfBuffer) {
        fatalExit("errore: valore buffer errato (min. 1024 | max. 56000). (E12)",
                  ExitCode::BadBufferSize);
    }
}

[[noreturn]] void refuseDestinationAsPiece() {
    fatalExit("errore: destfile coincide con un pezzo... (E19)", ExitCode::BadCommandLine);
}

// Opening a destination that is also a piece would empty that piece before it is read.
void refuseExistingDestinationAsPieceOrExit(const RunState& state, const Join& join) {
    if (pathIsPiece(join.destination, state.pieces, join.pieces)) {
        refuseDestinationAsPiece();
    }
}

// A destination that did not exist before the run can be a piece all the same, under
// its own name or another: the join would read its own output. Asked of the open
// piece, before a byte of it is read: one query of the file itself, where asking by
// name would open it once more (on Windows), and nothing can change between the two.
void refusePieceThatIsTheDestinationOrExit(const ByteStream* piece, const Join& join) {
    if (streamIsOnOpenedFile(piece, join.destinationFile)) {
        refuseDestinationAsPiece();
    }
}

// build asks at most once, and does not keep the answer.
void askBeforeOverwriteOrExit(const RunSettings& settings, const char* destination) {
    if (pathExists(destination) && settings.overwriteMode != OverwriteMode::OverwriteAll) {
        errPrintf("%s: gi" CP850_A_GRAVE " esistente!\n", destination);
        PromptAnswer answer = askContinue();
        if (answer == PromptAnswer::No || answer == PromptAnswer::Terminate) {
            fatalExit("*** interruzione.", ExitCode::Interrupted);
        }
    }
}

// The destination is opened as it is; a file that holds bytes is compared with the
// pieces before it is emptied, since its name may have come to denote one of them while
// the question waited. An empty or new one loses nothing, and a piece that is the
// destination all the same is refused at its turn.
void openDestinationOrExit(RunState& state, Join& join) {
    const StreamTexts texts{"errore: destfile non accessibile... (E4)",
                            "errore nel settaggio del buffer di scrittura... (E5)"};
    if (!openForWritingKeeping(state.outputStream, join.destination, join.destinationFile)) {
        fatalExit(texts.cannotOpen, ExitCode::CannotCreate);
    }
    if (join.destinationFile.holdsBytes &&
        openedIsPiece(join.destinationFile, state.pieces, join.pieces)) {
        refuseDestinationAsPiece();
    }
    unsigned char* const writeBuffer = state.firstBuffer;
    prepareForWritingOrExit(state.outputStream, writeBuffer, state.settings.halfBuffer, texts);
}

// Opens a piece into the input stream and gives its size, taken from the open file (or
// by name, where the open cannot tell it). A piece that cannot be opened is looked up by
// name, so that a missing one ends with E6 and one that is there but cannot be read with
// E7, as when the size is taken before the open.
std::uint64_t openPieceOrExit(RunState& state, const char* name) {
    constexpr const char* notFound = "errore: file non trovato! (E6)";
    std::uint64_t size = 0;
    state.inputStream = openForReading(name);
    if (state.inputStream == nullptr) {
        fatalExit(queryFileSize(name, size) ? "errore: file non trovato! (E7)" : notFound,
                  ExitCode::NotFound);
    }
    const OpenedFile& opened = openedFileOf(state.inputStream);
    if (opened.sizeKnown) {
        size = opened.size;
    } else if (!queryFileSize(name, size)) {
        fatalExit(notFound, ExitCode::NotFound);
    }
    unsigned char* const readBuffer = state.secondBuffer;
    if (!setStreamBuffer(state.inputStream, readBuffer,
                         static_cast<std::size_t>(state.settings.halfBuffer))) {
        fatalExit("errore nel settaggio del buffer di lettura... (E8)", ExitCode::OutOfMemory);
    }
    return size;
}

void joinPieceOrExit(RunState& state, const char* name, const Join& join) {
    if (!state.settings.quiet) {
        outPrintf("unisco '%s'\n", name);
    }
    const std::uint64_t size = openPieceOrExit(state, name);
    refusePieceThatIsTheDestinationOrExit(state.inputStream, join);
    copyBytesOrExit(state.inputStream, state.outputStream, size,
                    {"errore di lettura... (E9)", "errore di scrittura... (E10)"},
                    state.settings.quiet ? CopyDisplay::Silent : CopyDisplay::Progress);
    closeRunStream(state.inputStream);
    if (!state.settings.quiet) {
        outText("O.K.\n\n");
    }
}

} // namespace

Join applyDestinationRule(const BuildArguments& arguments, const RunSettings& settings,
                          const PieceList& pieces) {
    const std::int64_t names = pieceCount(pieces);
    if (settings.listFileGiven) {
        return {arguments.destinationName, names, {}};
    }
    return {names > 0 ? pieceNameAt(pieces, names) : nullptr, names > 0 ? names - 1 : 0, {}};
}

void runBuild(RunState& state, const BuildArguments& arguments, std::int64_t startTime) {
    Join join = applyDestinationRule(arguments, state.settings, state.pieces);
    checkCommandLineOrExit(state.settings, join);
    checkBufferSizeOrExit(state.settings);
    refuseExistingDestinationAsPieceOrExit(state, join);
    allocateBuffersOrExit(state, "errore: memoria stack insufficiente (E2).",
                          "errore: memoria stack insufficiente (E3).");
    reportBufferSizes(state.settings);
    askBeforeOverwriteOrExit(state.settings, join.destination);
    openDestinationOrExit(state, join);
    for (std::int64_t i = 1; i <= join.pieces; ++i) {
        joinPieceOrExit(state, pieceNameAt(state.pieces, i), join);
    }
    if (!closeRunStream(state.outputStream)) {
        fatalExit("errore di scrittura... (E10)", ExitCode::WriteError);
    }
    if (state.settings.quiet) {
        return;
    }
    outPrintf("'%s'...creato.\n", join.destination);
    if (state.settings.timeFlag) {
        reportElapsed(startTime);
    }
}
