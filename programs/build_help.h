// build's help screen.
#pragma once

// The help screen, on standard error; ends the process with exit code 0.
[[noreturn]] void showBuildHelp();
