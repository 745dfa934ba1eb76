// The split program: its help screen, its run and the reminder file.
#pragma once

#include <cstdint>
#include <string_view>

[[noreturn]] void showHelp();

// The syntax text, on standard output.
void printSyntax();

// Cuts the source into the pieces of the piece list; returns when all went well.
void runSplit(std::int64_t startTime);

// The directory part of a name, as a part of it: up to its last backslash, else up to
// its first colon, else empty. A forward slash is no separator.
std::string_view directoryPrefix(std::string_view name);

// Writes RICORDA.TXT beside the first piece, with the command that rejoins the pieces.
void writeReminderFile(const char* source, std::int64_t pieces);
