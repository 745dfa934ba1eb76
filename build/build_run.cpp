#include "build_run.h"

#include "byte_stream.h"
#include "command_line.h"
#include "file_system.h"
#include "frame.h"
#include "piece_list.h"
#include "text_streams.h"

namespace {

struct Join {
    const char* destination;
    std::int64_t pieces;
    bool destinationKnown = false; // whether destinationFile tells the open destination
    FileIdentity destinationFile;
};

// Without a list file the last name is the destination.
Join applyDestinationRule() {
    if (settings.listFileGiven) {
        return {destinationName, pieceCount(), false, {}};
    }
    std::int64_t names = pieceCount();
    return {names > 0 ? pieceNameAt(names) : nullptr, names > 0 ? names - 1 : 0, false, {}};
}

void checkCommandLine(const Join& join) {
    if (join.pieces < 2 || join.destination == nullptr) {
        if (!settings.quiet) {
            errPrintf("%s\n\nSintassi:\n\n\tBuild [opt] file1 file2 ... destfile\n", banner());
        }
        fatalExit("\nlinea di comando errata... (E1)", ExitCode::BadCommandLine);
    }
}

void checkBufferSize() {
    if (settings.halfBuffer < minimumHalfBuffer || settings.halfBuffer > maximumHalfBuffer) {
        fatalExit("errore: valore buffer errato (min. 1024 | max. 56000). (E12)",
                  ExitCode::BadBufferSize);
    }
}

[[noreturn]] void refuseDestinationAsPiece() {
    fatalExit("errore: destfile coincide con un pezzo... (E19)", ExitCode::BadCommandLine);
}

// Opening a destination that is also a piece would empty that piece before it is read.
void refuseExistingDestinationAsPiece(const Join& join) {
    if (coincidesWithPiece(join.destination, join.pieces)) {
        refuseDestinationAsPiece();
    }
}

// A destination that did not exist before the run can be a piece all the same, under
// its own name or another: the join would read its own output. Asked of the open
// piece, before a byte of it is read: one query of the file itself, where asking by
// name would open it once more (on Windows), and nothing can change between the two.
void refusePieceThatIsTheDestination(const Join& join) {
    if (join.destinationKnown && streamIsOnFile(inputStream, join.destinationFile)) {
        refuseDestinationAsPiece();
    }
}

// build asks at most once, and does not keep the answer.
void askBeforeOverwrite(const char* destination) {
    if (pathExists(destination) && settings.overwriteMode != OverwriteMode::OverwriteAll) {
        errPrintf("%s: gi" CP850_A_GRAVE " esistente!\n", destination);
        PromptAnswer answer = askContinue();
        if (answer == PromptAnswer::No || answer == PromptAnswer::Terminate) {
            fatalExit("*** interruzione.", ExitCode::Interrupted);
        }
    }
}

void openDestination(Join& join) {
    outputStream = openForWriting(join.destination);
    if (outputStream == nullptr) {
        fatalExit("errore: destfile non accessibile... (E4)", ExitCode::CannotCreate);
    }
    if (!setStreamBuffer(outputStream, firstBuffer,
                         static_cast<std::size_t>(settings.halfBuffer))) {
        fatalExit("errore nel settaggio del buffer di scrittura... (E5)", ExitCode::OutOfMemory);
    }
    join.destinationKnown = queryStreamIdentity(outputStream, join.destinationFile);
}

void joinPiece(const char* name, const Join& join) {
    if (!settings.quiet) {
        outPrintf("unisco '%s'\n", name);
    }
    std::uint64_t size = 0;
    if (!takeFileSize(name, size)) {
        fatalExit("errore: file non trovato! (E6)", ExitCode::NotFound);
    }
    inputStream = openForReading(name);
    if (inputStream == nullptr) {
        fatalExit("errore: file non trovato! (E7)", ExitCode::NotFound);
    }
    refusePieceThatIsTheDestination(join);
    if (!setStreamBuffer(inputStream, secondBuffer,
                         static_cast<std::size_t>(settings.halfBuffer))) {
        fatalExit("errore nel settaggio del buffer di lettura... (E8)", ExitCode::OutOfMemory);
    }
    switch (copyBytes(inputStream, outputStream, size)) {
    case CopyOutcome::ReadError:
        fatalExit("errore di lettura... (E9)", ExitCode::ReadError);
    case CopyOutcome::WriteError:
        fatalExit("errore di scrittura... (E10)", ExitCode::WriteError);
    case CopyOutcome::Ok:
        break;
    }
    closeInputStream();
    if (!settings.quiet) {
        outText("O.K.\n\n");
    }
}

} // namespace

void runBuild(std::int64_t startTime) {
    Join join = applyDestinationRule();
    checkCommandLine(join);
    checkBufferSize();
    refuseExistingDestinationAsPiece(join);
    allocateBuffers("errore: memoria stack insufficiente (E2).",
                    "errore: memoria stack insufficiente (E3).");
    reportBufferSizes();
    askBeforeOverwrite(join.destination);
    openDestination(join);
    for (std::int64_t i = 1; i <= join.pieces; ++i) {
        joinPiece(pieceNameAt(i), join);
    }
    if (!closeOutputStream()) {
        fatalExit("errore di scrittura... (E10)", ExitCode::WriteError);
    }
    if (settings.quiet) {
        return;
    }
    outPrintf("'%s'...creato.\n", join.destination);
    if (settings.timeFlag) {
        reportElapsed(startTime);
    }
}
