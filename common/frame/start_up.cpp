#include "start_up.h"

#include "console.h"
#include "process.h"
#include "run_state.h"
#include "text_streams.h"

#include <cstddef>

namespace {

const char* currentBanner = "";

// Exit code of a process whose banner was altered.
constexpr int alteredBannerExit = 1;

} // namespace

bool bannerIntact(const char* versionRecord, std::uint32_t checksum) {
    // Read through a volatile pointer, so the test looks at the bytes in the binary.
    const volatile char* record = versionRecord;
    std::size_t tagLength = sizeof versionTag - 1;
    for (std::size_t i = 0; i < tagLength; ++i) {
        if (record[i] != versionTag[i]) {
            return false;
        }
    }
    std::uint32_t sum = 2166136261U;
    for (const volatile char* p = record; *p != '\0'; ++p) {
        sum = (sum ^ static_cast<unsigned char>(*p)) * 16777619U;
    }
    return sum == checksum;
}

std::int64_t startUp(const char* versionRecord, std::uint32_t checksum) {
    prepareProcess();
    // Last of all, the wait for a key in a console of the program's own.
    registerAtExit(holdOwnConsoleAtEnd);
    // Standard output is written out last, after the clean-up, which may still print.
    registerAtExit(flushStandardOutput);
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
