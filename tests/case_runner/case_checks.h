// Comparing what a run left with what its case expects. On a difference the failure
// message shows the actual output as directives ready to paste into the case.
#pragma once

#include "case_file.h"

#include <string>

// `directive` is "stdout" or "stderr".
void checkConsole(const std::string& directive, const ConsoleExpectation& expected,
                  const std::string& actual);

// The expected files, and no other path left in the work folder.
void checkFiles(const Case& testCase, const std::string& work);

// The directive that expects exactly `actual` on a console stream: a block of "| " lines
// when it is lines ended by CR LF, else a quoted text.
std::string consoleDirective(const std::string& directive, const std::string& actual);
