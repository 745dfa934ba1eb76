#include "reminder_file.h"

#include "byte_stream.h"
#include "fatal_exit.h"
#include "file_system.h"
#include "hash_line.h"
#include "name_encoding.h"
#include "parity_file.h"
#include "same_file.h"
#include "sums_file.h"
#include "text_streams.h"
#include "write_door.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace {

// A word of the command line: a name that holds a blank, a tab, a character that cmd.exe
// acts on outside double quotes (& | < > ^ ( ) , ; =) or a '%' stands in double quotes,
// so that the line, run by cmd.exe, passes it as one argument and runs no other command.
// Each '%' is doubled: in a batch file, the way the reminder is meant to be run, it reads
// back as the name, and no part of the line is expanded away; typed at the prompt the
// word names no file, and build refuses it with nothing written. All the words of the
// line are in one encoding (`inUtf8`).
bool writeCommandWord(ByteStream* file, std::string_view word, bool inUtf8) {
    const bool quoted = word.find_first_of(" \t&|<>^(),;=%") != std::string_view::npos;
    bool written = !quoted || writeText(file, "\"");
    for (std::size_t start = 0; written;) {
        const std::size_t percent = word.find('%', start);
        const std::string_view part = word.substr(start, percent - start);
        written = writeReminderName(file, part, ReminderPart::CommandLine, inUtf8);
        if (percent == std::string_view::npos) {
            break;
        }
        written = written && writeText(file, "%%");
        start = percent + 1;
    }
    return written && (!quoted || writeText(file, "\""));
}

// Whether the first line goes in UTF-8: only when one of its words has no form in the
// code page of the console that runs it; otherwise all of them are in that code page, so
// that some code page reads the line whole.
bool commandLineInUtf8(const RunState& state, const char* source, std::int64_t pieces,
                       const char* listPath) {
    if (!nameFitsReminderPart(source, ReminderPart::CommandLine)) {
        return true;
    }
    if (listPath != nullptr) {
        return !nameFitsReminderPart(listPath, ReminderPart::CommandLine);
    }
    for (std::int64_t j = 1; j <= pieces; ++j) {
        if (!nameFitsReminderPart(pieceNameAt(state.pieces, j), ReminderPart::CommandLine)) {
            return true;
        }
    }
    return false;
}

// The two forms of the content: the build command alone, or the command on the list
// file followed by the list itself, whose lines hold the names bare, one a line; each
// name in the encoding its reader takes (writeReminderName). Written name by name, so
// that no copy of the whole list is made.
bool writeReminderContent(ByteStream* file, const RunState& state, const char* source,
                          std::int64_t pieces, const char* listPath, bool verified) {
    const bool inUtf8 = commandLineInUtf8(state, source, pieces, listPath);
    bool written = writeText(file, verified ? "BUILD /verifica " : "BUILD ");
    if (listPath != nullptr) {
        written = written && writeText(file, "@") && writeCommandWord(file, listPath, inUtf8) &&
                  writeText(file, " ") && writeCommandWord(file, source, inUtf8) &&
                  writeText(file, "\n\n\n@split\n");
        for (std::int64_t j = 1; written && j <= pieces; ++j) {
            written = writeReminderName(file, pieceNameAt(state.pieces, j),
                                        ReminderPart::ListSection, false) &&
                      writeText(file, "\n");
        }
        return written && writeText(file, "@fine\n");
    }
    for (std::int64_t j = 1; written && j <= pieces; ++j) {
        written =
            writeCommandWord(file, pieceNameAt(state.pieces, j), inUtf8) && writeText(file, " ");
    }
    return written && writeCommandWord(file, source, inUtf8) && writeText(file, "\n");
}

constexpr char reminderName[] = "RICORDA.TXT";

// The texts of a file written beside the first piece that cannot be.
struct BesideTexts {
    const char* cannotOpen; // exit code CannotCreate
    const char* writeError; // exit code WriteError
};

