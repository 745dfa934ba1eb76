// The settings of one run.
#pragma once

#include <cstdint>

// Whether an existing file is overwritten without a question. It starts as Ask (or
// OverwriteAll by "/q" and "/quiet"); in split the answer All then sets OverwriteAll,
// which skips every later question.
enum class OverwriteMode : int { Ask = 0, OverwriteAll = 2 };

constexpr std::int32_t defaultHalfBuffer = 25000;
constexpr std::int32_t minimumHalfBuffer = 512;
constexpr std::int32_t maximumHalfBuffer = 28000;

struct RunSettings {
    bool quiet = false;
    OverwriteMode overwriteMode = OverwriteMode::Ask;
    bool timeFlag = false;
    bool bufferGiven = false;
    std::int32_t halfBuffer = defaultHalfBuffer;
    bool verify = false; // "/verifica": the pieces' SHA-256, written by split, checked by build
    bool listFileGiven = false;
    const char* listPath = ""; // the argument itself, after its "@"
};

// Whether the buffer size of "buf=" is one the runs accept.
constexpr bool halfBufferInRange(const RunSettings& settings) {
    return settings.halfBuffer >= minimumHalfBuffer && settings.halfBuffer <= maximumHalfBuffer;
}
