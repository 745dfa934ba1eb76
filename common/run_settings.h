// The settings of one run, and the codes that both programs share.
#pragma once

#include <cstdint>

// The exit code of a process, by cause; the same numbers in both programs.
enum class ExitCode : int {
    Ok = 0,
    BadCommandLine = 2,
    ReadError = 3,
    NotFound = 4,
    OutOfMemory = 5,
    BadBufferSize = 6,
    Interrupted = 8,
    WriteError = 11,
    CannotCreate = 12,
    NoStartMarker = 13,
    NoEndMarker = 14,
};

// The answer to the overwrite question.
enum class PromptAnswer : int { Yes = 1, All = 2, Terminate = 3, No = 4 };

// Whether an existing file is overwritten without a question. It starts as Ask (or
// OverwriteAll by "/q" and "/quiet"); split then stores in it every answer to the
// question, as a PromptAnswer value, so it holds the last answer; only OverwriteAll (the
// value of the answer All) skips the question.
enum class OverwriteMode : int { Ask = 0, OverwriteAll = 2 };

// The outcome of reading a list file; a failure is also the exit code.
enum class ListReadStatus : int {
    Ok = 0,
    ReadError = 3,
    NotFound = 4,
    OutOfMemory = 5,
    NoStartMarker = 13,
    NoEndMarker = 14,
};

constexpr std::int32_t defaultHalfBuffer = 25000;
constexpr std::int32_t minimumHalfBuffer = 512;
constexpr std::int32_t maximumHalfBuffer = 28000;

struct RunSettings {
    bool quiet = false;
    OverwriteMode overwriteMode = OverwriteMode::Ask;
    bool timeFlag = false;
    bool bufferGiven = false;
    std::int32_t halfBuffer = defaultHalfBuffer;
    bool listFileGiven = false;
    const char* listPath = ""; // the argument itself, after its "@"
};
