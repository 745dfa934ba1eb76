// The build program: its help screen and its run.
#pragma once

#include <cstdint>

[[noreturn]] void showHelp();

// Joins the pieces into the destination; returns when all went well.
void runBuild(std::int64_t startTime);
