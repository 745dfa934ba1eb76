/*
 * Writes RICORDA.TXT into the directory of the first piece, with the BUILD command that rejoins
 * the pieces. The path is first compared with the source and the pieces, then the user is asked
 * about an existing file, and only then is it opened. A coincidence or a refusal merely skips the
 * reminder, while a failure to open or write ends the process.
 */
#include "split_run.h"

#include "byte_stream.h"
#include "file_system.h"
#include "frame.h"
#include "piece_list.h"
#include "text_streams.h"

namespace {

// The two forms of the content: the build command alone, or the command on the list
// file followed by the list itself.
std::string reminderContent(const char* source, std::int64_t pieces) {
    std::string content = "BUILD ";
    // For source s.txt and pieces a.1 and a.2 the plain form is "BUILD a.1 a.2 s.txt". With list
    // file L it is "BUILD @L s.txt", two blank lines, then a.1 and a.2 on their own lines between
    // "@split" and "@fine".
    if (settings.listFileGiven) {
        content += "@" + settings.listPath + " " + source + "\n\n\n@split\n";
        for (std::int64_t j = 1; j <= pieces; ++j) {
            content += std::string(pieceNameAt(j)) + "\n";
        }
        content += "@fine\n";
    } else {
        for (std::int64_t j = 1; j <= pieces; ++j) {
            content += std::string(pieceNameAt(j)) + " ";
        }
        content += std::string(source) + "\n";
    }
    return content;
}

// Whether writing the reminder would overwrite the source or a piece.
bool coincidesWithData(const std::string& path, const char* source, std::int64_t pieces) {
    FileIdentity reminder;
    FileIdentity other;
    // A reminder that does not exist yet has no identity to compare, so the test falls through to
    // the pieces.
    if (queryFileIdentity(path.c_str(), reminder) && queryFileIdentity(source, other) &&
        sameFile(reminder, other)) {
        return true;
    }
    return coincidesWithPiece(path.c_str(), pieces);
}

void failToWrite() {
    fatalExit("errore di scrittura... (E16)\n", ExitCode::WriteError);
}

} // namespace

// Keeps the separator: "c:\doc\a.01" gives "c:\doc\" and "c:a.01" gives "c:". A bare "a.01" gives
// an empty prefix, which means the current directory.
std::string directoryPrefix(const std::string& name) {
    std::size_t end = name.rfind('\\');
    if (end == std::string::npos) {
        end = name.find(':');
    }
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

void writeReminderFile(const char* source, std::int64_t pieces) {
    const std::string path = directoryPrefix(pieceNameAt(1)) + "RICORDA.TXT";
    if (!settings.quiet) {
        outPrintf("creazione '%s'\n", path.c_str());
    }
    if (coincidesWithData(path, source, pieces)) {
        errPrintf("... %s non scritto: coincide con un pezzo o con il file sorgente. (W4)\n",
                  path.c_str());
        return;
    }
    if (pathExists(path.c_str()) && settings.overwriteMode != OverwriteMode::OverwriteAll) {
        outPrintf("%s: file gi" CP850_A_GRAVE " esistente!\n", path.c_str());
        PromptAnswer answer = askContinue();
        // The cast relies on PromptAnswer and OverwriteMode having matching values.
        settings.overwriteMode = static_cast<OverwriteMode>(answer);
        if (answer == PromptAnswer::Terminate || answer == PromptAnswer::No) {
            errPrintf("creazione file '%s' abortita. (W2)\nO.K.\n", path.c_str());
            return;
        }
    }
    ByteStream* file = openForWriting(path.c_str());
    if (file == nullptr) {
        fatalExit("errore: file non accessibile... (E15)", ExitCode::CannotCreate);
    }
    // Written out and closed before "O.K.", so that a full disk is reported.
    bool written = writeText(file, reminderContent(source, pieces)) && flushStream(file);
    // The close stands first in the condition so that the stream is closed even when writing
    // failed.
    if (!closeStream(file) || !written) {
        failToWrite();
    }
    if (!settings.quiet) {
        outText("O.K.\n");
    }
}
