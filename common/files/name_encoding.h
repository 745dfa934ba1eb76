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

// Whether a name has a form in the code page of the part's reader (POSIX: always; names
// are bytes there).
bool nameFitsReminderPart(std::string_view name, ReminderPart part);

// Writes a name into the reminder (writeText: each line feed as CR LF): in UTF-8 when
// `inUtf8`, else in the code page of the part's reader when the name has a form there,
// else in UTF-8; false on a write error. The first line is written in one encoding, chosen
// for all its names (nameFitsReminderPart); the list section name by name.
bool writeReminderName(ByteStream* file, std::string_view name, ReminderPart part, bool inUtf8);

// The name that a list-file line of any length stands for, into `out` of `room` bytes
// (three a byte of the line are enough), its length in `length`. Windows: a line that is
// valid UTF-8 with a byte beyond ASCII is taken as UTF-8, any other in the ANSI code
// page. False when memory for the conversion lacks.
constexpr std::size_t listNameRoomPerByte = 3;
bool nameOfListLine(std::string_view line, char* out, std::size_t room, std::size_t& length);

// The text that the reminder's first line stands for, as nameOfListLine: on Windows, a
// line that is valid UTF-8 is taken as UTF-8, any other in the code page that split
// wrote it in, the console's (the OEM one without a console).
bool textOfCommandLine(std::string_view line, char* out, std::size_t room, std::size_t& length);
