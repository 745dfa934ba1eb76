#include "build_run.h"

#include "build_repair.h"
#include "byte_stream.h"
#include "elapsed_time.h"
#include "fatal_exit.h"
#include "file_system.h"
#include "hash_line.h"
#include "process.h"
#include "run_streams.h"
#include "same_file.h"
#include "sha256.h"
#include "start_up.h"
#include "sums_file.h"
#include "text_streams.h"
#include "write_door.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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
    if (!halfBufferInRange(settings)) {
        fatalExit("errore: valore buffer errato (min. 1024 | max. 56000). (E12)",
                  ExitCode::BadBufferSize);
    }
}

[[noreturn]] void refuseDestinationAsPiece() {
    fatalExit("errore: destfile coincide con un pezzo... (E19)", ExitCode::BadCommandLine);
}

[[noreturn]] void refuseDestinationAsList() {
    fatalExit("errore: destfile coincide con il file lista... (E20)", ExitCode::BadCommandLine);
}

[[noreturn]] void refuseDestinationAsParity() {
    fatalExit("errore: destfile coincide con RICORDA.PAR... (E37)", ExitCode::BadCommandLine);
}

[[noreturn]] void refuseDestinationAsSums() {
    fatalExit("errore: destfile coincide con RICORDA.SHA256... (E26)", ExitCode::BadCommandLine);
}

[[noreturn]] void failForMemory() {
    fatalExit("errore: troppi files... (E11)", ExitCode::OutOfMemory);
}

[[noreturn]] void failHash() {
    fatalExit("errore: impossibile calcolare lo SHA-256... (E28)", ExitCode::HashFailed);
}

// The look at each piece, where it was taken before its turn in the look-up.
struct PieceLook {
    ReadLook look = ReadLook::Missing;
    std::uint64_t size = 0;
};
using EarlyLooks = std::unique_ptr<PieceLook[]>;

// Whether the piece at `name` is the file `destination`, by one look at it that is kept in
// `early` for the look-up. "-" is asked as a name here, as every piece is.
bool lookedPieceIs(const char* name, const FileIdentity& destination, PieceLook& early) {
    LookedFile looked;
    FileIdentity piece;
    bool known = false;
    if (!isStandardStreamName(name)) {
        early.look = lookForReading(name, looked);
        early.size = looked.size;
        piece = looked.identity;
        known = looked.identityKnown;
    }
    if (!known) {
        known = queryFileIdentity(name, piece);
    }
    return known && sameFile(piece, destination);
}

