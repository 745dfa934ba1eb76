// split's help screen and its syntax text.
#pragma once

#include "run_settings.h"

// The help screen, after a key; ends the process with exit code 0.
[[noreturn]] void showSplitHelp();

// The syntax text, on standard output.
void printSplitSyntax();

// A syntax error: the syntax text unless quiet, then `text`; exit code 2.
[[noreturn]] void refuseSplitCommandLine(const RunSettings& settings, const char* text);
