// The progress line of a long copy on the terminal: drawn under the line that announced
// the copy once the copy has lasted a while, redrawn in place a few times a second, and
// erased when the copy ends, so that the screen is left as it would be without it. The
// line never takes the terminal's last column: it is drawn without its rate where that
// does not fit, and not at all where its figures do not. A signal that ends the run
// while it is shown erases it first.
#pragma once

#include <cstddef>
#include <cstdint>

// How long a copy runs before its line appears, and how often the line is redrawn.
constexpr std::int64_t progressDelayMs = 1000;
constexpr std::int64_t progressIntervalMs = 250;

// A copy that is one of several of a run (a piece of split or of build): which piece of
// how many, the bytes of the run copied before it and in all, and when the run's copying
// began. The line then also tells the piece ("2/12") and the time left for the whole
// run, where the width allows.
struct RunShare {
    std::uint64_t piece = 0;
    std::uint64_t pieces = 0; // below 2: no share to tell
    std::uint64_t doneBefore = 0;
    std::uint64_t runTotal = 0;
    std::int64_t runStartMs = 0;
};

// The total of a copy whose size is unknown (a stream): the line tells the bytes and the
// rate, with no percentage and no time left.
constexpr std::uint64_t unknownTotal = ~std::uint64_t{0};

struct CopyProgress {
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    std::int64_t startMs = 0;
    std::int64_t nextDrawMs = 0;
    std::size_t shownWidth = 0;  // characters of the line on the screen; 0 when none
    bool erasedAtSignal = false; // whether a signal that ends the run erases it first
    RunShare run;
};

// Starts the count of a copy of `total` bytes at `nowMs`, one of a run when `run` is
// given.
void beginProgress(CopyProgress& progress, std::uint64_t total, std::int64_t nowMs,
                   const RunShare* run = nullptr);

// Counts `bytes` more as copied; draws the line on standard output when its time has come.
void advanceProgress(CopyProgress& progress, std::uint64_t bytes, std::int64_t nowMs);

// Erases the line, if one is shown: carriage return, blanks, carriage return.
void endProgress(CopyProgress& progress);

// Writes into `line` the text for `done` of `total` bytes after `elapsedMs`, such as
// " 42%  1.234.567 di 2.939.000 bytes  12,3 MB/s", or "1.234.567 bytes  12,3 MB/s" for
// an unknown total; returns its length.
std::size_t formatProgressLine(char* line, std::size_t size, std::uint64_t done,
                               std::uint64_t total, std::int64_t elapsedMs);

// The run's part of the line, to be put after the rest: "  2/12" with `withPiece`, then
// "  mancano 1:23" with `withTimeLeft` (the time left for the whole run at the rate so
// far, when it can be told). Returns the length it adds.
std::size_t formatRunShare(char* line, std::size_t size, const RunShare& run,
                           std::uint64_t doneInPiece, std::int64_t nowMs, bool withPiece,
                           bool withTimeLeft);
