// Names in the text files the programs write and read: the reminder and the list file.
// POSIX names are bytes, written and read as they are. On Windows the programs hold names
// in UTF-8; the reminder's command line is written for cmd.exe, which reads a batch file
// in the console's code page, its list section for build in the ANSI code page (the bytes
// of earlier versions), and a list line may come in UTF-8 or in the ANSI code page.
#pragma once

#include "byte_stream.h"

#include <cstddef>
#include <string_view>

// Who reads a part of the reminder: the command interpreter (its first line) or build
// (its list section).
enum class ReminderPart { CommandLine, ListSection };

// Writes a name into the reminder (writeText: each line feed as CR LF), in the code page
// of the part's reader when the name has a form there, else in UTF-8; false on a write
// error.
bool writeReminderName(ByteStream* file, std::string_view name, ReminderPart part);

// The name that a list-file line (at most 127 bytes) stands for, into `out` of `room`
// bytes (three a byte of the line are enough); its length. Windows: a line that is valid
// UTF-8 with a byte beyond ASCII is taken as UTF-8, any other in the ANSI code page.
constexpr std::size_t listNameRoomPerByte = 3;
std::size_t nameOfListLine(std::string_view line, char* out, std::size_t room);
