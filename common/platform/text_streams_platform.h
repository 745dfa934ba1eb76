// The seam between the text streams and the platform (text_streams_posix.cpp,
// text_streams_win32.cpp): the standard handles themselves. Included only by the
// platform layer's own implementation.
#pragma once

#if !defined(SPLIT_PLATFORM_LAYER)
#error "text_streams_platform.h is the platform layer's own: use text_streams.h"
#endif

#include <cstddef>

// Writes bytes as they are to standard output (1) or standard error (2),
// retrying short writes; whether that handle is a terminal; and whether it is a
// terminal that shows UTF-8.
void writeStandardHandle(int handle, const char* bytes, std::size_t count);
bool standardHandleIsTerminal(int handle);
bool standardHandleShowsUtf8(int handle);

// The width in columns of the terminal behind a standard handle (Windows: its console
// buffer's width); 0 when it is no terminal or does not tell.
std::size_t standardHandleColumns(int handle);

// The sequence that erases the rest of a line on a terminal, the same wherever the line
// has been moved by a window that reflows its text; nullptr where blanks must do it
// (a Windows console, which is written characters).
const char* eraseToLineEnd();

// The bytes that stand for the next character of a name (not empty) in redirected
// output, at most 4 into `out`; `taken` is set to the bytes of the name it used. POSIX:
// the byte itself. Windows: the character in the ANSI code page, '?' when it has none.
std::size_t redirectedNameCharacter(const char* name, std::size_t& taken, char* out);
