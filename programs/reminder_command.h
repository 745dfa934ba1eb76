// build /ricorda: the join that a reminder's first line gives, its words split as cmd.exe
// splits them, so that a POSIX user needs no shell recipe (the line is never run).
#pragma once

#include "build_arguments.h"
#include "run_state.h"

#include <string_view>

// Splits a line into words as cmd.exe hands them to a program: double quotes group and
// are taken away, blanks and tabs part, and a doubled '%' reads as one, as in a batch
// file. False when memory lacks.
bool splitCommandWords(std::string_view line, PieceList& words);

// Takes the join of the reminder named by arguments.reminderPath: its first line,
// "BUILD" and the words after it, as if typed after the options of the command line
// (which apply too; a name given there replaces the reminder's destination). The
// reminder is outside input: only names, "/verifica" and, in its list form, the "@" of
// the reminder itself are taken; any other option word is refused, so that a file
// received on a medium can never turn off a question. Ends the process with build's
// texts and codes when the reminder cannot serve.
void takeReminderOrExit(RunState& state, BuildArguments& arguments);
