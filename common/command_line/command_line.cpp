/*
 * Recognises the shared options through a table and judges the list file. takeOption deals with
 * the help words first, then rowOf finds the row of the argument, and the row's own functions say
 * whether the option was taken before and set it if not. An argument without a row goes back to
 * the caller as NotAnOption. reportListOutcome is for after the options, since it uses the list
 * path and the quiet flag they set.
 */
#include "command_line.h"

#include "ascii_case.h"
#include "list_file.h"
#include "text_streams.h"

#include <limits>

void warnIgnored(const char* argument) {
    errPrintf("... %s ignorato: parametro duplicato. (W1)\n", argument);
}

namespace {

// One option both programs take: its word (letters in any case; a word that ends in '='
// or is "@" is followed by its value), whether it was taken already, which makes a
// repeat W1, and what taking it sets.
struct OptionRow {
    const char* word;
    // Only the "@" row looks at piecesNamed; the other rows judge by the settings alone.
    bool (*taken)(const RunSettings& settings, bool piecesNamed);
    void (*take)(RunSettings& settings, const char* value);
};

// A new option needs only a row here. The lambdas capture nothing, which is what lets them convert
// to the plain function pointers of OptionRow.
constexpr OptionRow optionRows[] = {
    {"/q",
     [](const RunSettings& settings, bool) {
         return settings.overwriteMode == OverwriteMode::OverwriteAll;
     },
     [](RunSettings& settings, const char*) {
         settings.overwriteMode = OverwriteMode::OverwriteAll;
     }},
    {"/quiet", [](const RunSettings& settings, bool) { return settings.quiet; },
     [](RunSettings& settings, const char*) {
         settings.quiet = true;
         settings.overwriteMode = OverwriteMode::OverwriteAll;
     }},
    {"/time", [](const RunSettings& settings, bool) { return settings.timeFlag; },
     [](RunSettings& settings, const char*) { settings.timeFlag = true; }},
    {"/verifica", [](const RunSettings& settings, bool) { return settings.verify; },
     [](RunSettings& settings, const char*) { settings.verify = true; }},
    {"buf=", [](const RunSettings& settings, bool) { return settings.bufferGiven; },
     [](RunSettings& settings, const char* value) {
         settings.bufferGiven = true;
         // "buf=4096" arrives here as "4096" and stores 2048, half for each of two buffers. The
         // result may be 0 or negative; the range is left to a later check.
         settings.halfBuffer = parseBufferNumber(value) / 2;
     }},
    // An "@" after a piece name is passed over.
    {"@",
     [](const RunSettings& settings, bool piecesNamed) {
         return settings.listFileGiven || piecesNamed;
     },
     [](RunSettings& settings, const char* value) {
         settings.listFileGiven = true;
         settings.listPath = value;
     }},
};

// The row whose word the argument is, or begins with for an option with a value.
const OptionRow* rowOf(const char* argument) {
    for (const OptionRow& row : optionRows) {
        const std::string_view word = row.word;
        // "/q" and "/quiet" are compared whole, so neither hides the other whatever their order. A
        // word must not be empty, as back() needs a last character.
        const bool withValue = word.back() == '=' || word == "@";
        if (withValue ? startsWithIgnoringCase(argument, word)
                      : equalsIgnoringCase(argument, word)) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

OptionOutcome takeOption(const char* argument, RunSettings& settings, bool piecesNamed) {
    // "--help" and "-h" too, as POSIX users ask for it.
    const std::string_view word(argument);
    if (word == "/?") {
        return OptionOutcome::HelpAsked;
    }
    // Kept apart from "/?" so that the caller can answer the two kinds of request differently.
    // These words are matched in lower case only: "-H" is no option.
    if (word == "--help" || word == "-h") {
        return OptionOutcome::PlainHelpAsked;
    }
    const OptionRow* row = rowOf(argument);
    if (row == nullptr) {
        return OptionOutcome::NotAnOption;
    }
    if (row->taken(settings, piecesNamed)) {
        warnIgnored(argument);
    } else {
        // Skips the word to reach its value: 4 characters for "buf=", 1 for "@". For an option
        // without a value this points at the closing zero, and its row ignores it.
        row->take(settings, argument + std::string_view(row->word).size());
    }
    return OptionOutcome::Taken;
}

// Reads as far as the digits go: "64k" gives 64, and a text without digits gives 0.
std::int32_t parseBufferNumber(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    // The limit is 2147483648, one above the largest 32-bit value, so that the negative side
    // reaches its full minimum: "-2147483648" meets the limit and returns exactly that number.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (value <= limit) {
            value = value * 10 + (*text - '0');
        }
    }
    if (negative) {
        return value >= limit ? std::numeric_limits<std::int32_t>::min()
                              : static_cast<std::int32_t>(-value);
    }
    return value >= limit ? std::numeric_limits<std::int32_t>::max()
                          : static_cast<std::int32_t>(value);
}

ExitCode reportListOutcome(const RunSettings& settings, PieceList& pieces) {
    const ListReadStatus status = readListFile(settings.listPath, pieces);
    // A list read without error still fails with fewer than two pieces; it then goes through the
    // Ok case below and ends as BadCommandLine.
    if (status == ListReadStatus::Ok && pieceCount(pieces) >= 2) {
        return ExitCode::Ok;
    }
    if (!settings.quiet) {
        errPrintf("%s: ", settings.listPath);
    }
    switch (status) {
    case ListReadStatus::Ok: // usable, but it names too few pieces
        return ExitCode::BadCommandLine;
    case ListReadStatus::ReadError:
        return ExitCode::ReadError;
    case ListReadStatus::NotFound:
        return ExitCode::NotFound;
    case ListReadStatus::OutOfMemory:
        return ExitCode::OutOfMemory;
    case ListReadStatus::NoStartMarker:
        return ExitCode::NoStartMarker;
    case ListReadStatus::NoEndMarker:
        return ExitCode::NoEndMarker;
    }
    return ExitCode::ReadError; // not reached: every status is above
}

// Must cover the codes reportListOutcome returns: a new one without a case here would get the text
// for too few pieces.
const char* listFailureText(const ListTexts& texts, ExitCode code) {
    switch (code) {
    case ExitCode::ReadError:
        return texts.readError;
    case ExitCode::NotFound:
        return texts.notFound;
    case ExitCode::OutOfMemory:
        return texts.outOfMemory;
    case ExitCode::NoStartMarker:
        return texts.noStartMarker;
    case ExitCode::NoEndMarker:
        return texts.noEndMarker;
    default: // BadCommandLine
        return texts.tooFewPieces;
    }
}