// Opens a file beside the first piece through the door, as every piece: its creation
// line first; the answer All is kept; one of the run's files (`runFiles`) is passed over
// with a warning, never emptied. Returns the stream, with the write buffer, which the
// pieces have left free; nullptr when the file is passed over.
ByteStream* openBesideOrExit(RunState& state, const char* path, const BesideTexts& texts,
                             std::span<const RunFile> runFiles) {
    RunSettings& settings = state.settings;
    if (!settings.quiet) {
        outPrintf("creazione '%s'\n", path);
    }
    WriteRequest request;
    request.path = path;
    request.ask = settings.overwriteMode != OverwriteMode::OverwriteAll;
    request.notice = {"%s: file gi" CP850_A_GRAVE " esistente!\n", TextStream::Output};
    request.runFiles = runFiles;
    ByteStream* file = nullptr;
    switch (openToWrite(request, file).answer) {
    case DoorAnswer::RunFile:
        errPrintf("... %s non scritto: coincide con un pezzo o con il file sorgente. (W4)\n", path);
        return nullptr;
    case DoorAnswer::Declined:
        errPrintf("creazione file '%s' abortita. (W2)\nO.K.\n", path);
        return nullptr;
    case DoorAnswer::CannotOpen:
    case DoorAnswer::OutOfMemory: // not met: the door makes no name for such a file
        fatalExit(texts.cannotOpen, ExitCode::CannotCreate);
    case DoorAnswer::ReadyAll:
        settings.overwriteMode = OverwriteMode::OverwriteAll;
        break;
    case DoorAnswer::Ready:
        break;
    }
    // Without the write buffer the stream's own small buffer serves.
    setStreamBuffer(file, state.writeBuffer.data(), state.writeBuffer.size());
    return file;
}

// Written out and closed before "O.K.", so that a full disk is reported.
void closeBesideOrExit(const RunState& state, ByteStream* file, bool written,
                       const BesideTexts& texts) {
    written = written && flushStream(file);
    if (!closeStream(file) || !written) {
        fatalExit(texts.writeError, ExitCode::WriteError);
    }
    if (!state.settings.quiet) {
        outText("O.K.\n");
    }
}

// The path of a file beside the first piece; without memory for it, the run ends as
// when a name cannot be stored.
std::unique_ptr<char[]> besidePathOrExit(const RunState& state, const char* name) {
    std::unique_ptr<char[]> path = pathBesideFirstPiece(pieceNameAt(state.pieces, 1), name);
    if (path == nullptr) {
        fatalExit("errore: troppi files... (E17)", ExitCode::OutOfMemory);
    }
    return path;
}

// A sums file left beside a reminder that no longer names its pieces: its lines would
// be taken for those of the pieces just made. A file of this run at that name (a piece,
// the reminder itself) is none.
void warnOfStaleSums(const char* reminderPath, const char* sumsPath, PieceFiles& files) {
    const SplitRunFiles run = splitRunFiles(files);
    RunFile reminder;
    reminder.role = RunFileRole::Reminder;
    reminder.name = reminderPath;
    const RunFile ours[] = {run.source, run.pieces, reminder};
    FileIdentity sums;
    if (queryFileIdentity(sumsPath, sums) &&
        whichRunFile(ours, sums, nullptr) == RunFileRole::None) {
        errPrintf("... %s appartiene ad altri pezzi: lasciato com'" CP850_E_GRAVE ". (W5)\n",
                  sumsPath);
    }
}

// The names of the pieces in RICORDA.SHA256, each as seen from its folder, so that the
// file serves wherever the medium is mounted: the absolute form of that folder, and of
// the last piece's folder, which the next piece shares as a rule.
struct SumsNames {
    const char* sumsPath = nullptr;
    std::unique_ptr<char[]> from;
    bool fromKnown = false;
    std::string_view folderGiven;
    std::unique_ptr<char[]> folder;
};

