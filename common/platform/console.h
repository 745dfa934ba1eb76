// The console: its own keyboard (never standard input) and its screen.
#pragma once

// Whether a key press is waiting at the console; consumes nothing.
bool consoleKeyWaiting();

// Reads one key press in raw mode: no line editing, no echo by the console, control
// keys as codes (Ctrl+C is 3). With `echo` the key is written to the console's own
// output. An extended key gives two codes: 0xE0 now, its scan code at the next read.
// Returns the code, 0 to 255, -1 when the console cannot be read, or consoleResumed when
// the process was stopped and went on since the last read (Ctrl+Z and fg, POSIX): the
// shell wrote on the screen meanwhile, so the caller shows its question again.
constexpr int consoleResumed = -2;
int consoleReadKey(bool echo);

// Clears the console before the help screen.
void clearConsole();

// Whether the console is the program's own (Windows: started from Explorer, or a file
// dropped on it): no other process shares it, and standard input and output are on it.
// POSIX: never.
bool consoleIsTheProgramsOwn();

// At the end of the process, when the console is the program's own (Windows: started
// from Explorer, or a file dropped on it), waits for a key after a line that asks for
// one, so that the window does not close before its texts are read. Never in a console
// that another process shares (cmd.exe, PowerShell), nor when standard input or output
// is redirected. POSIX: nothing.
void holdOwnConsoleAtEnd();
