/*
 * Passes names through unchanged both ways, so the part and encoding arguments change nothing.
 */
#include "name_encoding.h"

#include <cstring>

bool nameFitsReminderPart(std::string_view /*name*/, ReminderPart /*part*/) {
    return true;
}

bool writeReminderName(ByteStream* file, std::string_view name, ReminderPart /*part*/,
                       bool /*inUtf8*/) {
    return writeText(file, name);
}

bool nameOfListLine(std::string_view line, char* out, std::size_t room, std::size_t& length) {
    // A line longer than `room` is cut, still returning true: 10 bytes into a room of 4 give
    // length 4. No NUL is added.
    length = line.size() < room ? line.size() : room;
    std::memcpy(out, line.data(), length);
    return true;
}

bool textOfCommandLine(std::string_view line, char* out, std::size_t room, std::size_t& length) {
    return nameOfListLine(line, out, room, length);
}
