// The split program: its command line, its help screen, its run and the reminder file.
#pragma once

#include "command_line.h"
#include "run_state.h"
#include "same_file.h"

#include <cstdint>
#include <string_view>

// split's part of the command line: the first argument that is no option is the source,
// the others are pieces (passed over with W3 in list-file mode).
extern const ProgramCommandLine splitCommandLine;
bool takeSplitArgument(const char* argument, RunState& state);

[[noreturn]] void showSplitHelp();

// The syntax text, on standard output.
void printSplitSyntax();

// Cuts the source into the pieces of the piece list; returns when all went well.
void runSplit(RunState& state, std::int64_t startTime);

// The directory part of a name, as a part of it, by the platform's rule (directoryPart):
// on POSIX up to its last '/'; on Windows up to its last backslash, else its first colon.
std::string_view directoryPrefix(std::string_view name);

// Writes RICORDA.TXT beside the first piece, with the command that rejoins the first
// `pieces` pieces into the source; passes over it (W4) when it is the source or one of
// the pieces written (`files`). Stores the answer to its question, if any.
void writeReminderFile(RunState& state, std::int64_t pieces, const PieceFiles& files);
