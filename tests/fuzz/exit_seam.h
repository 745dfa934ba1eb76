// Linked into the fuzzers in place of the real process services.
#pragma once

#include <cstddef>
#include <cstdint>

// Thrown where the programs would end the process.
struct ProcessEnded {
    int exitCode;
};

// The entry point of each fuzzer, also run by the corpus replay.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
