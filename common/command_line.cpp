#include "command_line.h"

#include "frame.h"
#include "list_file.h"
#include "piece_list.h"
#include "text_streams.h"

#include <cstring>
#include <limits>

const char* sourceName = nullptr;
const char* destinationName = nullptr;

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

void appendOrFail(const char* name, const char* failure) {
    if (!appendPieceName(name)) {
        fatalExit(failure, ExitCode::OutOfMemory);
    }
}

void takeSplitPositional(const char* argument) {
    if (sourceName == nullptr) {
        sourceName = argument;
    } else if (settings.listFileGiven) {
        errPrintf("... %s ignorato: lista in file! (W3)\n", argument);
    } else {
        appendOrFail(argument, "errore: troppi files... (E17)");
    }
}

void takeBuildPositional(const char* argument) {
    if (settings.listFileGiven) {
        if (destinationName == nullptr) {
            destinationName = argument;
        } else {
            errPrintf("... %s ignorato: lista in file! (W2)\n", argument);
        }
    } else {
        appendOrFail(argument, "errore: troppi files... (E11)");
    }
}

void takeOption(const char* argument, Program program, void (*showHelp)()) {
    if (equalsIgnoringCase(argument, "/?")) {
        showHelp();
    } else if (equalsIgnoringCase(argument, "/q")) {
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
        if (settings.listFileGiven || pieceCount() > 0) {
            warnIgnored(argument);
        } else {
            settings.listFileGiven = true;
            settings.listPath = argument + 1;
        }
    } else if (program == Program::Split) {
        takeSplitPositional(argument);
    } else {
        takeBuildPositional(argument);
    }
}

struct ListOutcomeMessage {
    const char* split;
    const char* build;
    ListReadStatus status;
    ExitCode code;
};

const ListOutcomeMessage listOutcomeMessages[] = {
    {"errore di lettura. (E22)", "errore di lettura. (E17)", ListReadStatus::ReadError,
     ExitCode::ReadError},
    {"file non trovato! (E18)", "file non trovato! (E13)", ListReadStatus::NotFound,
     ExitCode::NotFound},
    {"\nerrore: memoria stack insufficiente... (E19)",
     "\nerrore: memoria stack insufficiente... (E14)", ListReadStatus::OutOfMemory,
     ExitCode::OutOfMemory},
    {"formato non ricosciuto. (E20)", "formato non ricosciuto. (E15)",
     ListReadStatus::NoStartMarker, ExitCode::NoStartMarker},
    {"file danneggiato. (E21)", "file danneggiato. (E16)", ListReadStatus::NoEndMarker,
     ExitCode::NoEndMarker},
    // A usable list that names fewer than two pieces.
    {"\nerrore: minimo due files! (E23)", "\nerrore: minimo due files! (E18)", ListReadStatus::Ok,
     ExitCode::BadCommandLine},
};

} // namespace

void parseCommandLine(int argc, char** argv, Program program, void (*showHelp)()) {
    for (int i = 1; i < argc; ++i) {
        takeOption(argv[i], program, showHelp);
    }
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

void reportListOutcome(Program program) {
    ListReadStatus status = readListFile(settings.listPath);
    if (status == ListReadStatus::Ok && pieceCount() >= 2) {
        return;
    }
    if (!settings.quiet) {
        errPrintf("%s: ", settings.listPath);
    }
    for (const ListOutcomeMessage& outcome : listOutcomeMessages) {
        if (outcome.status == status) {
            fatalExit(program == Program::Split ? outcome.split : outcome.build, outcome.code);
        }
    }
}

void resetCommandLine() {
    settings = RunSettings{};
    sourceName = nullptr;
    destinationName = nullptr;
    releasePieceList();
}
