#include "reminder_file.h"

#include "byte_stream.h"
#include "fatal_exit.h"
#include "file_system.h"
#include "name_encoding.h"
#include "same_file.h"
#include "sums_file.h"
#include "text_streams.h"
#include "write_door.h"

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

void writeReminderFileOrExit(RunState& state, const char* source, std::int64_t pieces,
                             PieceFiles& files, const ReminderFacts& facts) {
    const std::unique_ptr<char[]> beside = besidePathOrExit(state, reminderName);
    const char* path = beside.get();
    constexpr BesideTexts texts = {"errore: file non accessibile... (E15)",
                                   "errore di scrittura... (E16)\n"};
    // The reminder must not be the source, a piece, nor the sums file written before it.
    ClosedRunFile sums;
    recordClosedFile(sums, facts.sumsWritten ? facts.sumsPath : nullptr);
    const SplitRunFiles run = splitRunFiles(files);
    RunFile sumsFile;
    sumsFile.role = RunFileRole::Sums;
    sumsFile.closed = &sums;
    const RunFile runFiles[] = {run.source, run.pieces, sumsFile};
    ByteStream* file = openBesideOrExit(state, path, texts, runFiles);
    if (file == nullptr) {
        return;
    }
    // The list the command names: the one given, the reminder itself, or none.
    const char* listPath = facts.form == ReminderForm::ItsOwnList ? path
                           : state.settings.listFileGiven         ? state.settings.listPath
                                                                  : nullptr;
    closeBesideOrExit(
        state, file, writeReminderContent(file, state, source, pieces, listPath, facts.sumsWritten),
        texts);
    if (!facts.sumsWritten) {
        const std::unique_ptr<char[]> sumsPath = besidePathOrExit(state, sumsFileName);
        warnOfStaleSums(path, sumsPath.get(), files);
    }
}

bool writeSumsFileOrExit(RunState& state, const char* path, const char* source, std::int64_t pieces,
                         PieceFiles& files, std::span<const Sha256Digest> digests) {
    const std::unique_ptr<char[]> reminderPath = besidePathOrExit(state, reminderName);
    constexpr BesideTexts texts = {"errore: file non accessibile... (E31)",
                                   "errore di scrittura... (E32)\n"};
    // The sums file must not be the source, a piece, the list file, nor the file that the
    // reminder's name denotes now: the reminder comes after it and would empty it.
    const SplitRunFiles run = splitRunFiles(files);
    RunFile reminder;
    reminder.role = RunFileRole::Reminder;
    reminder.name = reminderPath.get();
    const RunFile runFiles[] = {run.source, run.pieces, run.list, reminder};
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
