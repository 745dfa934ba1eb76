#include "text_streams.h"
#include "text_streams_platform.h"

#include <charconv>
#include <cstdarg>

// Nothing here allocates: a text still goes out when memory has run out, and a name of
// any length is written whole.
namespace {

constexpr int standardOutput = 1;
constexpr int standardError = 2;

// Bytes on their way to one standard handle, each line feed already turned into CR LF.
struct TextSink {
    int handle;
    char* bytes;
    std::size_t capacity;
    std::size_t used;
    bool utf8;     // the handle is a terminal that shows UTF-8
    bool terminal; // names go out as they came; else as redirected output writes them
};

void drain(TextSink& sink) {
    if (sink.used > 0) {
        writeStandardHandle(sink.handle, sink.bytes, sink.used);
        sink.used = 0;
    }
}

void put(TextSink& sink, char c) {
    if (sink.used + 2 > sink.capacity) {
        drain(sink);
    }
    if (c == '\n') {
        sink.bytes[sink.used++] = '\r';
    }
    sink.bytes[sink.used++] = c;
}

// Bytes that came from the user, a file name above all: on a terminal as they came,
// redirected as the platform writes a name there.
void putText(TextSink& sink, const char* text) {
    if (sink.terminal) {
        for (; *text != '\0'; ++text) {
            put(sink, *text);
        }
        return;
    }
    while (*text != '\0') {
        char bytes[4];
        std::size_t taken = 1;
        const std::size_t count = redirectedNameCharacter(text, taken, bytes);
        for (std::size_t i = 0; i < count; ++i) {
            put(sink, bytes[i]);
        }
        text += taken;
    }
}

// The programs' own texts: on a terminal that shows UTF-8, the code page 850 letters
// they use go out as the same letters in UTF-8.
void putOwn(TextSink& sink, char c) {
    if (sink.utf8 && c == CP850_A_GRAVE[0]) {
        put(sink, '\xC3');
        put(sink, '\xA0');
    } else if (sink.utf8 && c == CP850_U_GRAVE[0]) {
        put(sink, '\xC3');
        put(sink, '\xB9');
    } else if (sink.utf8 && c == CP850_E_GRAVE[0]) {
        put(sink, '\xC3');
        put(sink, '\xA8');
    } else {
        put(sink, c);
    }
}

void putOwnText(TextSink& sink, const char* text) {
    for (; *text != '\0'; ++text) {
        putOwn(sink, *text);
    }
}

// The conversions the programs' texts use: %s (bytes written as they are), and %d with
// an optional width and the length l or ll; and %%. The compiler checks each format
// against its arguments. (The analyzer does not follow a va_list handed on from the
// function that started it.)
// NOLINTBEGIN(clang-analyzer-valist.Uninitialized)
void putFormatted(TextSink& sink, const char* format, va_list args) {
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            putOwn(sink, *p);
            continue;
        }
        ++p;
        std::ptrdiff_t width = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            width = width * 10 + (*p - '0');
        }
        int longs = 0;
        for (; *p == 'l'; ++p) {
            ++longs;
        }
        if (*p == 's') {
            const char* text = va_arg(args, const char*);
            putText(sink, text != nullptr ? text : "(null)");
        } else if (*p == 'd') {
            long long value = longs == 0   ? va_arg(args, int)
                              : longs == 1 ? va_arg(args, long)
                                           : va_arg(args, long long);
            char digits[24] = {};
            char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
            for (std::ptrdiff_t n = end - digits; n < width; ++n) {
                put(sink, ' ');
            }
            for (const char* d = digits; d < end; ++d) {
                put(sink, *d);
            }
        } else if (*p == '%') {
            put(sink, '%');
        } else {
            return; // no other conversion is used
        }
    }
}
// NOLINTEND(clang-analyzer-valist.Uninitialized)

// Standard output's buffer, used only when standard output is not a terminal.
char pendingBytes[4096];
TextSink pendingOutput{standardOutput, pendingBytes, sizeof pendingBytes, 0, false, false};

bool showsUtf8(int handle) {
    static const bool output = standardHandleShowsUtf8(standardOutput);
    static const bool error = standardHandleShowsUtf8(standardError);
    return handle == standardOutput ? output : error;
}

bool isTerminal(int handle) {
    static const bool error = standardHandleIsTerminal(standardError);
    return handle == standardOutput ? standardOutputIsTerminal() : error;
}

// Whether the texts meant for standard output go to standard error: its handle carries
// the data of the run.
bool outputTextsToError = false;

// Standard error, and standard output on a terminal, are written out text by text.
// What standard output still holds goes out before anything goes to standard error, so
// that a log of both reads in the order things happened.
template <typename Fill> void emit(int handle, Fill fill) {
    if (handle == standardOutput && outputTextsToError) {
        handle = standardError;
    }
    if (handle == standardOutput && !standardOutputIsTerminal()) {
        fill(pendingOutput);
        return;
    }
    if (handle == standardError) {
        flushStandardOutput();
    }
    char bytes[1024];
    TextSink sink{handle, bytes, sizeof bytes, 0, showsUtf8(handle), isTerminal(handle)};
    fill(sink);
    drain(sink);
}

} // namespace

void outPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(standardOutput, [&](TextSink& sink) { putFormatted(sink, format, args); });
    va_end(args);
}

void errPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    emit(standardError, [&](TextSink& sink) { putFormatted(sink, format, args); });
    va_end(args);
}

void outText(const char* text) {
    emit(standardOutput, [text](TextSink& sink) { putOwnText(sink, text); });
}

void errText(const char* text) {
    emit(standardError, [text](TextSink& sink) { putOwnText(sink, text); });
}

void errAlert(const char* message) {
    emit(standardError, [message](TextSink& sink) {
        put(sink, '\a');
        putOwnText(sink, message);
        put(sink, '\n');
    });
}

void flushStandardOutput() {
    drain(pendingOutput);
}

void sendOutputTextsToError() {
    // What waits for standard output goes to standard error too, ahead of what follows.
    pendingOutput.handle = standardError;
    pendingOutput.utf8 = showsUtf8(standardError);
    drain(pendingOutput);
    outputTextsToError = true;
}

bool standardOutputIsTerminal() {
    static const bool isTerminal = standardHandleIsTerminal(standardOutput);
    return isTerminal;
}

std::size_t standardOutputColumns() {
    return standardOutputIsTerminal() ? standardHandleColumns(standardOutput) : 0;
}

void writeOutputAtOnce(const char* bytes, std::size_t count) {
    writeStandardHandle(standardOutput, bytes, count);
}

const char* terminalEraseToLineEnd() {
    return eraseToLineEnd();
}
