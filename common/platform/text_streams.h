// Standard output and standard error as text streams: every line feed goes out as
// CR LF, on every platform, so that users and scripts see the same bytes everywhere.
// The programs' own texts are code page 850 bytes; on a terminal that shows UTF-8 (on
// Windows: any console, which is written characters) they go out in UTF-8. Names that
// came from the user go out as they came on a terminal; redirected, as the platform
// writes them (POSIX: the bytes; Windows: the ANSI code page). Standard error is
// unbuffered; standard output is buffered unless it is a terminal.
#pragma once

#include <cstddef>

#if defined(__GNUC__)
#define PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define PRINTF_LIKE(fmt, args)
#endif

// The bytes of code page 850 that the Italian texts need.
#define CP850_A_GRAVE "\x85"
#define CP850_E_GRAVE "\x8A"
#define CP850_U_GRAVE "\x97"
#define CP850_O_GRAVE "\x95"

// Formatted output to standard output and to standard error. The format is the
// program's own text; it may use %s for bytes that came from the user (a name), %d with
// a width and the lengths l and ll, and %%; nothing else.
void outPrintf(const char* format, ...) PRINTF_LIKE(1, 2);
void errPrintf(const char* format, ...) PRINTF_LIKE(1, 2);

// Writes one of the program's own texts unformatted, with line feed translation.
void outText(const char* text);
void errText(const char* text);

// Writes one of the program's own messages to standard error, after a bell and followed
// by a line end, in one write.
void errAlert(const char* message);

// Writes out what standard output still holds in its buffer.
void flushStandardOutput();

// From now on the texts meant for standard output go to standard error, what waits in
// standard output's buffer first: standard output carries the run's data (build's
// destination "-", or a file of the run that standard output is).
void sendOutputTextsToError();

// Whether standard output is a terminal (the console).
bool standardOutputIsTerminal();

// The width of the terminal that is standard output, in columns, asked anew at each
// call (the window may change size); 0 when it is no terminal or does not tell.
std::size_t standardOutputColumns();

// Writes ASCII bytes to standard output at once, past its buffer and without
// translation; on POSIX safe inside a signal handler.
void writeOutputAtOnce(const char* bytes, std::size_t count);

// The sequence that erases the rest of the terminal's line, nullptr where blanks must
// (see text_streams_platform.h).
const char* terminalEraseToLineEnd();