std::unique_ptr<char[]> absoluteFolderOrExit(std::string_view name) {
    bool outOfMemory = false;
    std::unique_ptr<char[]> folder = absoluteFolderOf(name, outOfMemory);
    if (outOfMemory) {
        fatalExit("errore: troppi files... (E17)", ExitCode::OutOfMemory);
    }
    return folder;
}

// A piece's name as seen from the sums file's folder; as given where a folder cannot be
// told.
std::unique_ptr<char[]> nameInSumsOrExit(SumsNames& names, const char* piece) {
    if (!names.fromKnown) {
        names.from = absoluteFolderOrExit(names.sumsPath);
        names.fromKnown = true;
    }
    const std::string_view name = piece;
    const std::string_view folderGiven = directoryPart(name);
    if (names.folder == nullptr || folderGiven != names.folderGiven) {
        names.folder = absoluteFolderOrExit(name);
        names.folderGiven = folderGiven;
    }
    std::unique_ptr<char[]> seen =
        names.from != nullptr && names.folder != nullptr
            ? nameSeenFrom(names.from.get(), names.folder.get(), name.substr(folderGiven.size()))
            : pathBesideFirstPiece("", name);
    if (seen == nullptr) {
        fatalExit("errore: troppi files... (E17)", ExitCode::OutOfMemory);
    }
    return seen;
}

} // namespace

std::unique_ptr<char[]> sumsPathOrExit(const RunState& state) {
    return besidePathOrExit(state, sumsFileName);
}

std::unique_ptr<char[]> parityPathOrExit(const RunState& state) {
    return besidePathOrExit(state, parityFileName);
}

void writeReminderFileOrExit(RunState& state, const char* source, std::int64_t pieces,
                             PieceFiles& files, const ReminderFacts& facts) {
    const std::unique_ptr<char[]> beside = besidePathOrExit(state, reminderName);
    const char* path = beside.get();
    constexpr BesideTexts texts = {"errore: file non accessibile... (E15)",
                                   "errore di scrittura... (E16)\n"};
    // The reminder must not be the source, a piece, nor the sums file or the parity piece
    // written before it.
    ClosedRunFile sums;
    recordClosedFile(sums, facts.sumsWritten ? facts.sumsPath : nullptr);
    ClosedRunFile parity;
    recordClosedFile(parity, facts.parityWritten ? facts.parityPath : nullptr);
    const SplitRunFiles run = splitRunFiles(files);
    RunFile sumsFile;
    sumsFile.role = RunFileRole::Sums;
    sumsFile.closed = &sums;
    RunFile parityFile;
    parityFile.role = RunFileRole::Parity;
    parityFile.closed = &parity;
    const RunFile runFiles[] = {run.source, run.pieces, sumsFile, parityFile};
    ByteStream* file = openBesideOrExit(state, path, texts, runFiles);
    if (file == nullptr) {
        return;
    }
    // The list the command names: the one given, the reminder itself, or none.
    const char* listPath = facts.form == ReminderForm::ItsOwnList ? path
                           : state.settings.listFileGiven         ? state.settings.listPath
                                                                  : nullptr;
    const bool verified = facts.sumsWritten || facts.parityWritten;
    closeBesideOrExit(state, file,
                      writeReminderContent(file, state, source, pieces, listPath, verified), texts);
    if (!facts.sumsWritten) {
        const std::unique_ptr<char[]> sumsPath = besidePathOrExit(state, sumsFileName);
        warnOfStaleSums(path, sumsPath.get(), files);
    }
}

