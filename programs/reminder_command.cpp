#include "reminder_command.h"

#include "ascii_case.h"
#include "byte_stream.h"
#include "fatal_exit.h"
#include "name_encoding.h"
#include "same_file.h"
#include "start_up.h"
#include "text_lines.h"
#include "text_streams.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

[[noreturn]] void failForMemory() {
    fatalExit("errore: troppi files... (E11)", ExitCode::OutOfMemory);
}

// A reminder that cannot serve: its path first, then the text, as for a list file.
[[noreturn]] void refuseReminder(const RunState& state, const char* path, const char* text,
                                 ExitCode code) {
    if (!state.settings.quiet) {
        errPrintf("%s: ", path);
    }
    fatalExit(text, code);
}

// The first line of the reminder, in UTF-8 on Windows (textOfCommandLine), into `text`.
// Missing: no such file, or it cannot be opened.
enum class FirstLine { Ok, Missing, ReadError, OutOfMemory };
FirstLine readFirstLine(const char* path, GrowingBuffer& text, std::size_t& length) {
    ByteStream* file = openForReading(path);
    if (file == nullptr) {
        return FirstLine::Missing;
    }
    TextReader reader{file, LoneCr::IsAByte};
    skipByteOrderMark(reader);
    GrowingBuffer line;
    std::size_t bytes = 0;
    const bool read = readTextLine(reader, line, bytes) != ::LineRead::OutOfMemory;
    const bool failed = streamFailed(file);
    closeStream(file);
    if (failed) {
        return FirstLine::ReadError;
    }
    if (!read) {
        return FirstLine::OutOfMemory;
    }
    std::string_view raw(line.bytes.get(), bytes);
    if (!raw.empty() && raw.back() == '\n') {
        raw.remove_suffix(1);
    }
    length = 0;
    if (!text.reserve(raw.size() * listNameRoomPerByte + 1) ||
        !textOfCommandLine(raw, text.bytes.get(), text.size, length)) {
        return FirstLine::OutOfMemory;
    }
    return FirstLine::Ok;
}

std::unique_ptr<char[]> copyOf(std::string_view text) {
    std::unique_ptr<char[]> copy(new (std::nothrow) char[text.size() + 1]);
    if (copy != nullptr) {
        std::copy(text.begin(), text.end(), copy.get());
        copy[text.size()] = '\0';
    }
    return copy;
}

// Whether a word of the reminder is an option to build, one of both programs' or its
// own; the options are looked at without being taken.
bool isOptionWord(const char* word) {
    RunSettings scratch;
    return takeOption(word, scratch, false) != OptionOutcome::NotAnOption || isReminderOption(word);
}

} // namespace

bool splitCommandWords(std::string_view line, PieceList& words) {
    GrowingBuffer word;
    if (!word.reserve(line.size() + 1)) {
        return false;
    }
    std::size_t length = 0;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord && !appendPieceName(words, std::string_view(word.bytes.get(), length))) {
                return false;
            }
            inWord = false;
            length = 0;
            continue;
        }
        inWord = true;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
            ++i;
        }
        word.bytes[length++] = c;
    }
    return !inWord || appendPieceName(words, std::string_view(word.bytes.get(), length));
}

void takeReminderOrExit(RunState& state, BuildArguments& arguments) {
    RunSettings& settings = state.settings;
    const char* path = arguments.reminderPath;
    // The names of the join come from the reminder; the command line may give one, the
    // destination.
    if (settings.listFileGiven || pieceCount(state.pieces) > 1) {
        if (!settings.quiet) {
            errPrintf("%s\n\nSintassi:\n\n\tBuild [opt] /ricorda[=file] [destfile]\n", banner());
        }
        fatalExit("\nlinea di comando errata... (E1)", ExitCode::BadCommandLine);
    }
    GrowingBuffer line;
    std::size_t length = 0;
    switch (readFirstLine(path, line, length)) {
    case FirstLine::Missing:
        refuseReminder(state, path, "file non trovato! (E30)", ExitCode::NotFound);
    case FirstLine::ReadError:
        refuseReminder(state, path, "errore di lettura. (E31)", ExitCode::ReadError);
    case FirstLine::OutOfMemory:
        failForMemory();
    case FirstLine::Ok:
        break;
    }
    PieceList words;
    if (!splitCommandWords({line.bytes.get(), length}, words)) {
        failForMemory();
    }
    const std::int64_t count = pieceCount(words);
    if (count == 0 || !equalsIgnoringCase(pieceNameAt(words, 1), "BUILD")) {
        releasePieceList(words);
        refuseReminder(state, path,
                       "non " CP850_E_GRAVE " un promemoria: la prima riga non comincia con "
                       "BUILD. (E29)",
                       ExitCode::BadCommandLine);
    }
    // The destination given on the command line, kept while the names are taken.
    std::unique_ptr<char[]> given;
    if (pieceCount(state.pieces) == 1 &&
        (given = copyOf(pieceNameAt(state.pieces, 1))) == nullptr) {
        failForMemory();
    }
    releasePieceList(state.pieces);
    PieceList names;
    bool listForm = false;
    for (std::int64_t i = 2; i <= count; ++i) {
        const char* word = pieceNameAt(words, i);
        if (equalsIgnoringCase(word, "/verifica")) {
            settings.verify = true;
        } else if (word[0] == '@' && !listForm && pieceCount(names) == 0) {
            // The list form names the reminder itself, whose list section build reads.
            FileIdentity reminder;
            if (!queryFileIdentity(path, reminder) || !stillDenotes(word + 1, reminder)) {
                refuseReminder(state, path,
                               "la lista del promemoria non " CP850_E_GRAVE
                               " il promemoria stesso. (E33)",
                               ExitCode::BadCommandLine);
            }
            listForm = true;
        } else if (isOptionWord(word)) {
            if (!settings.quiet) {
                errPrintf("%s: %s: ", path, word);
            }
            fatalExit("opzione non ammessa in un promemoria. (E32)", ExitCode::BadCommandLine);
        } else if (!appendPieceName(names, word)) {
            failForMemory();
        }
    }
    // The reminder's destination, its last name, is replaced by the one given; in the
    // list form it is the name after the list, the pieces those of the list section.
    const std::int64_t named = pieceCount(names);
    if (listForm) {
        settings.listFileGiven = true;
        settings.listPath = path;
        arguments.ownedDestination = given != nullptr ? std::move(given)
                                     : named > 0      ? copyOf(pieceNameAt(names, 1))
                                                      : nullptr;
        arguments.destinationName = arguments.ownedDestination.get();
    } else {
        const std::int64_t kept = given != nullptr && named > 0 ? named - 1 : named;
        for (std::int64_t i = 1; i <= kept; ++i) {
            if (!appendPieceName(state.pieces, pieceNameAt(names, i))) {
                failForMemory();
            }
        }
        if (given != nullptr && !appendPieceName(state.pieces, given.get())) {
            failForMemory();
        }
    }
    releasePieceList(names);
    releasePieceList(words);
}
