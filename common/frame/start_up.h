// The start of both programs: the process made safe, the clean-up registered, the clock
// read and the banner tested.
#pragma once

#include <cstdint>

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

// Prepares the process, registers releaseAtExit, reads the clock and tests the banner,
// ending the process when it was altered; returns the start time.
std::int64_t startUp(const char* versionRecord, std::uint32_t checksum);

// The banner: the version record without its tag.
const char* banner();