// Opening a destination that is also a piece would empty that piece before it is read;
// one that is the list file would destroy the list. The look at each piece that tells
// is the one the look-up needs: it is kept in `early`, so that no piece is looked at twice.
void refuseExistingDestinationOrExit(const RunState& state, Join& join, EarlyLooks& early) {
    FileIdentity destination;
    if (isStandardStreamName(join.destination) ||
        !queryFileIdentity(join.destination, destination)) {
        return;
    }
    early.reset(new (std::nothrow) PieceLook[static_cast<std::size_t>(join.pieces)]);
    if (early == nullptr) {
        if (isPiece(destination, state.pieces, join.pieces)) {
            refuseDestinationAsPiece();
        }
    } else {
        for (std::int64_t i = 1; i <= join.pieces; ++i) {
            if (lookedPieceIs(pieceNameAt(state.pieces, i), destination,
                              early[static_cast<std::size_t>(i - 1)])) {
                refuseDestinationAsPiece();
            }
        }
    }
    if (isClosedFile(join.list, destination)) {
        refuseDestinationAsList();
    }
    join.destinationBefore = destination;
    join.destinationBeforeKnown = true;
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

// Every piece is looked up before the destination is touched, which is often the
// original itself: a piece forgotten or unreadable ends the run with the destination as
// it was, and not created when it was new.
// Returns the bytes the pieces hold, as far as their status tells.
// Standard input is one piece at most: it is read to its end once.
[[noreturn]] void refuseStandardInputTwice() {
    fatalExit("errore: lo standard input (-) pu" CP850_O_GRAVE " essere un solo pezzo... (E35)",
              ExitCode::BadCommandLine);
}

// Records piece i as a stream.
void markStream(Join& join, std::int64_t i) {
    if (join.streams == nullptr) {
        join.streams.reset(new (std::nothrow) bool[static_cast<std::size_t>(join.pieces)]());
        if (join.streams == nullptr) {
            fatalExit("errore: troppi files... (E11)", ExitCode::OutOfMemory);
        }
    }
    join.streams[static_cast<std::size_t>(i - 1)] = true;
}

// The pieces missing or unreadable at the look-up: under "/verifica" the parity piece may
// make one of them again, so the look-up goes on past them.
struct LostPieces {
    std::int64_t count = 0;
    std::int64_t first = 0;
    ReadLook firstLook = ReadLook::Missing;
};

// A piece missing (E6) or there but unreadable (E7), after its "unisco" line.
[[noreturn]] void failLostPiece(const RunState& state, const char* name, ReadLook look) {
    if (!state.settings.quiet) {
        outPrintf("unisco '%s'\n", name);
    }
    fatalExit(look == ReadLook::Missing ? "errore: file non trovato! (E6)"
                                        : "errore: file non trovato! (E7)",
              ExitCode::NotFound);
}

std::uint64_t lookUpEveryPieceOrExit(const RunState& state, Join& join, const EarlyLooks& early,
                                     LostPieces& lost) {
    std::uint64_t total = 0;
    bool standardInput = false;
    for (std::int64_t i = 1; i <= join.pieces; ++i) {
        const char* name = pieceNameAt(state.pieces, i);
        if (isStandardStreamName(name)) {
            if (standardInput) {
                refuseStandardInputTwice();
            }
            standardInput = true;
            markStream(join, i);
            continue;
        }
        PieceLook piece;
        if (early != nullptr) {
            piece = early[static_cast<std::size_t>(i - 1)];
        } else {
            LookedFile looked;
            piece.look = lookForReading(name, looked);
            piece.size = looked.size;
        }
        if (piece.look == ReadLook::ReadableStream) {
            markStream(join, i);
            continue;
        }
        if (piece.look == ReadLook::Readable) {
            total += piece.size;
            continue;
        }
        if (!state.settings.verify) {
            failLostPiece(state, name, piece.look);
        }
        if (lost.count++ == 0) {
            lost.first = i;
            lost.firstLook = piece.look;
        }
    }
    // A stream among the pieces: the run's total, and its time left, cannot be told.
    return join.streams != nullptr ? unknownTotal : total;
}

// "/verifica": the digests that RICORDA.SHA256 gives the pieces, the sums file itself,
// which the destination must not be, and the count of pieces that differ; the hash of
// the piece being joined is the one lane of the run's hash line.
struct Verification {
    SumsLines sumsLines; // the lines of RICORDA.SHA256, of the pieces and the source
    // The lines the pieces are checked by: the sums file's, or the parity piece's when the
    // sums file is missing.
    const SumsLines* lines = &sumsLines;
    std::unique_ptr<Sha256Digest[]> digests; // of the pieces joined, as the lane puts them out
    ClosedRunFile sums;
    std::unique_ptr<char[]> sumsPath;
    std::int64_t altered = 0;
    std::int64_t firstAltered = 0;
    // RICORDA.PAR, and with it the whole join's digest (the source lane) and the bytes
    // joined of each piece.
    ParityPiece parity;
    ClosedRunFile parityFile; // which the destination must not be either
    bool sourceLane = false;
    Sha256Digest sourceDigest{};
    std::unique_ptr<std::uint64_t[]> joined;
};

// Reads RICORDA.SHA256 from the folder of the first piece, before anything is written:
// it must name these pieces, in this order, and the source after them.
// The sums file names other pieces: the first that differs is named, a piece, or the
// sums file itself when its lines are too few or too many.
[[noreturn]] void refuseOtherPieces(const RunState& state, const Join& join, const char* sumsPath,
                                    std::int64_t first) {
    if (!state.settings.quiet) {
        errPrintf("%s: ", first <= join.pieces ? pieceNameAt(state.pieces, first) : sumsPath);
    }
    fatalExit("errore: RICORDA.SHA256 non elenca questi pezzi in quest'ordine... (E24)",
              ExitCode::BadCommandLine);
}

// A piece lost at the look-up is made again at its turn when the parity piece can; when it
// cannot, the run ends as it would have without one, after the line that says why. A
// parity piece not needed that is damaged or of other pieces is named and passed over.
void planRepairOrExit(RunState& state, const Join& join, Verification& verification,
                      const LostPieces& lost) {
    ParityPiece& parity = verification.parity;
    if (lost.count == 0) {
        warnOfUnneededParity(parity);
        return;
    }
    const char* why = join.streams != nullptr
                          ? "un pezzo " CP850_E_GRAVE " un flusso"
                          : whyParityCannotMend(parity, lost.count, state.readBuffer);
    if (why != nullptr) {
        tellParityCannotMend(parity, why);
        failLostPiece(state, pieceNameAt(state.pieces, lost.first), lost.firstLook);
    }
    parity.rebuilt = lost.first;
}

void readSumsOrExit(RunState& state, const Join& join, Verification& verification,
                    const LostPieces& lost) {
    verification.sumsPath = pathBesideFirstPiece(pieceNameAt(state.pieces, 1), sumsFileName);
    if (verification.sumsPath == nullptr) {
        failForMemory();
    }
    const char* path = verification.sumsPath.get();
    ParityPiece& parity = verification.parity;
    SumsRead read = readSumsFile(path, verification.sumsLines, state.readBuffer);
    // The sums file sat beside a first piece that is lost: the parity piece names the
    // pieces and their hashes as well.
    if (read == SumsRead::Missing && parity.read == ParityRead::Ok) {
        verification.lines = &parity.set.lines;
        read = SumsRead::Ok;
    }
    if (read != SumsRead::Ok && lost.count > 0) {
        failLostPiece(state, pieceNameAt(state.pieces, lost.first), lost.firstLook);
    }
    switch (read) {
    case SumsRead::Missing:
        fatalExit("errore: RICORDA.SHA256 non trovato o illeggibile... (E22)",
                  ExitCode::BadCommandLine);
    case SumsRead::BadLine:
        fatalExit("errore: RICORDA.SHA256 ha una riga non valida... (E23)",
                  ExitCode::BadCommandLine);
    case SumsRead::OutOfMemory:
        failForMemory();
    case SumsRead::Ok:
        break;
    }
    std::int64_t first = 0;
    switch (matchSumsLines(path, *verification.lines, state.pieces, join.pieces, first)) {
    case SumsMatch::OtherPieces:
        if (lost.count > 0) {
            failLostPiece(state, pieceNameAt(state.pieces, lost.first), lost.firstLook);
        }
        refuseOtherPieces(state, join, path, first);
    case SumsMatch::OutOfMemory:
        failForMemory();
    case SumsMatch::Match:
        break;
    }
    // Joined into, the sums file would be lost to the check of the pieces.
    recordClosedFile(verification.sums, path);
    FileIdentity destination;
    if (!isStandardStreamName(join.destination) &&
        queryFileIdentity(join.destination, destination) &&
        isClosedFile(verification.sums, destination)) {
        refuseDestinationAsSums();
    }
    // Nor the parity piece, which a join may read to the end.
    recordClosedFile(verification.parityFile,
                     parity.read != ParityRead::Missing ? parity.path.get() : nullptr);
    if (!isStandardStreamName(join.destination) &&
        queryFileIdentity(join.destination, destination) &&
        isClosedFile(verification.parityFile, destination)) {
        refuseDestinationAsParity();
    }
    verification.digests.reset(new (std::nothrow)
                                   Sha256Digest[static_cast<std::size_t>(join.pieces)]);
    if (verification.digests == nullptr) {
        failForMemory();
    }
    parity.foreign = parity.read == ParityRead::Ok && verification.lines != &parity.set.lines &&
                     !parityListsLines(parity.set, verification.sumsLines);
    planRepairOrExit(state, join, verification, lost);
    // With a parity piece that can serve, a second lane hashes the whole join: a piece made
    // again is proved by the source's digest too.
    verification.sourceLane = parityUsable(parity);
    if (verification.sourceLane) {
        verification.joined.reset(new (std::nothrow)
                                      std::uint64_t[static_cast<std::size_t>(join.pieces)]());
        if (verification.joined == nullptr) {
            failForMemory();
        }
    }
    switch (startHashLine(verification.sourceLane ? 2 : 1, state.hashes)) {
    case HashStart::OutOfMemory:
        failForMemory();
    case HashStart::Failed:
        failHash();
    case HashStart::Started:
        break;
    }
}

// The destination "-" is standard output, which then carries the join alone: every text
// meant for it goes to standard error; on a terminal it is refused (binary data on a
// screen). A destination that is standard output's file (build a b out > out) keeps the
// texts out of the data too.
// Returns whether the destination is standard output's own: the user's redirection made
// it, and it is written with no question.
bool keepTextsOutOfTheDestinationOrExit(const Join& join) {
    if (isStandardStreamName(join.destination)) {
        if (standardOutputIsTerminal()) {
            fatalExit("errore: la destinazione - (lo standard output) " CP850_E_GRAVE
                      " lo schermo: reindirizzarla a un file o a un programma... (E34)",
                      ExitCode::BadCommandLine);
        }
        sendOutputTextsToError();
        return true;
    }
    FileIdentity output;
    FileIdentity destination;
    if (queryStandardOutputIdentity(output) && queryFileIdentity(join.destination, destination) &&
        sameFile(output, destination)) {
        sendOutputTextsToError();
        return true;
    }
    return false;
}

// Standard output as the destination: written as it is, with no question.
void openStandardOutputOrExit(RunState& state, Join& join) {
    state.outputStream = openStandardOutput();
    if (state.outputStream == nullptr) {
        fatalExit("errore: destfile non accessibile... (E4)", ExitCode::CannotCreate);
    }
    join.destinationFile = openedFileOf(state.outputStream);
    setBufferOrExit(state.outputStream, state.writeBuffer,
                    "errore nel settaggio del buffer di scrittura... (E5)");
}

// build asks at most once, and does not keep the answer. What the destination must not
// be: the list file, the sums file, or a piece when the open file holds bytes that would
// be lost (the names were compared at the start, and a piece that is an empty or new
// destination is refused at its turn). Under "/verifica" the join goes into a new file
// beside the destination, which takes its place only when every piece proved intact
// (finishDestinationOrExit).
void openDestinationOrExit(RunState& state, Join& join, const Verification& verification) {
    RunFile list;
    list.role = RunFileRole::List;
    list.closed = &join.list;
    RunFile sums;
    sums.role = RunFileRole::Sums;
    sums.closed = &verification.sums;
    WriteRequest request;
    request.path = join.destination;
    request.ask =
        state.settings.overwriteMode != OverwriteMode::OverwriteAll && !join.intoStandardOutput;
    RunFile pieces;
    pieces.role = RunFileRole::Piece;
    pieces.pieces = &state.pieces;
    pieces.count = join.pieces;
    // With no question between, the file opened is compared with the pieces again only
    // when it is not the one their look-up found to be none of them.
    if (!request.ask && join.destinationBeforeKnown) {
        pieces.noneOf = &join.destinationBefore;
    }
    RunFile parity;
    parity.role = RunFileRole::Parity;
    parity.closed = &verification.parityFile;
    const RunFile runFiles[] = {list, sums, parity, pieces};
    request.notice = {"%s: gi" CP850_A_GRAVE " esistente!\n", TextStream::Error};
    request.runFiles = runFiles;
    const DoorOutcome outcome = state.settings.verify
                                    ? openToReplace(request, state.replacement, state.outputStream)
                                    : openToWrite(request, state.outputStream);
    switch (outcome.answer) {
    case DoorAnswer::RunFile:
        if (outcome.runFile == RunFileRole::List) {
            refuseDestinationAsList();
        }
        if (outcome.runFile == RunFileRole::Sums) {
            refuseDestinationAsSums();
        }
        if (outcome.runFile == RunFileRole::Parity) {
            refuseDestinationAsParity();
        }
        refuseDestinationAsPiece();
    case DoorAnswer::Declined:
        fatalExit("*** interruzione.", ExitCode::Interrupted);
    case DoorAnswer::CannotOpen:
        fatalExit("errore: destfile non accessibile... (E4)", ExitCode::CannotCreate);
    case DoorAnswer::OutOfMemory:
        failForMemory();
    case DoorAnswer::Ready:
    case DoorAnswer::ReadyAll:
        break;
    }
    join.destinationFile = openedFileOf(state.outputStream);
    setBufferOrExit(state.outputStream, state.writeBuffer,
                    "errore nel settaggio del buffer di scrittura... (E5)");
}

// Opens a piece into the input stream and gives its size, taken from the open file (or
// by name, where the open cannot tell it). A piece that cannot be opened is looked up by
// name, so that a missing one ends with E6 and one that is there but cannot be read with
// E7, as when the size is taken before the open.
std::uint64_t openPieceOrExit(RunState& state, const char* name, bool stream) {
    constexpr const char* notFound = "errore: file non trovato! (E6)";
    std::uint64_t size = 0;
    // A stream, a FIFO above all, is opened as cat opens it, at its turn: waiting for its
    // writer.
    state.inputStream = isStandardStreamName(name) ? openStandardInput()
                        : stream                   ? openStreamForReading(name)
                                                   : openForReading(name);
    if (state.inputStream == nullptr) {
        fatalExit(queryFileSize(name, size) ? "errore: file non trovato! (E7)" : notFound,
                  ExitCode::NotFound);
    }
    const OpenedFile& opened = openedFileOf(state.inputStream);
    if (opened.stream) {
        size = unknownTotal;
    } else if (opened.sizeKnown) {
        size = opened.size;
    } else if (!queryFileSize(name, size)) {
        fatalExit(notFound, ExitCode::NotFound);
    }
    setBufferOrExit(state.inputStream, state.readBuffer,
                    "errore nel settaggio del buffer di lettura... (E8)");
    return size;
}

// "/verifica": the copy goes on while the lane hashes what it copied; each piece's
// verdict, O.K. or W3, is told when its digest is there, and a piece's "unisco" line only
// after the verdict of the piece before it, so that the texts come in the order of a run
// that waited. Where the progress line may show (a terminal), each piece waits for its
// verdict, so that the line stands under its own piece.
struct Verdicts {
    std::int64_t started = 0;   // the pieces begun
    std::int64_t announced = 0; // the pieces whose "unisco" line is out
    std::int64_t told = 0;      // the pieces whose verdict is out
    bool waitEachPiece = false;
};

void announcePiece(const RunState& state, std::int64_t i) {
    if (!state.settings.quiet) {
        outPrintf("unisco '%s'\n", pieceNameAt(state.pieces, i));
    }
}

// W7: a piece made again from the parity piece, proved by its SHA-256.
void tellRebuilt(const RunState& state, std::int64_t i) {
    errPrintf("... '%s' ricostruito da RICORDA.PAR. (W7)\n", pieceNameAt(state.pieces, i));
    if (!state.settings.quiet) {
        outText("\n");
    }
}

// Tells the verdicts that are there (all of those up to `upTo`, waiting, with `wait`),
// each followed by the "unisco" line of the next piece when it has begun. A hash that
// could not be computed ends the run.
void tellVerdictsOrExit(RunState& state, Verification& verification, Verdicts& verdicts,
                        std::int64_t upTo, bool wait) {
    while (verdicts.told < upTo) {
        const std::int64_t k = verdicts.told + 1;
        const auto finish = static_cast<std::size_t>(k);
        if (!laneFinished(*state.hashes, 0, finish)) {
            if (!wait) {
                return;
            }
            if (!awaitHashLine(*state.hashes)) {
                failHash();
            }
        }
        if (hashLineFailed(*state.hashes)) {
            failHash();
        }
        const auto at = static_cast<std::size_t>(k - 1);
        const bool rebuilt = k == verification.parity.rebuilt;
        if (verification.digests[at] != verification.lines->digests[at]) {
            // A piece that differs is named, also when quiet, and the join goes on: every
            // bad piece is named in one run.
            if (verification.altered++ == 0) {
                verification.firstAltered = k;
            }
            if (rebuilt) {
                tellParityCannotMend(verification.parity,
                                     "il pezzo ricostruito non corrisponde al suo SHA-256");
            } else {
                errPrintf("... '%s' diverso dall'originale: SHA-256 errato! (W3)\n",
                          pieceNameAt(state.pieces, k));
            }
            if (!state.settings.quiet) {
                outText("\n");
            }
        } else if (rebuilt) {
            tellRebuilt(state, k);
        } else if (!state.settings.quiet) {
            outText("O.K.\n\n");
        }
        verdicts.told = k;
        if (verdicts.started > k && verdicts.announced == k) {
            announcePiece(state, k + 1);
            verdicts.announced = k + 1;
        }
    }
}

// The verdicts still owed when a failure ends the join: told first, so that the texts
// before the failure's come as they would have (the lanes drained before any fatal
// text). Set while the join runs; a file's own, since the frame calls it.
RunState* runInFlight = nullptr;
Verification* verificationInFlight = nullptr;
Verdicts* verdictsInFlight = nullptr;

void tellOwedVerdicts() {
    if (runInFlight == nullptr || runInFlight->hashes == nullptr) {
        return;
    }
    Verdicts& verdicts = *verdictsInFlight;
    // A failure of the hash itself is the text to come, after the last verdict told, as
    // a run that waited would have met it.
    if (!awaitHashLine(*runInFlight->hashes)) {
        return;
    }
    tellVerdictsOrExit(*runInFlight, *verificationInFlight, verdicts, verdicts.started, false);
    if (verdicts.announced < verdicts.started) {
        announcePiece(*runInFlight, verdicts.started);
        verdicts.announced = verdicts.started;
    }
}

// Whether the parity piece can make piece bytes again now: it serves, it has mended
// nothing yet and its parity bytes prove whole. No stream may be reading through the read
// buffer, which the check of those bytes takes.
bool canMendNow(RunState& state, Verification& verification) {
    ParityPiece& parity = verification.parity;
    return state.hashes != nullptr && parityUsable(parity) && parity.rebuilt == 0 &&
           whyParityCannotMend(parity, 1, state.readBuffer) == nullptr;
}

// A piece that cannot be read, and no parity piece to mend it: the line that says why,
// where there is a parity piece, then the failure of a run without one.
[[noreturn]] void failUnmendedOrExit(RunState& state, Verification& verification, const char* text,
                                     ExitCode code) {
    if (state.hashes != nullptr) {
        ParityPiece& parity = verification.parity;
        const char* why =
            whyParityCannotMend(parity, parity.rebuilt != 0 ? 2 : 1, state.readBuffer);
        if (why != nullptr) {
            tellParityCannotMend(parity, why);
        }
    }
    fatalExit(text, code);
}

// What a rebuild that did not end ends: a write error, memory or the hash at once; a file
// it could not read is told as why the parity piece cannot help, and is the caller's.
// Returns whether the rebuild was done.
bool rebuiltOrExit(const ParityPiece& parity, Rebuild outcome, std::int64_t unreadable) {
    switch (outcome) {
    case Rebuild::Done:
        return true;
    case Rebuild::ReadFailed:
        tellParityCannotMend(parity, unreadable == 0 ? "RICORDA.PAR non si legge"
                                                     : "un altro pezzo non si legge");
        return false;
    case Rebuild::WriteFailed:
        fatalExit("errore di scrittura... (E10)", ExitCode::WriteError);
    case Rebuild::OutOfMemory:
        failForMemory();
    case Rebuild::HashFailed:
        failHash();
    }
    return false;
}

// The bytes of piece i from `from` made again from the parity piece and the others, into
// the destination and the hash lanes. Returns the piece's size.
std::uint64_t rebuildOrExit(RunState& state, std::int64_t i, std::uint64_t from,
                            Verification& verification) {
    ParityPiece& parity = verification.parity;
    parity.rebuilt = i;
    std::int64_t unreadable = 0;
    const Rebuild outcome = rebuildPiece(parity, state.pieces, i, from, state.outputStream,
                                         hashLineWatcher(state.hashes.get()), unreadable);
    if (!rebuiltOrExit(parity, outcome, unreadable)) {
        fatalExit("errore di lettura... (E9)", ExitCode::ReadError);
    }
    return parity.set.sizes[static_cast<std::size_t>(i - 1)];
}

// Piece i as read, or, when it cannot be opened or read whole and the parity piece can
// serve, made again from where it failed. Returns its size.
std::uint64_t copyPieceOrMendOrExit(RunState& state, std::int64_t i, const Join& join,
                                    const RunShare& share, Verification& verification) {
    const char* name = pieceNameAt(state.pieces, i);
    const bool stream = join.streams != nullptr && join.streams[static_cast<std::size_t>(i - 1)];
    const CopyTexts texts{"errore di lettura... (E9)", "errore di scrittura... (E10)"};
    const CopyPlan plan{state.settings.quiet ? CopyDisplay::Silent : CopyDisplay::Progress, &share,
                        hashLineWatcher(state.hashes.get())};
    if (verification.parity.rebuilt == i) {
        return rebuildOrExit(state, i, 0, verification);
    }
    if (!parityUsable(verification.parity) || stream) {
        std::uint64_t size = openPieceOrExit(state, name, stream);
        refusePieceThatIsTheDestinationOrExit(state.inputStream, join);
        if (size == unknownTotal) {
            // A stream is read to its end.
            bool ended = false;
            size = copyStreamOrExit(state.inputStream, state.outputStream, unknownTotal, texts,
                                    plan, ended);
        } else {
            copyBytesOrExit(state.inputStream, state.outputStream, size, texts, plan);
        }
        closeRunStream(state.inputStream);
        return size;
    }
    state.inputStream = openForReading(name);
    if (state.inputStream == nullptr) {
        std::uint64_t size = 0;
        const bool there = queryFileSize(name, size);
        if (!canMendNow(state, verification)) {
            failUnmendedOrExit(state, verification,
                               there ? "errore: file non trovato! (E7)"
                                     : "errore: file non trovato! (E6)",
                               ExitCode::NotFound);
        }
        return rebuildOrExit(state, i, 0, verification);
    }
    setBufferOrExit(state.inputStream, state.readBuffer,
                    "errore nel settaggio del buffer di lettura... (E8)");
    refusePieceThatIsTheDestinationOrExit(state.inputStream, join);
    const OpenedFile& opened = openedFileOf(state.inputStream);
    std::uint64_t size = opened.size;
    if (!opened.sizeKnown && !queryFileSize(name, size)) {
        closeRunStream(state.inputStream);
        failUnmendedOrExit(state, verification, "errore: file non trovato! (E6)",
                           ExitCode::NotFound);
    }
    bool whole = false;
    const std::uint64_t copied =
        copyBytesOrStop(state.inputStream, state.outputStream, size, texts, plan, whole);
    closeRunStream(state.inputStream);
    if (whole) {
        return size;
    }
    // A scratched medium: the bytes read so far stay, the rest is made again.
    if (!canMendNow(state, verification)) {
        failUnmendedOrExit(state, verification, texts.readError, ExitCode::ReadError);
    }
    return rebuildOrExit(state, i, copied, verification);
}

void joinPieceOrExit(RunState& state, std::int64_t i, const Join& join, RunShare& share,
                     Verification& verification, Verdicts& verdicts) {
    verdicts.started = i;
    if (verdicts.told == i - 1) {
        announcePiece(state, i);
        verdicts.announced = i;
    }
    const std::uint64_t size = copyPieceOrMendOrExit(state, i, join, share, verification);
    if (verification.joined != nullptr) {
        verification.joined[static_cast<std::size_t>(i - 1)] = size;
    }
    share.doneBefore += size;
    ++share.piece;
    if (state.hashes == nullptr) {
        verdicts.told = i;
        if (!state.settings.quiet) {
            outText("O.K.\n\n");
        }
        return;
    }
    finishLane(*state.hashes, 0, &verification.digests[static_cast<std::size_t>(i - 1)]);
    tellVerdictsOrExit(state, verification, verdicts, i, verdicts.waitEachPiece);
}

[[noreturn]] void refuseAlteredJoin() {
    fatalExit("errore: pezzi diversi dall'originale, il file unito non " CP850_E_GRAVE
              " valido... (E25)",
              ExitCode::PieceAltered);
}

// The joined file, once whole, put in the destination's place: the new file keeps its
// own name, which the text names, when the destination cannot be replaced (open
// elsewhere, or its name changed meanwhile).
void replaceDestinationOrExit(RunState& state) {
    std::unique_ptr<char[]> kept;
    switch (putInPlace(state.replacement, state.outputStream, kept)) {
    case PlaceOutcome::WriteFailed:
        fatalExit("errore di scrittura... (E10)", ExitCode::WriteError);
    case PlaceOutcome::Kept: {
        constexpr char format[] =
            "errore: destfile non sostituito, il file unito " CP850_E_GRAVE " '%s'... (E27)";
        const std::size_t room = sizeof format + std::strlen(kept.get());
        const std::unique_ptr<char[]> text(new (std::nothrow) char[room]);
        if (text != nullptr) {
            std::snprintf(text.get(), room, format, kept.get());
        }
        fatalExit(text != nullptr ? text.get() : "errore: destfile non sostituito... (E27)",
                  ExitCode::CannotCreate);
    }
    case PlaceOutcome::Done:
        break;
    }
}

// The destination closed; under "/verifica" it is replaced only by a join whose pieces
// all proved intact, and is otherwise left as it was.
void finishDestinationOrExit(RunState& state, const Verification& verification) {
    if (state.replacement.temporary == nullptr) {
        if (!closeRunStream(state.outputStream)) {
            fatalExit("errore di scrittura... (E10)", ExitCode::WriteError);
        }
        if (verification.altered > 0) {
            // The destination stays as written: the pieces named above are to be fetched
            // again.
            refuseAlteredJoin();
        }
        return;
    }
    if (verification.altered > 0) {
        removeReplacement(state.replacement, state.outputStream);
        refuseAlteredJoin();
    }
    replaceDestinationOrExit(state);
}

// One piece found to differ, in a join written whole into a file of its own: made again
// in place from the parity piece, and the whole join proved by the source's SHA-256.
void mendAlteredOrExit(RunState& state, const Join& join, Verification& verification) {
    ParityPiece& parity = verification.parity;
    const std::int64_t piece = verification.firstAltered;
    const char* why = nullptr;
    if (state.replacement.temporary == nullptr) {
        why = "il pezzo diverso " CP850_E_GRAVE " gi" CP850_A_GRAVE " nel file unito";
    } else {
        why = whyParityCannotMend(parity, verification.altered, state.readBuffer);
    }
    if (why != nullptr) {
        tellParityCannotMend(parity, why);
        return;
    }
    std::array<Sha256Digest, 2> digests{};
    std::int64_t unreadable = 0;
    const Rebuild outcome = mendInPlace(parity, state.pieces, piece,
                                        verification.joined[static_cast<std::size_t>(piece - 1)],
                                        state.outputStream, digests, unreadable);
    if (!rebuiltOrExit(parity, outcome, unreadable)) {
        return;
    }
    const SumsLines& lines = *verification.lines;
    if (digests[0] != lines.digests[static_cast<std::size_t>(piece - 1)] ||
        digests[1] != lines.digests[static_cast<std::size_t>(join.pieces)]) {
        tellParityCannotMend(parity, "il pezzo ricostruito non corrisponde al suo SHA-256");
        return;
    }
    parity.rebuilt = piece;
    verification.altered = 0;
    tellRebuilt(state, piece);
}

// After the join and its verdicts, under "/verifica": a piece found to differ is mended
// where it can be; a piece made again during the join is proved by the whole join's
// digest; a parity piece not needed is checked, so that a damaged one is named.
void settleWithParityOrExit(RunState& state, const Join& join, Verification& verification) {
    ParityPiece& parity = verification.parity;
    if (verification.altered > 0) {
        if (verification.altered == 1 && parity.rebuilt == 0 && parityUsable(parity)) {
            mendAlteredOrExit(state, join, verification);
            return;
        }
        // The piece made again is the one that differs: its verdict told why already.
        if (verification.altered == 1 && verification.firstAltered == parity.rebuilt) {
            return;
        }
        const std::int64_t bad = verification.altered + (parity.rebuilt != 0 ? 1 : 0);
        const char* why = whyParityCannotMend(parity, bad, state.readBuffer);
        if (why != nullptr) {
            tellParityCannotMend(parity, why);
        }
        return;
    }
    if (parity.rebuilt != 0) {
        if (verification.sourceDigest !=
            verification.lines->digests[static_cast<std::size_t>(join.pieces)]) {
            tellParityCannotMend(parity, "il file unito non corrisponde allo SHA-256 del sorgente");
            verification.altered = 1;
        }
        return;
    }
    if (parityUsable(parity)) {
        whyParityCannotMend(parity, 1, state.readBuffer);
        warnOfUnneededParity(parity);
    }
}

} // namespace