bool writeSumsFileOrExit(RunState& state, const char* path, const char* source, std::int64_t pieces,
                         PieceFiles& files, std::span<const Sha256Digest> digests,
                         const char* parityPath) {
    const std::unique_ptr<char[]> reminderPath = besidePathOrExit(state, reminderName);
    constexpr BesideTexts texts = {"errore: file non accessibile... (E31)",
                                   "errore di scrittura... (E32)\n"};
    // The sums file must not be the source, a piece, the list file, nor the file that the
    // reminder's name, or the parity piece's, denotes now: they come after it and would
    // empty it.
    const SplitRunFiles run = splitRunFiles(files);
    RunFile reminder;
    reminder.role = RunFileRole::Reminder;
    reminder.name = reminderPath.get();
    RunFile parity;
    parity.role = RunFileRole::Parity;
    parity.name = parityPath;
    const RunFile runFiles[] = {run.source, run.pieces, run.list, reminder, parity};
    ByteStream* file = openBesideOrExit(state, path, texts, runFiles);
    if (file == nullptr) {
        return false;
    }
    SumsNames names;
    names.sumsPath = path;
    bool written = true;
    for (std::int64_t j = 1; written && j <= pieces; ++j) {
        written = writeSumsLine(file, digests[static_cast<std::size_t>(j - 1)],
                                nameInSumsOrExit(names, pieceNameAt(state.pieces, j)).get());
    }
    // The source by its name alone: it is not on the medium, and a bare "-" would be
    // standard input to sha256sum.
    const std::string_view sourceName = source;
    written = written && writeSumsLine(file, digests[static_cast<std::size_t>(pieces)],
                                       sourceName.substr(directoryPart(sourceName).size()));
    closeBesideOrExit(state, file, written, texts);
    return true;
}

namespace {

// The parity bytes are made a band at a time, each piece read back into the scratch
// buffer and XORed into the band: half a MiB in all, whatever the pieces' size. A band
// is half of what the hash line holds, so that the lane hashes one while the next is
// made.
constexpr std::size_t parityBand = std::size_t{256} << 10;
constexpr std::size_t parityScratch = std::size_t{256} << 10;

[[noreturn]] void failParityRead(const char* piece) {
    constexpr char format[] = "errore di lettura di '%s' per RICORDA.PAR... (E44)";
    const std::size_t room = sizeof format + std::strlen(piece);
    const std::unique_ptr<char[]> text(new (std::nothrow) char[room]);
    if (text != nullptr) {
        std::snprintf(text.get(), room, format, piece);
    }
    fatalExit(text != nullptr ? text.get() : "errore di lettura per RICORDA.PAR... (E44)",
              ExitCode::ReadError);
}

// The header: the source's entry, then each piece's, with the names as the sums file
// gives them. Without `writer` the names are only measured: their bytes in all.
std::uint64_t parityNamesOrExit(RunState& state, std::int64_t pieces, const ParityFacts& facts,
                                ParityHeaderWriter* writer, bool& written) {
    const std::string_view sourceName =
        std::string_view(facts.source).substr(directoryPart(facts.source).size());
    const auto last = static_cast<std::size_t>(pieces);
    std::uint64_t bytes = sourceName.size();
    if (writer != nullptr) {
        written = written &&
                  writeParityEntry(*writer, facts.sizes[last], facts.digests[last], sourceName);
    }
    SumsNames names;
    names.sumsPath = facts.path;
    for (std::int64_t j = 1; written && j <= pieces; ++j) {
        const std::unique_ptr<char[]> name = nameInSumsOrExit(names, pieceNameAt(state.pieces, j));
        const std::string_view seen = name.get();
        bytes += seen.size();
        const auto at = static_cast<std::size_t>(j - 1);
        if (writer != nullptr) {
            written = writeParityEntry(*writer, facts.sizes[at], facts.digests[at], seen);
        }
    }
    return bytes;
}

// The parity bytes, band by band, each handed to the hash line of the run's state as it
// is written; false on a write error.
bool writeParityBandsOrExit(RunState& state, ByteStream* file, std::int64_t pieces,
                            const ParityFacts& facts, std::uint64_t parityLength) {
    const auto count = static_cast<std::size_t>(pieces);
    std::unique_ptr<ParitySource[]> sources(new (std::nothrow) ParitySource[count]);
    std::unique_ptr<unsigned char[]> band(new (std::nothrow) unsigned char[parityBand]);
    ParityInputs inputs;
    if (sources == nullptr || band == nullptr) {
        fatalExit("errore: troppi files... (E17)", ExitCode::OutOfMemory);
    }
    for (std::size_t j = 0; j < count; ++j) {
        sources[j].path = pieceNameAt(state.pieces, static_cast<std::int64_t>(j) + 1);
        sources[j].size = facts.sizes[j];
    }
    if (!startParityInputs(inputs, {sources.get(), count}, parityScratch)) {
        fatalExit("errore: troppi files... (E17)", ExitCode::OutOfMemory);
    }
    bool written = true;
    for (std::uint64_t offset = 0; written && offset < parityLength;) {
        const auto part =
            static_cast<std::size_t>(std::min<std::uint64_t>(parityLength - offset, parityBand));
        const std::span<unsigned char> bytes(band.get(), part);
        const std::size_t failed = xorBand(inputs, offset, bytes);
        if (failed < count) {
            stopParityInputs(inputs);
            failParityRead(sources[failed].path);
        }
        feedHashLine(*state.hashes, bytes);
        written = writeParityBytes(file, bytes);
        offset += part;
    }
    stopParityInputs(inputs);
    return written;
}

} // namespace

