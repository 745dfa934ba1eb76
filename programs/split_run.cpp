#include "split_run.h"

#include "byte_stream.h"
#include "elapsed_time.h"
#include "fatal_exit.h"
#include "file_system.h"
#include "hash_line.h"
#include "parity_file.h"
#include "piece_size.h"
#include "process.h"
#include "reminder_file.h"
#include "run_streams.h"
#include "same_file.h"
#include "sha256.h"
#include "split_help.h"
#include "text_streams.h"
#include "write_door.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace {

// The names cannot all be checked for lack of memory: as when one cannot be stored.
[[noreturn]] void failForMemory() {
    fatalExit("errore: troppi files... (E17)", ExitCode::OutOfMemory);
}

[[noreturn]] void failHash() {
    fatalExit("errore: impossibile calcolare lo SHA-256... (E35)", ExitCode::HashFailed);
}

void checkPieceCountOrExit(const RunState& state, const char* source) {
    // A list file always names two pieces or more by now, but may come without a source.
    if ((!state.settings.listFileGiven && pieceCount(state.pieces) < 2) || source == nullptr) {
        refuseSplitCommandLine(state.settings, "\nlinea di comando errata... (E14)",
                               SplitSyntax::Plain);
    }
}

// "/dim=" makes at most this many pieces: a SIZE far too small for the source (700 for
// 700M, say) would make millions of files.
constexpr std::uint64_t mostSizedPieces = 100000;

// "/parita" with "/dim=SIZE": the parity piece, as large as the largest piece with its
// header and trailer, goes on a medium of SIZE like the others. The header is reckoned
// for `pieces` names no longer than the first piece's as typed, widened by its count.
std::uint64_t parityReserve(std::uint64_t pieces, std::string_view firstPiece,
                            std::string_view source) {
    constexpr std::uint64_t widening = 20;
    const std::uint64_t names = pieces * (firstPiece.size() + widening) + source.size();
    return parityHeaderLength(pieces, names) + parityTrailerSize;
}

[[noreturn]] void refuseTooSmallForParity(const SplitArguments& arguments) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "errore: con /dim=%.40s non resta posto per RICORDA.PAR: scegliere una "
                  "misura maggiore... (E41)",
                  arguments.pieceLimit);
    fatalExit(text, ExitCode::BadCommandLine);
}

// The least count whose pieces fit SIZE less the parity piece's header and trailer.
std::uint64_t piecesBesideParityOrExit(const RunState& state, const SplitArguments& arguments,
                                       std::uint64_t size) {
    const std::string_view first = pieceNameAt(state.pieces, 1);
    const std::uint64_t limit = arguments.pieceLimitBytes;
    std::uint64_t pieces = piecesForLimit(size, limit);
    for (;;) {
        // Past the most pieces, the count is refused as it is.
        if (pieces > mostSizedPieces) {
            return pieces;
        }
        const std::uint64_t reserve = parityReserve(pieces, first, arguments.sourceName);
        if (reserve >= limit) {
            refuseTooSmallForParity(arguments);
        }
        const std::uint64_t fitting = piecesForLimit(size, limit - reserve);
        if (fitting <= pieces) {
            return fitting;
        }
        pieces = fitting;
    }
}

// The names of the pieces that fit the size, counted up from the first one given, which
// is widened with them where the count needs more digits. A count past the most is
// refused before any name is built. `after` is the name that would follow the last.
void nameSizedPiecesOrExit(RunState& state, const SplitArguments& arguments, std::uint64_t size,
                           NextName& after) {
    const std::uint64_t pieces = arguments.parity ? piecesBesideParityOrExit(state, arguments, size)
                                                  : piecesForLimit(size, arguments.pieceLimitBytes);
    if (pieces > mostSizedPieces) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "errore: con /dim=%.40s i pezzi sarebbero %llu, oltre %llu: scegliere una "
                      "misura maggiore... (E34)",
                      arguments.pieceLimit, static_cast<unsigned long long>(pieces),
                      static_cast<unsigned long long>(mostSizedPieces));
        fatalExit(text, ExitCode::BadCommandLine);
    }
    // The first name as typed, kept while the list is made anew from it.
    const std::string_view typed = pieceNameAt(state.pieces, 1);
    std::unique_ptr<char[]> first(new (std::nothrow) char[typed.size()]);
    if (first == nullptr) {
        failForMemory();
    }
    std::copy(typed.begin(), typed.end(), first.get());
    releasePieceList(state.pieces);
    if (!nameSizedPieces(state.pieces, {first.get(), typed.size()}, pieces, &after)) {
        failForMemory();
    }
}

