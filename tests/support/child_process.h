// Programs started in child processes for the tests, and waited for with a deadline.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Makes the child process: fork, or forkpty for a program under a pseudo-terminal.
using ChildMaker = std::function<pid_t()>;

// Starts `words` (the first one the program, searched on PATH) in a child made by
// `makeChild`; in the child `prepare` runs first, and a false from it ends the child
// with 126 (127 when the program cannot be started). Returns the child's pid, or -1.
pid_t startChild(const std::vector<std::string>& words, const std::function<bool()>& prepare,
                 const ChildMaker& makeChild = fork);

// In the child: opens `path` with `flags` as descriptor `descriptor`.
bool redirect(int descriptor, const std::string& path, int flags);

// Waits for the child's end for at most `limit`, running `meanwhile` (when given) between
// looks; the child's status as waitpid tells it, or false when it still runs.
bool waitForChild(pid_t child, std::chrono::milliseconds limit, int& status,
                  const std::function<void()>& meanwhile = {});

// Kills the child and waits for it.
void killChild(pid_t child);

// The exit code from a status, or minus the number of the signal that ended the child.
int exitCodeOf(int status);
