// split's help screen and its syntax text.
#pragma once

#include "run_settings.h"

// The help screen, after a key; ends the process with exit code 0.
[[noreturn]] void showSplitHelp();

// The same help as plain text on standard output, with no clearing and no key to wait
// for ("--help", "-h", and a program alone in its own console); exit code 0.
[[noreturn]] void showPlainSplitHelp();

// The syntax text, on standard output.
void printSplitSyntax();

// A syntax error: the syntax text unless quiet (with the form of "/dim=" after it, for
// the refusals of "/dim="), then `text`; exit code 2.
enum class SplitSyntax { Plain, WithSizedPieces };
[[noreturn]] void refuseSplitCommandLine(const RunSettings& settings, const char* text,
                                         SplitSyntax syntax);
