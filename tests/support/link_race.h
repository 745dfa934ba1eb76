// A name turned into a link while the overwrite question about it waits: the answer Yes
// then meets, at the open, a file the run must not write. The rows are shared by the
// native programs under a pseudo-terminal and the Windows programs under Wine.
#pragma once

#include "temp_folder.h"

#include <unistd.h>

#include <string>
#include <vector>

struct LinkRace {
    const char* what;
    const char* program;
    std::vector<std::string> arguments;
    const char* replaced; // the name asked about
    const char* target;   // the file it comes to denote
    int exitCode;
    const char* message;
};

// The files of every race: a source "src" of "abcdef", pieces "a" ("abc") and "b" ("de")
// to join, and the name asked about, holding "old".
inline void makeRaceFiles(const TempFolder& work, const LinkRace& race) {
    work.file("src", "abcdef");
    work.file("a", "abc");
    work.file("b", "de");
    work.file(race.replaced, "old");
}

// Turns the name asked about into a link to its target; false when it could not.
inline bool turnIntoLink(const TempFolder& work, const LinkRace& race) {
    const std::string replaced = work.path() + "/" + race.replaced;
    return unlink(replaced.c_str()) == 0 && symlink(race.target, replaced.c_str()) == 0;
}
