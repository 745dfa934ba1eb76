/*
 * Carries a run from start-up to its end and holds the state that both ends share. startUp comes
 * first: it registers releaseAtExit, then lets the run go on only if the banner is unaltered.
 * Streams and buffers are globals so that the clean-up can release whatever is held wherever the
 * run stops; a null pointer means nothing is held. settings.halfBuffer must be set before
 * allocateBuffers, which takes its size from there.
 */
#include "frame.h"

#include "console.h"
#include "file_system.h"
#include "piece_list.h"
#include "process.h"
#include "text_streams.h"

#include <cstring>
#include <new>

RunSettings settings;
ByteStream* inputStream = nullptr;
ByteStream* outputStream = nullptr;
unsigned char* firstBuffer = nullptr;
unsigned char* secondBuffer = nullptr;

namespace {

// Points into the record given to startUp, which must therefore outlive its use; empty until the
// test has passed.
const char* currentBanner = "";

// Exit code of a process whose banner was altered.
constexpr int alteredBannerExit = 1;

} // namespace

bool bannerIntact(const char* versionRecord, std::uint32_t checksum) {
    // Read through a volatile pointer, so the test looks at the bytes in the binary.
    const volatile char* record = versionRecord;
    // Without the closing NUL. A record shorter than the tag fails at its own NUL, so the loop
    // does not run past it.
    std::size_t tagLength = sizeof versionTag - 1;
    for (std::size_t i = 0; i < tagLength; ++i) {
        if (record[i] != versionTag[i]) {
            return false;
        }
    }
    std::uint32_t sum = 2166136261U;
    // The same steps as textChecksum, over the tag as well as the banner: `checksum` must be taken
    // from the whole record.
    for (const volatile char* p = record; *p != '\0'; ++p) {
        sum = (sum ^ static_cast<unsigned char>(*p)) * 16777619U;
    }
    return sum == checksum;
}

std::int64_t startUp(const char* versionRecord, std::uint32_t checksum) {
    prepareProcess();
    registerAtExit(releaseAtExit);
    std::int64_t startTime = clockSeconds();
    if (!bannerIntact(versionRecord, checksum)) {
        endProcess(alteredBannerExit);
    }
    currentBanner = versionRecord + (sizeof versionTag - 1);
    return startTime;
}

const char* banner() {
    return currentBanner;
}

void fatalExit(const char* message, ExitCode code) {
    if (message != nullptr && !settings.quiet) {
        errPrintf("\a%s\n", message);
    }
    endProcess(static_cast<int>(code));
}

void warnIgnored(const char* argument) {
    errPrintf("... %s ignorato: parametro duplicato. (W1)\n", argument);
}

PromptAnswer askContinue() {
    for (;;) {
        flushStandardOutput(); // the caller's notice may stand on standard output
        errPrintf("%s (Si/No/Tutti/tErmina)? ", "Vuoi Continuare?");
        bool consoleLost = false;
        // Keys pressed before the question are thrown away, so that an old one cannot answer it. A
        // negative read means the console is gone.
        while (!consoleLost && consoleKeyWaiting()) {
            consoleLost = consoleReadKey(false) < 0;
        }
        int key = consoleLost ? -1 : consoleReadKey(true);
        errText("\n");
        if (key < 0) {
            return PromptAnswer::Terminate;
        }
        // Only the low byte counts, in either case; another key asks again.
        switch (key & 0xFF) {
        case 'S':
        case 's':
            return PromptAnswer::Yes;
        case 'T':
        case 't':
            return PromptAnswer::All;
        case 'E':
        case 'e':
            return PromptAnswer::Terminate;
        case 'N':
        case 'n':
            return PromptAnswer::No;
        default:
            break;
        }
    }
}

void allocateBuffers(const char* firstFailure, const char* secondFailure) {
    auto size = static_cast<std::size_t>(settings.halfBuffer);
    firstBuffer = new (std::nothrow) unsigned char[size];
    if (firstBuffer == nullptr) {
        fatalExit(firstFailure, ExitCode::OutOfMemory);
    }
    secondBuffer = new (std::nothrow) unsigned char[size];
    // The first buffer is left for releaseAtExit to free.
    if (secondBuffer == nullptr) {
        fatalExit(secondFailure, ExitCode::OutOfMemory);
    }
}

namespace {

// Clears the variable before the close, so that nothing closes the stream twice.
bool closeAndClear(ByteStream*& variable) {
    ByteStream* stream = variable;
    variable = nullptr;
    // No stream counts as a good close, so a second call does no harm.
    return stream == nullptr || closeStream(stream);
}

} // namespace

bool closeInputStream() {
    return closeAndClear(inputStream);
}

bool closeOutputStream() {
    return closeAndClear(outputStream);
}

bool takeFileSize(const char* path, std::uint64_t& size) {
    constexpr std::uint64_t sizeLimit = std::uint64_t{1} << 32;
    // 4294967295 passes and 4294967296 does not; `size` is filled in even when the limit refuses
    // it.
    return queryFileSize(path, size) && size < sizeLimit;
}

bool coincidesWithPiece(const char* path, std::int64_t pieces) {
    FileIdentity target;
    if (!queryFileIdentity(path, target)) {
        return false;
    }
    // Names count from 1. Identities are compared, not spellings, so a link to a piece is caught
    // too; a piece that does not exist is passed over.
    for (std::int64_t n = 1; n <= pieces; ++n) {
        FileIdentity piece;
        if (queryFileIdentity(pieceNameAt(n), piece) && sameFile(piece, target)) {
            return true;
        }
    }
    return false;
}

void reportBufferSizes() {
    if (settings.bufferGiven && !settings.quiet) {
        outPrintf("buffer di lettura  : %5d bytes\n", settings.halfBuffer);
        outPrintf("buffer di scrittura: %5d bytes\n", settings.halfBuffer);
        outText("--------------------------------\n");
    }
}

// Results of the closes are dropped here: a run that must know whether its last bytes were written
// calls closeOutputStream itself beforehand.
void releaseAtExit() {
    closeInputStream();
    closeOutputStream();
    delete[] firstBuffer;
    firstBuffer = nullptr;
    delete[] secondBuffer;
    secondBuffer = nullptr;
    releasePieceList();
}

ElapsedTime splitElapsed(std::int32_t seconds) {
    // 3725 seconds give 1, 2 and 5.
    return {seconds / 3600, (seconds % 3600) / 60, (seconds % 3600) % 60};
}

void reportElapsed(std::int64_t startTime) {
    static const char rule[] = "--------------------------------\n";
    outText(rule);
    auto now = static_cast<std::uint32_t>(clockSeconds());
    // Unsigned subtraction survives a wrap of the 32-bit count: from 4294967290 to 5 is 11
    // seconds.
    auto elapsed = static_cast<std::int32_t>(now - static_cast<std::uint32_t>(startTime));
    ElapsedTime time = splitElapsed(elapsed);
    outPrintf("tempo: %2d ore, %2d min, %2d sec\n", time.hours, time.minutes, time.seconds);
    outText(rule);
}