// A file at the name after the last piece is a piece of an earlier, longer split, which
// "cat x.*" would take in with these.
void warnOfLaterPiece(const NextName& after) {
    if (after.name == nullptr || !pathExists(after.name.get())) {
        return;
    }
    errPrintf("... %s esiste gi" CP850_A_GRAVE ": non " CP850_E_GRAVE
              " di questa divisione. (W6)\n",
              after.name.get());
}

// "/verifica": the hash line of the run's state, whose lane 0 hashes the piece being
// written and lane 1 the whole source, the digests of the pieces closed so far, then the
// source's, and the path of the sums file.
constexpr std::size_t pieceLane = 0;
constexpr std::size_t sourceLane = 1;
struct Verification {
    std::unique_ptr<Sha256Digest[]> digests;
    std::int64_t closed = 0;
    std::unique_ptr<char[]> sumsPath; // RICORDA.SHA256, beside the first piece
    // "/parita": RICORDA.PAR beside the first piece, and the size of each piece closed
    // (then the source's), the bytes of the piece open counted in `pieceBytes`.
    std::unique_ptr<char[]> parityPath;
    std::unique_ptr<std::uint64_t[]> sizes;
    std::uint64_t pieceBytes = 0;
};

void startVerificationOrExit(RunState& state, Verification& verification, std::int64_t pieces) {
    verification.digests.reset(new (std::nothrow)
                                   Sha256Digest[static_cast<std::size_t>(pieces) + 1]);
    if (verification.digests == nullptr) {
        failForMemory();
    }
    if (verification.parityPath != nullptr) {
        verification.sizes.reset(new (std::nothrow)
                                     std::uint64_t[static_cast<std::size_t>(pieces) + 1]);
        if (verification.sizes == nullptr) {
            failForMemory();
        }
    }
    switch (startHashLine(2, state.hashes)) {
    case HashStart::OutOfMemory:
        failForMemory();
    case HashStart::Failed:
        failHash();
    case HashStart::Started:
        break;
    }
}

// The digests of the last piece and of the source, once every lane is done; the line is
// then stopped. A hash that failed ends the run before anything more is written.
void finishVerificationOrExit(RunState& state, Verification& verification, std::int64_t pieces) {
    finishLane(*state.hashes, sourceLane, &verification.digests[static_cast<std::size_t>(pieces)]);
    const bool hashed = awaitHashLine(*state.hashes);
    state.hashes.reset();
    if (!hashed) {
        failHash();
    }
}

void checkBufferSizeOrExit(const RunSettings& settings) {
    if (!halfBufferInRange(settings)) {
        if (!settings.quiet) {
            printSplitSyntax();
            errPrintf("\n%lld: ", 2LL * settings.halfBuffer);
        }
        fatalExit("valore buffer errato (min. 1024 | max. 56000). (E2)", ExitCode::BadBufferSize);
    }
}

[[noreturn]] void refusePieceAsSource() {
    fatalExit("errore: un pezzo coincide con il file sorgente... (E24)", ExitCode::BadCommandLine);
}

[[noreturn]] void refusePieceAsList() {
    fatalExit("errore: un pezzo coincide con il file lista... (E26)", ExitCode::BadCommandLine);
}

[[noreturn]] void refuseCoincidingPieces() {
    fatalExit("errore: due pezzi coincidono... (E25)", ExitCode::BadCommandLine);
}

// Writing a piece that is the source would destroy it while it is read; a later piece
// written into the file of an earlier one would destroy that one; one written into the
// list file would destroy the list that the reminder's command reads.
void refuseOrExit(PieceCheck check) {
    switch (check) {
    case PieceCheck::IsTheSource:
        refusePieceAsSource();
    case PieceCheck::IsTheList:
        refusePieceAsList();
    case PieceCheck::IsTheSums:
        fatalExit("errore: RICORDA.SHA256 coincide con un pezzo, il sorgente o la lista... (E33)",
                  ExitCode::BadCommandLine);
    case PieceCheck::Coincide:
        refuseCoincidingPieces();
    case PieceCheck::OutOfMemory:
        failForMemory();
    case PieceCheck::Distinct:
        break;
    }
}

