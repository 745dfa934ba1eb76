/*
 * Formats texts and sends them to standard output or standard error, with line ends as CR LF.
 * Output goes straight to a terminal but otherwise gathers in pendingOutput, while error text is
 * written at once and can therefore overtake it. Whatever is still pending must be sent with
 * flushStandardOutput before the process ends.
 */
#include "text_streams.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr int standardOutput = 1;
constexpr int standardError = 2;

// Standard output's buffer, used only when standard output is not a terminal.
std::string pendingOutput;
constexpr std::size_t outputBufferLimit = 4096;

// Turns each line feed into CR LF.
std::string translateLineFeeds(const char* text, std::size_t length) {
    std::string result;
    result.reserve(length + 8);
    for (std::size_t i = 0; i < length; ++i) {
        // Texts must carry bare line feeds: a CR LF passed in would come out as CR CR LF.
        if (text[i] == '\n') {
            result += '\r';
        }
        result += text[i];
    }
    return result;
}

// Formats twice, first only to measure. The measuring pass works on a copy because vsnprintf uses
// up its argument list. An empty result or a formatting error gives an empty string.
std::string formatText(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The analyzer does not always see that va_copy sets `copy`.
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void emitToOutput(const std::string& text) {
    std::string bytes = translateLineFeeds(text.data(), text.size());
    if (standardOutputIsTerminal()) {
        flushStandardOutput();
        writeStandardHandle(standardOutput, bytes.data(), bytes.size());
        return;
    }
    pendingOutput += bytes;
    // The limit is a threshold, not a cap: 4090 bytes pending and 20 more go out together as 4110.
    if (pendingOutput.size() >= outputBufferLimit) {
        flushStandardOutput();
    }
}

void emitToError(const std::string& text) {
    std::string bytes = translateLineFeeds(text.data(), text.size());
    writeStandardHandle(standardError, bytes.data(), bytes.size());
}

} // namespace

void outPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    emitToOutput(text);
}

void errPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    emitToError(text);
}

void outText(const char* text) {
    emitToOutput(text);
}

void errText(const char* text) {
    emitToError(text);
}

void flushStandardOutput() {
    if (!pendingOutput.empty()) {
        writeStandardHandle(standardOutput, pendingOutput.data(), pendingOutput.size());
        pendingOutput.clear();
    }
}

bool standardOutputIsTerminal() {
    // Asked once; the first answer holds for the whole process.
    static const bool isTerminal = standardHandleIsTerminal(standardOutput);
    return isTerminal;
}
