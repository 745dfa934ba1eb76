// The bytes of a source for the tests that copy one: every byte differs from the bytes
// beside it and the run does not repeat within a piece, so a byte lost, doubled or moved
// shows in the pieces and in the joined file.
#pragma once

#include <cstddef>
#include <string>

inline std::string sourceBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    }
    return bytes;
}