// A piece that the door found to be one of the run's files.
[[noreturn]] void refusePiece(RunFileRole runFile) {
    if (runFile == RunFileRole::Source) {
        refusePieceAsSource();
    }
    if (runFile == RunFileRole::List) {
        refusePieceAsList();
    }
    refuseCoincidingPieces();
}

// The source: a file of a size, or a stream whose size no status tells ("-" is standard
// input), which "/dim=" alone can cut.
struct SourceSize {
    bool stream = false;
    std::uint64_t size = 0;
};

SourceSize measureSourceOrExit(const char* source) {
    SourceSize measured;
    const SizeLook look = isStandardStreamName(source) ? lookAtStandardInput(measured.size)
                                                       : lookAtSize(source, measured.size);
    if (look == SizeLook::Missing) {
        fatalExit("file sorgente non trovato! (E5)", ExitCode::NotFound);
    }
    measured.stream = look == SizeLook::Stream;
    return measured;
}

// A FIFO is opened as cat opens it, waiting for its writer.
void openSourceOrExit(RunState& state, const char* source, bool stream, PieceFiles& files) {
    state.inputStream = isStandardStreamName(source) ? openStandardInput()
                        : stream                     ? openStreamForReading(source)
                                                     : openForReading(source);
    if (state.inputStream == nullptr) {
        fatalExit("file sorgente non trovato! (E6)", ExitCode::NotFound);
    }
    setBufferOrExit(state.inputStream, state.readBuffer,
                    "settaggio del buffer di lettura fallito! (E7)");
    recordSource(files, state.inputStream);
}

// A file of the run that standard output is (split ... > p2): its texts go to standard
// error from then on, so that none of them lands among the data.
void keepTextsOutOf(const OpenedFile& opened) {
    FileIdentity output;
    if (opened.identityKnown && queryStandardOutputIdentity(output) &&
        sameFile(output, opened.identity)) {
        sendOutputTextsToError();
    }
}

// Creates piece j, the first one when j is 1, as the output stream, through the door:
// a name that denoted no file at the start is created new; a taken one is asked about
// (the answer All is kept for the pieces after it and the files beside them); a file
// that is the source, the list file or a piece written before is refused with nothing
// lost.
[[noreturn]] void refuseParityOfOddPieces() {
    fatalExit("errore: con /parita i pezzi devono essere file normali, non FIFO o "
              "dispositivi... (E40)",
              ExitCode::BadCommandLine);
}

// "/parita" reads the pieces back: each must be a regular file, or be made one.
bool isOddPiece(const char* name) {
    return pathExists(name) && !isRegularFile(name);
}

void createPieceOrExit(RunState& state, std::int64_t j, PieceFiles& files) {
    RunSettings& settings = state.settings;
    const char* name = pieceNameAt(state.pieces, j);
    const bool first = j == 1;
    const SplitRunFiles run = splitRunFiles(files);
    const RunFile runFiles[] = {run.source, run.list, run.pieces};
    WriteRequest request;
    request.path = name;
    request.takenAtStart = pieceExisted(files, j);
    // A piece that is standard output's own file was made by the user's redirection: no
    // question about it.
    FileIdentity output;
    const bool intoStandardOutput = pieceExisted(files, j) && queryStandardOutputIdentity(output) &&
                                    sameFile(output, files.identity[j - 1]);
    request.ask = settings.overwriteMode != OverwriteMode::OverwriteAll && !intoStandardOutput;
    request.notice = {"%s: file gi" CP850_A_GRAVE " esistente!\n", TextStream::Error};
    request.runFiles = runFiles;
    // A piece made new is identified only if a later check needs it: one call a piece less.
    request.identifyCreated = false;
    const DoorOutcome outcome = openToWrite(request, state.outputStream);
    switch (outcome.answer) {
    case DoorAnswer::RunFile:
        refusePiece(outcome.runFile);
    case DoorAnswer::Declined:
        fatalExit("*** interruzione.", ExitCode::Interrupted);
    case DoorAnswer::ReadyAll:
        settings.overwriteMode = OverwriteMode::OverwriteAll;
        break;
    case DoorAnswer::Ready:
    case DoorAnswer::CannotOpen:
    case DoorAnswer::OutOfMemory:
        break;
    }
    if (!settings.quiet) {
        outPrintf("creazione pezzo '%s'\n", name);
    }
    if (!isReady(outcome)) {
        fatalExit(first ? "errore: file non accessibile... (E8)"
                        : "errore: file non accessibile... (E11)",
                  ExitCode::CannotCreate);
    }
    keepTextsOutOf(openedFileOf(state.outputStream));
    recordWrittenPiece(files, j, openedFileOf(state.outputStream));
    setBufferOrExit(state.outputStream, state.writeBuffer,
                    first ? "settaggio del buffer di scrittura fallito! (E9)"
                          : "settaggio del buffer di scrittura fallito! (E12)");
}

