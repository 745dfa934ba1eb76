// split's help screen and its syntax text.
#pragma once

// The help screen, after a key; ends the process with exit code 0.
[[noreturn]] void showSplitHelp();

// The syntax text, on standard output.
void printSplitSyntax();
