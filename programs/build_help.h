// build's help screen.
#pragma once

// The help screen, on standard error; ends the process with exit code 0.
[[noreturn]] void showBuildHelp();

// The same help on standard output ("--help", "-h", and a program alone in its own
// console); exit code 0.
[[noreturn]] void showPlainBuildHelp();