void closePieceOrExit(RunState& state, Verification& verification) {
    if (!closeRunStream(state.outputStream)) {
        fatalExit("errore di scrittura... (E13)", ExitCode::WriteError);
    }
    if (state.hashes != nullptr) {
        if (verification.sizes != nullptr) {
            verification.sizes[verification.closed] = verification.pieceBytes;
            verification.pieceBytes = 0;
        }
        finishLane(*state.hashes, pieceLane, &verification.digests[verification.closed++]);
    }
    if (!state.settings.quiet) {
        outText("O.K.\n\n");
    }
}

// Every piece but the last takes its share, the last one the rest. A piece is closed,
// and the next one prepared, only when a byte for the next one has been read.
// Returns the number of the piece still open.
std::int64_t copyIntoPiecesOrExit(RunState& state, std::uint64_t size, std::int64_t pieces,
                                  PieceFiles& files, Verification& verification) {
    const std::uint64_t share = pieceShare(size, static_cast<std::uint64_t>(pieces));
    std::int64_t j = 1;
    std::uint64_t k = 0;
    std::uint64_t copied = 0;
    RunShare runShare{0, static_cast<std::uint64_t>(pieces), 0, size, monotonicMilliseconds()};
    const CopyPlan plan{state.settings.quiet ? CopyDisplay::Silent : CopyDisplay::Progress,
                        &runShare, hashLineWatcher(state.hashes.get())};
    createPieceOrExit(state, j, files);
    while (copied < size) {
        if (!fillStream(state.inputStream)) {
            fatalExit("errore di lettura... (E10)", ExitCode::ReadError);
        }
        if (k == share && j != pieces) {
            closePieceOrExit(state, verification);
            ++j;
            createPieceOrExit(state, j, files);
            k = 0;
        }
        // With a share of 0 the second piece, once begun, takes everything.
        std::uint64_t run = size - copied;
        if (j != pieces && k < share) {
            run = std::min(run, share - k);
        }
        runShare.piece = static_cast<std::uint64_t>(j);
        runShare.doneBefore = copied;
        copyBytesOrExit(state.inputStream, state.outputStream, run,
                        {"errore di lettura... (E10)", "errore di scrittura... (E13)"}, plan);
        verification.pieceBytes += run;
        k += run;
        copied += run;
    }
    return j;
}

// A source of fewer bytes than pieces leaves the last pieces without a byte; they are
// created empty all the same, so that the reminder's command finds every piece.
void createRemainingPiecesOrExit(RunState& state, std::int64_t open, std::int64_t pieces,
                                 PieceFiles& files, Verification& verification) {
    for (std::int64_t j = open + 1; j <= pieces; ++j) {
        closePieceOrExit(state, verification);
        createPieceOrExit(state, j, files);
    }
}

// The name of a stream in the sums file: the first piece's last part without its number
// and the separator before it ("film.mkv.001" gives "film.mkv"), never a bare "-", which
// sha256sum would read as standard input.
std::unique_ptr<char[]> streamNameOrExit(const char* first) {
    std::string_view name = first;
    name.remove_prefix(directoryPart(name).size());
    while (!name.empty() && name.back() >= '0' && name.back() <= '9') {
        name.remove_suffix(1);
    }
    while (!name.empty() && (name.back() == '.' || name.back() == '-' || name.back() == '_')) {
        name.remove_suffix(1);
    }
    if (name.empty() || name == "-") {
        name = "flusso";
    }
    std::unique_ptr<char[]> copy(new (std::nothrow) char[name.size() + 1]);
    if (copy == nullptr) {
        failForMemory();
    }
    std::copy(name.begin(), name.end(), copy.get());
    copy[name.size()] = '\0';
    return copy;
}

