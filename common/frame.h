// The frame both programs run in: start-up, fatal exit, warnings, the overwrite
// question, the clean-up at exit and the elapsed-time report; and the state of the
// process that the clean-up releases.
#pragma once

#include "byte_stream.h"
#include "run_settings.h"

#include <cstdint>

extern RunSettings settings;
// split: the source and the piece being written; build: the piece being read and the
// destination. Whoever closes one sets it back to nullptr at once.
extern ByteStream* inputStream;
extern ByteStream* outputStream;
// Allocated once by the run, freed only at exit.
extern unsigned char* firstBuffer;
extern unsigned char* secondBuffer;

// The banner is the text of a version record behind its "$VER: " tag.
constexpr char versionTag[] = "$VER: ";
constexpr std::uint32_t textChecksum(const char* text) {
    std::uint32_t sum = 2166136261U;
    for (; *text != '\0'; ++text) {
        sum = (sum ^ static_cast<unsigned char>(*text)) * 16777619U;
    }
    return sum;
}

// Whether a version record still has its tag and the checksum its banner was built with.
bool bannerIntact(const char* versionRecord, std::uint32_t checksum);

// Prepares the process, registers the clean-up, reads the clock and tests the banner;
// returns the start time.
std::int64_t startUp(const char* versionRecord, std::uint32_t checksum);

// The banner: the version record without its tag.
const char* banner();

// Prints "\a<message>\n" on standard error unless quiet or no message, then ends the
// process with the code.
[[noreturn]] void fatalExit(const char* message, ExitCode code);

// W1: a repeated argument that is passed over.
void warnIgnored(const char* argument);

// Asks whether to go on, until an answer key is pressed. Without a console to read,
// the answer is Terminate.
PromptAnswer askContinue();

// Allocates the first and then the second buffer, halfBuffer bytes each; when memory
// lacks, ends the process with the message given for that buffer.
void allocateBuffers(const char* firstFailure, const char* secondFailure);

// Closes the input or the output stream and clears its variable; false when the close
// failed (for the output stream: the last buffered bytes could not be written).
bool closeInputStream();
bool closeOutputStream();

// The size of a file; false for a missing path and for 2^32 bytes or more.
bool takeFileSize(const char* path, std::uint64_t& size);

// Whether `path` denotes the same file as one of the first `pieces` names.
bool coincidesWithPiece(const char* path, std::int64_t pieces);

// The buffer report, when "buf=" was given and the run is not quiet.
void reportBufferSizes();

// Runs once at the end of the process: closes what is open, frees the buffers and the
// piece list.
void releaseAtExit();

struct ElapsedTime {
    std::int32_t hours;
    std::int32_t minutes;
    std::int32_t seconds;
};

ElapsedTime splitElapsed(std::int32_t seconds);

// The elapsed-time report, three lines on standard output.
void reportElapsed(std::int64_t startTime);
