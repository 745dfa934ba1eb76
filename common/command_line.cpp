#include "command_line.h"

#include "fatal_exit.h"
#include "list_file.h"
#include "process.h"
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

// The options, shared by both programs; false for an argument that is none of them.
bool takeOption(const char* argument, RunState& state) {
    RunSettings& settings = state.settings;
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
        if (settings.listFileGiven || pieceCount(state.pieces) > 0) {
            warnIgnored(argument);
        } else {
            settings.listFileGiven = true;
            settings.listPath = argument + 1;
        }
    } else {
        return false;
    }
    return true;
}

const char* listText(const ListTexts& texts, ListReadStatus status) {
    switch (status) {
    case ListReadStatus::ReadError:
        return texts.readError;
    case ListReadStatus::NotFound:
        return texts.notFound;
    case ListReadStatus::OutOfMemory:
        return texts.outOfMemory;
    case ListReadStatus::NoStartMarker:
        return texts.noStartMarker;
    case ListReadStatus::NoEndMarker:
        return texts.noEndMarker;
    case ListReadStatus::Ok:
        break;
    }
    return texts.tooFewPieces;
}

} // namespace

ParseOutcome parseCommandLine(int argc, char** argv, PositionalRule takePositional,
                              RunState& state) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (equalsIgnoringCase(argument, "/?")) {
            return ParseOutcome::HelpAsked;
        }
        if (!takeOption(argument, state) && !takePositional(argument, state)) {
            return ParseOutcome::NameNotStored;
        }
    }
    return ParseOutcome::Done;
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

ListFailure reportListOutcome(const RunSettings& settings, PieceList& pieces,
                              const ListTexts& texts) {
    ListReadStatus status = readListFile(settings.listPath, pieces);
    if (status == ListReadStatus::Ok && pieceCount(pieces) >= 2) {
        return {nullptr, ExitCode::Ok};
    }
    if (!settings.quiet) {
        errPrintf("%s: ", settings.listPath);
    }
    // A usable list that names too few pieces is a bad command line; any other outcome
    // is its own exit code.
    ExitCode code =
        status == ListReadStatus::Ok ? ExitCode::BadCommandLine : static_cast<ExitCode>(status);
    return {listText(texts, status), code};
}

void readCommandLineOrExit(int argc, char** argv, const ProgramCommandLine& program,
                           RunState& state) {
    if (!argumentsAsTyped(argc, argv)) {
        fatalExit(program.nameNotStored, ExitCode::OutOfMemory);
    }
    switch (parseCommandLine(argc, argv, program.takePositional, state)) {
    case ParseOutcome::HelpAsked:
        program.showHelp();
        break;
    case ParseOutcome::NameNotStored:
        fatalExit(program.nameNotStored, ExitCode::OutOfMemory);
    case ParseOutcome::Done:
        break;
    }
    if (state.settings.listFileGiven) {
        ListFailure failure = reportListOutcome(state.settings, state.pieces, program.listTexts);
        if (failure.code != ExitCode::Ok) {
            fatalExit(failure.message, failure.code);
        }
    }
}