// The next piece of a stream: its name counted up from the last, room in the checks of
// the run's files, and the piece created.
void nextStreamPieceOrExit(RunState& state, std::int64_t j, PieceFiles& files,
                           const Verification& verification) {
    if (!appendNextName(state.pieces) || !reservePieceFiles(files, j)) {
        failForMemory();
    }
    if (verification.parityPath != nullptr && isOddPiece(pieceNameAt(state.pieces, j))) {
        refuseParityOfOddPieces();
    }
    createPieceOrExit(state, j, files);
}

// A stream cut into pieces of exactly `limit` bytes, in order, until its end; the last
// holds the rest. Every split makes two pieces at least: a stream that ends within the
// first gives an empty second one. A stream that would need more pieces than the most
// ends after the last one written whole. Returns the number of the piece still open.
std::int64_t cutStreamOrExit(RunState& state, std::uint64_t limit, PieceFiles& files,
                             Verification& verification) {
    const CopyPlan plan{state.settings.quiet ? CopyDisplay::Silent : CopyDisplay::Progress, nullptr,
                        hashLineWatcher(state.hashes.get())};
    const CopyTexts texts{"errore di lettura... (E10)", "errore di scrittura... (E13)"};
    std::int64_t j = 1;
    createPieceOrExit(state, j, files);
    for (;;) {
        bool ended = false;
        verification.pieceBytes +=
            copyStreamOrExit(state.inputStream, state.outputStream, limit, texts, plan, ended);
        // A piece full: a byte more, or the end, tells whether another follows.
        if (ended || !fillStream(state.inputStream)) {
            if (streamFailed(state.inputStream)) {
                fatalExit(texts.readError, ExitCode::ReadError);
            }
            break;
        }
        if (j == static_cast<std::int64_t>(mostSizedPieces)) {
            closePieceOrExit(state, verification);
            char text[200];
            std::snprintf(text, sizeof text,
                          "errore: il flusso non sta in %llu pezzi: fermato dopo l'ultimo "
                          "pezzo intero... (E37)",
                          static_cast<unsigned long long>(mostSizedPieces));
            fatalExit(text, ExitCode::StreamTooLong);
        }
        closePieceOrExit(state, verification);
        nextStreamPieceOrExit(state, ++j, files, verification);
    }
    if (j == 1) {
        closePieceOrExit(state, verification);
        nextStreamPieceOrExit(state, ++j, files, verification);
    }
    return j;
}

// "/parita": RICORDA.PAR is one of the run's files, written beside the first piece
// after the sums file; a piece, the source or the list file at its path is refused before
// anything is written, as is a piece that is no regular file: the parity reads the
// pieces back.
void checkParityPieceOrExit(const RunState& state, const char* path, const char* source,
                            const PieceFiles& files, std::int64_t named) {
    switch (checkBesideFile(path, source, files, named)) {
    case PieceCheck::Distinct:
        break;
    case PieceCheck::OutOfMemory:
        failForMemory();
    case PieceCheck::IsTheSource:
    case PieceCheck::IsTheList:
    case PieceCheck::IsTheSums:
    case PieceCheck::Coincide:
        fatalExit("errore: RICORDA.PAR coincide con un pezzo, il sorgente o la lista... (E39)",
                  ExitCode::BadCommandLine);
    }
    for (std::int64_t j = 1; j <= named; ++j) {
        if (isOddPiece(pieceNameAt(state.pieces, j))) {
            refuseParityOfOddPieces();
        }
    }
}

// A stream's pieces with "/parita": SIZE less the parity piece's header and trailer for
// the most pieces a stream may make, since their count is known only at its end.
std::uint64_t streamPieceLimitOrExit(const RunState& state, const SplitArguments& arguments) {
    const std::uint64_t limit = arguments.pieceLimitBytes;
    if (!arguments.parity) {
        return limit;
    }
    const std::string_view first = pieceNameAt(state.pieces, 1);
    const std::uint64_t reserve = parityReserve(mostSizedPieces, first, first);
    if (reserve >= limit) {
        refuseTooSmallForParity(arguments);
    }
    return limit - reserve;
}

} // namespace

