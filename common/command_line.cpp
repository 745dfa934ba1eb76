#include "command_line.h"

#include "fatal_exit.h"
#include "list_file.h"
#include "text_streams.h"

#include <limits>

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool equalsIgnoringCase(const char* text, const char* option) {
    for (; *text != '\0' && *option != '\0'; ++text, ++option) {
        if (lowerAscii(*text) != lowerAscii(*option)) {
            return false;
        }
    }
    return *text == '\0' && *option == '\0';
}

bool startsWithIgnoringCase(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text == '\0' || lowerAscii(*text) != lowerAscii(*prefix)) {
            return false;
        }
    }
    return true;
}

} // namespace

OptionOutcome takeOption(const char* argument, RunSettings& settings, bool piecesNamed) {
    if (equalsIgnoringCase(argument, "/?")) {
        return OptionOutcome::HelpAsked;
    }
    if (equalsIgnoringCase(argument, "/q")) {
        if (settings.overwriteMode == OverwriteMode::OverwriteAll) {
            warnIgnored(argument);
        } else {
            settings.overwriteMode = OverwriteMode::OverwriteAll;
        }
    } else if (equalsIgnoringCase(argument, "/quiet")) {
        if (settings.quiet) {
            warnIgnored(argument);
        } else {
            settings.quiet = true;
            settings.overwriteMode = OverwriteMode::OverwriteAll;
        }
    } else if (equalsIgnoringCase(argument, "/time")) {
        if (settings.timeFlag) {
            warnIgnored(argument);
        } else {
            settings.timeFlag = true;
        }
    } else if (startsWithIgnoringCase(argument, "buf=")) {
        if (settings.bufferGiven) {
            warnIgnored(argument);
        } else {
            settings.bufferGiven = true;
            settings.halfBuffer = parseBufferNumber(argument + 4) / 2;
        }
    } else if (argument[0] == '@') {
        if (settings.listFileGiven || piecesNamed) {
            warnIgnored(argument);
        } else {
            settings.listFileGiven = true;
            settings.listPath = argument + 1;
        }
    } else {
        return OptionOutcome::NotAnOption;
    }
    return OptionOutcome::Taken;
}

std::int32_t parseBufferNumber(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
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
    if (status == ListReadStatus::Ok && pieceCount(pieces) >= 2) {
        return ExitCode::Ok;
    }
    if (!settings.quiet) {
        errPrintf("%s: ", settings.listPath);
    }
    // A usable list that names too few pieces is a bad command line; any other outcome
    // is its own exit code.
    return status == ListReadStatus::Ok ? ExitCode::BadCommandLine : static_cast<ExitCode>(status);
}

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
    default:
        return texts.tooFewPieces;
    }
}
