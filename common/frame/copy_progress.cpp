#include "copy_progress.h"

#include "process.h"
#include "text_streams.h"

#include <charconv>
#include <cmath>
#include <csignal>

namespace {

// Appends to a line, never past its end.
struct LineWriter {
    char* line;
    std::size_t size;
    std::size_t used = 0;

    void put(char c) {
        if (used + 1 < size) {
            line[used++] = c;
        }
    }
    void put(const char* text) {
        for (; *text != '\0'; ++text) {
            put(*text);
        }
    }
    // A number with its thousands marked by dots, as Italian writes them.
    void putGrouped(std::uint64_t value) {
        char digits[24] = {};
        const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        const auto count = static_cast<std::size_t>(end - digits);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0 && (count - i) % 3 == 0) {
                put('.');
            }
            put(digits[i]);
        }
    }
    void putRightAligned(std::uint64_t value, std::size_t width) {
        char digits[24] = {};
        const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        for (auto n = static_cast<std::size_t>(end - digits); n < width; ++n) {
            put(' ');
        }
        for (const char* d = digits; d < end; ++d) {
            put(*d);
        }
    }
};

constexpr std::size_t lineSize = 128;
// A terminal that does not tell its width is taken as the usual one.
constexpr std::size_t usualColumns = 80;

// The characters of the line on the screen, for a signal that ends the run to erase it.
volatile sig_atomic_t widthOnScreen = 0;

// Erases the line at once, the cursor standing where it began: "\r", the erasing
// sequence and nothing more where the terminal has one, which erases whatever a window
// that reflowed its text left of the line; else "\r", `width` blanks and "\r". Called
// from a signal handler too.
void writeBlanks(std::size_t width) {
    const char* erasing = terminalEraseToLineEnd();
    if (erasing != nullptr) {
        char line[8] = "\r";
        std::size_t length = 1;
        for (; erasing[length - 1] != '\0' && length < sizeof line; ++length) {
            line[length] = erasing[length - 1];
        }
        writeOutputAtOnce(line, length);
        return;
    }
    char blanks[lineSize + 2];
    if (width > lineSize) {
        width = lineSize;
    }
    blanks[0] = '\r';
    for (std::size_t i = 1; i <= width; ++i) {
        blanks[i] = ' ';
    }
    blanks[width + 1] = '\r';
    writeOutputAtOnce(blanks, width + 2);
}

void eraseAtSignal() {
    if (widthOnScreen > 0) {
        writeBlanks(static_cast<std::size_t>(widthOnScreen));
    }
}

// The terminal's width. A line takes one column less, since a character written into
// the last column moves some terminals to the next row; blanks may fill that column
// only to erase a line drawn before the window became narrower, and a carriage return
// follows them at once.
std::size_t terminalColumns() {
    const std::size_t columns = standardOutputColumns();
    return columns == 0 ? usualColumns : columns;
}

void erase(CopyProgress& progress, std::size_t columns) {
    if (progress.shownWidth > 0) {
        writeBlanks(progress.shownWidth < columns ? progress.shownWidth : columns);
        progress.shownWidth = 0;
        widthOnScreen = 0;
    }
}

// The line as wide as the terminal allows: whole, else without its rate; not at all when
// even the percentage and the figures do not fit.
void draw(CopyProgress& progress, std::int64_t nowMs) {
    const std::size_t columns = terminalColumns();
    const std::size_t usable = columns - 1;
    // "\r", the text, and the erasing sequence or the padding.
    char line[lineSize + 8] = "\r";
    // The widest form that fits: with the rate, the piece and the time left; then without
    // the time left, without the piece, without the rate; none where even the percentage
    // and the bytes do not fit.
    struct Form {
        bool rate;
        bool piece;
        bool timeLeft;
    };
    const bool shared = progress.run.pieces >= 2;
    const Form forms[] = {
        {true, shared, shared}, {true, shared, false}, {true, false, false}, {false, false, false}};
    std::size_t length = usable + 1;
    for (const Form& form : forms) {
        length = formatProgressLine(line + 1, lineSize, progress.done, progress.total,
                                    form.rate ? nowMs - progress.startMs : 0);
        if (form.piece || form.timeLeft) {
            length += formatRunShare(line + 1 + length, lineSize - length, progress.run,
                                     progress.done, nowMs, form.piece, form.timeLeft);
        }
        if (length <= usable) {
            break;
        }
    }
    if (length > usable) {
        erase(progress, columns);
        return;
    }
    if (!progress.erasedAtSignal) {
        setEndingSignalRoutine(eraseAtSignal);
        progress.erasedAtSignal = true;
    }
    // Nothing of the last line may stay: the rest of the line is erased, or, where the
    // terminal cannot be asked to, a shorter line than the last one is padded.
    std::size_t padded = length;
    const char* erasing = terminalEraseToLineEnd();
    if (erasing != nullptr) {
        std::size_t end = length + 1;
        for (; *erasing != '\0' && end + 1 < sizeof line; ++erasing) {
            line[end++] = *erasing;
        }
        line[end] = '\0';
        widthOnScreen = static_cast<sig_atomic_t>(length);
        outText(line);
    } else {
        const std::size_t padTo = progress.shownWidth < columns ? progress.shownWidth : columns;
        for (; padded < padTo; ++padded) {
            line[padded + 1] = ' ';
        }
        line[padded + 1] = '\0';
        widthOnScreen = static_cast<sig_atomic_t>(padded);
        outText(line);
    }
    widthOnScreen = static_cast<sig_atomic_t>(length);
    progress.shownWidth = length;
}

} // namespace

