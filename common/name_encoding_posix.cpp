/*
 * Names pass through with no change of encoding.
 */
#include "name_encoding.h"

#include <cstring>

bool writeReminderName(ByteStream* file, std::string_view name, ReminderPart /*part*/) {
    return writeText(file, name);
}

std::size_t nameOfListLine(std::string_view line, char* out, std::size_t room) {
    // Cuts a line longer than `room`; no NUL is added.
    const std::size_t length = line.size() < room ? line.size() : room;
    std::memcpy(out, line.data(), length);
    return length;
}
