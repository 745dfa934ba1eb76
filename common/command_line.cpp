/*
 * Turns single arguments into run settings and a list file's outcome into an exit code and a text.
 * takeOption tests one argument against each option in turn; the first use of an option sets it,
 * and a repeat only warns and still counts as taken. An argument that matches none is handed back
 * as NotAnOption for the caller to place. After the options, reportListOutcome reads the named
 * list, and listFailureText turns its code into the caller's wording.
 */
#include "command_line.h"

#include "ascii_case.h"
#include "list_file.h"
#include "text_streams.h"

#include <limits>

void warnIgnored(const char* argument) {
    errPrintf("... %s ignorato: parametro duplicato. (W1)\n", argument);
}

OptionOutcome takeOption(const char* argument, RunSettings& settings, bool piecesNamed) {
    // "--help" and "-h" too, as POSIX users ask for it.
    const std::string_view word(argument);
    if (word == "/?" || word == "--help" || word == "-h") {
        return OptionOutcome::HelpAsked;
    }
    if (equalsIgnoringCase(argument, "/q")) {
        // The test is on the mode, not on the word: "/q" after "/quiet" warns, since "/quiet" has
        // set the mode already, while "/quiet" after "/q" is taken without a warning.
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
    } else if (equalsIgnoringCase(argument, "/verifica")) {
        if (settings.verify) {
            warnIgnored(argument);
        } else {
            settings.verify = true;
        }
    } else if (startsWithIgnoringCase(argument, "buf=")) {
        if (settings.bufferGiven) {
            warnIgnored(argument);
        } else {
            settings.bufferGiven = true;
            // The number is the size of two buffers: "buf=4096" gives halves of 2048, and an odd
            // number loses its remainder. No range is checked here, so "buf=abc" stores 0.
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
        // Once the value passes the limit, further digits are read but not added, so it stays
        // below about 2.2e10 and cannot overflow 64 bits. "2147483648" equals the limit and is
        // clamped to 2147483647.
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
    // The path is printed without a line end, so that the message of the caller follows it on the
    // same line.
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

// Meant for a code other than Ok: whatever has no case of its own, Ok included, gets the text for
// too few pieces.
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