std::size_t formatProgressLine(char* line, std::size_t size, std::uint64_t done,
                               std::uint64_t total, std::int64_t elapsedMs) {
    LineWriter writer{line, size};
    if (total == unknownTotal) {
        writer.putGrouped(done);
    } else {
        const std::uint64_t percent =
            total == 0 ? 100
                       : static_cast<std::uint64_t>(static_cast<double>(done) * 100.0 /
                                                    static_cast<double>(total));
        writer.putRightAligned(percent, 3);
        writer.put("%  ");
        writer.putGrouped(done);
        writer.put(" di ");
        writer.putGrouped(total);
    }
    writer.put(" bytes");
    if (elapsedMs > 0) {
        const double perSecond =
            static_cast<double>(done) * 1000.0 / static_cast<double>(elapsedMs);
        writer.put("  ");
        if (perSecond >= 1e6) {
            const auto tenths = static_cast<std::uint64_t>(std::llround(perSecond / 1e5));
            writer.putGrouped(tenths / 10);
            writer.put(',');
            writer.put(static_cast<char>('0' + tenths % 10));
            writer.put(" MB/s");
        } else {
            writer.putGrouped(static_cast<std::uint64_t>(std::llround(perSecond / 1e3)));
            writer.put(" KB/s");
        }
    }
    line[writer.used] = '\0';
    return writer.used;
}

std::size_t formatRunShare(char* line, std::size_t size, const RunShare& run,
                           std::uint64_t doneInPiece, std::int64_t nowMs, bool withPiece,
                           bool withTimeLeft) {
    LineWriter writer{line, size};
    if (withPiece) {
        writer.put("  ");
        writer.putGrouped(run.piece);
        writer.put('/');
        writer.putGrouped(run.pieces);
    }
    const std::uint64_t done = run.doneBefore + doneInPiece;
    const std::int64_t elapsedMs = nowMs - run.runStartMs;
    if (withTimeLeft && done > 0 && elapsedMs > 0 && run.runTotal != unknownTotal &&
        run.runTotal >= done) {
        const double seconds = static_cast<double>(run.runTotal - done) *
                               static_cast<double>(elapsedMs) / static_cast<double>(done) / 1000.0;
        auto left = static_cast<std::uint64_t>(std::llround(seconds));
        writer.put("  mancano ");
        if (left >= 3600) {
            writer.putGrouped(left / 3600);
            writer.put(':');
            writer.putRightAligned(left / 60 % 60 / 10, 1);
            writer.putRightAligned(left / 60 % 10, 1);
        } else {
            writer.putGrouped(left / 60);
        }
        writer.put(':');
        writer.putRightAligned(left % 60 / 10, 1);
        writer.putRightAligned(left % 10, 1);
    }
    line[writer.used] = '\0';
    return writer.used;
}

void beginProgress(CopyProgress& progress, std::uint64_t total, std::int64_t nowMs,
                   const RunShare* run) {
    progress = CopyProgress{total, 0, nowMs, nowMs + progressDelayMs, 0, false, {}};
    if (run != nullptr) {
        progress.run = *run;
    }
}

void advanceProgress(CopyProgress& progress, std::uint64_t bytes, std::int64_t nowMs) {
    progress.done += bytes;
    if (nowMs >= progress.nextDrawMs) {
        draw(progress, nowMs);
        progress.nextDrawMs = nowMs + progressIntervalMs;
    }
}

void endProgress(CopyProgress& progress) {
    if (progress.shownWidth > 0) {
        erase(progress, terminalColumns());
    }
    if (progress.erasedAtSignal) {
        setEndingSignalRoutine(nullptr);
        progress.erasedAtSignal = false;
    }
}