Join applyDestinationRule(const BuildArguments& arguments, const RunSettings& settings,
                          const PieceList& pieces) {
    const std::int64_t names = pieceCount(pieces);
    Join join;
    if (settings.listFileGiven) {
        join.destination = arguments.destinationName;
        join.pieces = names;
    } else {
        join.destination = names > 0 ? pieceNameAt(pieces, names) : nullptr;
        join.pieces = names > 0 ? names - 1 : 0;
    }
    return join;
}

void runBuild(RunState& state, const BuildArguments& arguments, std::int64_t startTime) {
    if (state.settings.verify) {
        openHashLibraryOrExit("E36");
    }
    Join join = applyDestinationRule(arguments, state.settings, state.pieces);
    checkCommandLineOrExit(state.settings, join);
    checkBufferSizeOrExit(state.settings);
    recordClosedFile(join.list, state.settings.listFileGiven ? state.settings.listPath : nullptr);
    join.intoStandardOutput = keepTextsOutOfTheDestinationOrExit(join);
    EarlyLooks early;
    refuseExistingDestinationOrExit(state, join, early);
    allocateBuffersOrExit(state, "errore: memoria stack insufficiente (E2).",
                          "errore: memoria stack insufficiente (E3).");
    reportBufferSizes(state.settings);
    LostPieces lost;
    std::uint64_t total = lookUpEveryPieceOrExit(state, join, early, lost);
    early.reset();
    Verification verification;
    if (state.settings.verify) {
        readParityPiece(verification.parity, pieceNameAt(state.pieces, 1), arguments.parityPath,
                        state.readBuffer);
        readSumsOrExit(state, join, verification, lost);
        if (verification.parity.rebuilt != 0 && total != unknownTotal) {
            total += verification.parity.set
                         .sizes[static_cast<std::size_t>(verification.parity.rebuilt - 1)];
        }
    }
    if (isStandardStreamName(join.destination)) {
        openStandardOutputOrExit(state, join);
    } else {
        openDestinationOrExit(state, join, verification);
    }
    RunShare share{1, static_cast<std::uint64_t>(join.pieces), 0, total, monotonicMilliseconds()};
    Verdicts verdicts;
    verdicts.waitEachPiece = !state.settings.quiet && standardOutputIsTerminal();
    runInFlight = &state;
    verificationInFlight = &verification;
    verdictsInFlight = &verdicts;
    state.beforeFatalText = tellOwedVerdicts;
    for (std::int64_t i = 1; i <= join.pieces; ++i) {
        joinPieceOrExit(state, i, join, share, verification, verdicts);
    }
    if (state.hashes != nullptr) {
        if (verification.sourceLane) {
            finishLane(*state.hashes, 1, &verification.sourceDigest);
        }
        tellVerdictsOrExit(state, verification, verdicts, join.pieces, true);
        if (!awaitHashLine(*state.hashes)) {
            failHash();
        }
    }
    state.beforeFatalText = nullptr;
    runInFlight = nullptr;
    state.hashes.reset();
    if (state.settings.verify) {
        settleWithParityOrExit(state, join, verification);
    }
    finishDestinationOrExit(state, verification);
    if (state.settings.quiet) {
        return;
    }
    if (verification.parity.rebuilt != 0) {
        outText("verifica SHA-256: il file unito " CP850_E_GRAVE
                " integro, con un pezzo ricostruito.\n");
    } else if (state.settings.verify) {
        outText("verifica SHA-256: tutti i pezzi sono integri.\n");
    }
    outPrintf("'%s'...creato.\n", join.destination);
    if (state.settings.timeFlag) {
        reportElapsed(startTime);
    }
}