void runSplit(RunState& state, const SplitArguments& arguments, std::int64_t startTime) {
    if (state.settings.verify) {
        openHashLibraryOrExit("E38");
    }
    const char* const source = arguments.sourceName;
    const bool sized = arguments.pieceLimit != nullptr;
    if (!sized) {
        checkPieceCountOrExit(state, source);
    }
    checkBufferSizeOrExit(state.settings);
    allocateBuffersOrExit(state, "errore: memoria stack insufficiente. (E3)",
                          "errore: memoria stack insufficiente. (E4)");
    const SourceSize measured = measureSourceOrExit(source);
    if (measured.stream && !sized) {
        fatalExit("errore: la sorgente " CP850_E_GRAVE " un flusso di lunghezza ignota, che si "
                  "divide solo con /dim=... (E36)",
                  ExitCode::BadCommandLine);
    }
    NextName after;
    if (sized && !measured.stream) {
        nameSizedPiecesOrExit(state, arguments, measured.size, after);
    }
    // A stream's pieces come one at a time: the checks start with the first name.
    const std::int64_t named = pieceCount(state.pieces);
    PieceFiles files;
    const char* listPath = state.settings.listFileGiven ? state.settings.listPath : nullptr;
    refuseOrExit(checkPieceNames(source, listPath, state.pieces, named, files));
    Verification verification;
    if (state.settings.verify) {
        // The sums file is one of the run's files: none of the others may be it.
        verification.sumsPath = sumsPathOrExit(state);
        const PieceCheck sums = checkBesideFile(verification.sumsPath.get(), source, files, named);
        refuseOrExit(sums == PieceCheck::Coincide ? PieceCheck::IsTheSums : sums);
        if (arguments.parity) {
            verification.parityPath = parityPathOrExit(state);
            checkParityPieceOrExit(state, verification.parityPath.get(), source, files, named);
        }
        startVerificationOrExit(state, verification,
                                measured.stream ? static_cast<std::int64_t>(mostSizedPieces) + 1
                                                : named);
    }
    openSourceOrExit(state, source, measured.stream, files);
    reportBufferSizes(state.settings);
    if (measured.stream) {
        cutStreamOrExit(state, streamPieceLimitOrExit(state, arguments), files, verification);
    } else {
        createRemainingPiecesOrExit(
            state, copyIntoPiecesOrExit(state, measured.size, named, files, verification), named,
            files, verification);
    }
    closePieceOrExit(state, verification);
    const std::int64_t pieces = pieceCount(state.pieces);
    // The source stays open until the sums file and the reminder have been compared with
    // it: closed, its number could go to one of them, which would then seem to be the
    // source. The sums file comes first, so that the reminder says "/verifica" only when
    // it was written. A stream's reminder joins it into standard output ("-").
    ReminderFacts facts;
    facts.form = sized ? ReminderForm::ItsOwnList : ReminderForm::AsNamed;
    if (state.hashes != nullptr) {
        finishVerificationOrExit(state, verification, pieces);
        facts.sumsPath = verification.sumsPath.get();
        const std::unique_ptr<char[]> streamName =
            measured.stream ? streamNameOrExit(pieceNameAt(state.pieces, 1)) : nullptr;
        const char* sourceName = measured.stream ? streamName.get() : source;
        const std::span<const Sha256Digest> digests{verification.digests.get(),
                                                    static_cast<std::size_t>(pieces) + 1};
        facts.sumsWritten = writeSumsFileOrExit(state, facts.sumsPath, sourceName, pieces, files,
                                                digests, verification.parityPath.get());
        if (verification.parityPath != nullptr) {
            std::uint64_t total = 0;
            for (std::int64_t j = 0; j < pieces; ++j) {
                total += verification.sizes[j];
            }
            verification.sizes[pieces] = total;
            facts.parityPath = verification.parityPath.get();
            const ParityFacts parity{
                facts.parityPath,
                sourceName,
                digests,
                {verification.sizes.get(), static_cast<std::size_t>(pieces) + 1},
                facts.sumsWritten ? facts.sumsPath : nullptr};
            facts.parityWritten = writeParityFileOrExit(state, pieces, files, parity);
        }
    }
    writeReminderFileOrExit(state, measured.stream ? "-" : source, pieces, files, facts);
    if (measured.stream) {
        after = nameAfter(pieceNameAt(state.pieces, pieces));
    }
    warnOfLaterPiece(after);
    closeRunStream(state.inputStream);
    if (state.settings.timeFlag && !state.settings.quiet) {
        reportElapsed(startTime);
    }
}
