/*
 * Draws a one-line progress display for a copy and wipes it at the end. beginProgress sets the
 * state, advanceProgress adds bytes and redraws once the time has come, and endProgress blanks the
 * line. The three share a CopyProgress, whose shownWidth tells how much of the line is taken.
 */
#include "copy_progress.h"

#include "text_streams.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Appends to a line, never past its end.
struct LineWriter {
    char* line;
    std::size_t size;
    std::size_t used = 0;

    void put(char c) {
        // One place stays free for the closing zero, so 96 bytes hold at most 95 characters; the
        // rest is dropped.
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
            // A dot goes where the digits still to come are a multiple of three: 1234567 becomes
            // 1.234.567.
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

constexpr std::size_t lineSize = 96;

void draw(CopyProgress& progress, std::int64_t nowMs) {
    char line[lineSize + 1] = "\r";
    std::size_t length = formatProgressLine(line + 1, lineSize, progress.done, progress.total,
                                            nowMs - progress.startMs);
    // A shorter line than the last one is padded, so that nothing of the last one stays.
    for (; length < progress.shownWidth && length + 1 < lineSize; ++length) {
        line[length + 1] = ' ';
    }
    line[length + 1] = '\0';
    outText(line);
    // The padding counts too, so the width never shrinks between draws and endProgress blanks all
    // of it.
    progress.shownWidth = length;
}

} // namespace

std::size_t formatProgressLine(char* line, std::size_t size, std::uint64_t done,
                               std::uint64_t total, std::int64_t elapsedMs) {
    LineWriter writer{line, size};
    // Worked out in double, as done * 100 could overflow 64 bits. The fraction is cut, so 199 of
    // 200 bytes give 99; a total of 0 counts as complete.
    const std::uint64_t percent =
        total == 0 ? 100
                   : static_cast<std::uint64_t>(static_cast<double>(done) * 100.0 /
                                                static_cast<double>(total));
    writer.putRightAligned(percent, 3);
    writer.put("%  ");
    writer.putGrouped(done);
    writer.put(" di ");
    writer.putGrouped(total);
    writer.put(" bytes");
    // Without elapsed time there is nothing to divide by, and the speed is left out.
    if (elapsedMs > 0) {
        const double perSecond =
            static_cast<double>(done) * 1000.0 / static_cast<double>(elapsedMs);
        writer.put("  ");
        if (perSecond >= 1e6) {
            // Rounded tenths of a megabyte: 12345678 bytes per second give 123, shown as 12,3
            // MB/s.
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

void beginProgress(CopyProgress& progress, std::uint64_t total, std::int64_t nowMs) {
    // The first draw waits for the delay, so a copy that finishes sooner shows nothing.
    progress = CopyProgress{total, 0, nowMs, nowMs + progressDelayMs, 0};
}

void advanceProgress(CopyProgress& progress, std::uint64_t bytes, std::int64_t nowMs) {
    // `bytes` is what was copied since the last call, not the sum so far.
    progress.done += bytes;
    if (nowMs >= progress.nextDrawMs) {
        draw(progress, nowMs);
        progress.nextDrawMs = nowMs + progressIntervalMs;
    }
}

void endProgress(CopyProgress& progress) {
    if (progress.shownWidth == 0) {
        return;
    }
    // Room for the blanks, a carriage return on either side and the closing zero.
    char blanks[lineSize + 3];
    blanks[0] = '\r';
    std::memset(blanks + 1, ' ', progress.shownWidth);
    blanks[progress.shownWidth + 1] = '\r';
    blanks[progress.shownWidth + 2] = '\0';
    outText(blanks);
    progress.shownWidth = 0;
}