bool writeParityFileOrExit(RunState& state, std::int64_t pieces, PieceFiles& files,
                           const ParityFacts& facts) {
    const std::unique_ptr<char[]> reminderPath = besidePathOrExit(state, reminderName);
    constexpr BesideTexts texts = {"errore: file non accessibile... (E42)",
                                   "errore di scrittura... (E43)\n"};
    // The parity piece must not be the source, a piece, the list file, the sums file
    // written, nor the file that the reminder's name denotes now.
    ClosedRunFile sums;
    recordClosedFile(sums, facts.sumsPath);
    const SplitRunFiles run = splitRunFiles(files);
    RunFile sumsFile;
    sumsFile.role = RunFileRole::Sums;
    sumsFile.closed = &sums;
    RunFile reminder;
    reminder.role = RunFileRole::Reminder;
    reminder.name = reminderPath.get();
    const RunFile runFiles[] = {run.source, run.pieces, run.list, sumsFile, reminder};
    ByteStream* file = openBesideOrExit(state, facts.path, texts, runFiles);
    if (file == nullptr) {
        return false;
    }
    const auto count = static_cast<std::size_t>(pieces);
    const std::span<const std::uint64_t> sizes = facts.sizes.first(count);
    const std::uint64_t parityLength = *std::max_element(sizes.begin(), sizes.end());
    bool written = true;
    const std::uint64_t nameBytes = parityNamesOrExit(state, pieces, facts, nullptr, written);
    ParityHeaderWriter writer;
    writer.file = file;
    written = writeParityHeaderStart(writer, static_cast<std::uint32_t>(pieces),
                                     parityHeaderLength(count, nameBytes), parityLength);
    if (writer.hash == nullptr) {
        fatalExit("errore: impossibile calcolare lo SHA-256... (E35)", ExitCode::HashFailed);
    }
    parityNamesOrExit(state, pieces, facts, &writer, written);
    switch (startHashLine(1, state.hashes)) {
    case HashStart::OutOfMemory:
        fatalExit("errore: troppi files... (E17)", ExitCode::OutOfMemory);
    case HashStart::Failed:
        fatalExit("errore: impossibile calcolare lo SHA-256... (E35)", ExitCode::HashFailed);
    case HashStart::Started:
        break;
    }
    written = written && writeParityBandsOrExit(state, file, pieces, facts, parityLength);
    Sha256Digest parityDigest{};
    finishLane(*state.hashes, 0, &parityDigest);
    const bool hashed = awaitHashLine(*state.hashes);
    state.hashes.reset();
    if (!hashed) {
        fatalExit("errore: impossibile calcolare lo SHA-256... (E35)", ExitCode::HashFailed);
    }
    written = written && writeParityTrailer(writer, parityDigest);
    closeBesideOrExit(state, file, written, texts);
    return true;
}
