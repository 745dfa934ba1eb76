// Running a case against the programs: the work folder laid out, and each step's program
// started as a shell would start it, with the step's surroundings, under a deadline.
#pragma once

#include "case_file.h"

#include <string>

// The commands that stand for the two programs, each split into words
// (e.g. "wine /path/split.exe").
struct ProgramCommands {
    std::string split;
    std::string build;
    // The commands start Wine, which has been seen to end at start with status 1 and no
    // output, before the program could run: such a run is made once more. Any other
    // failure stands.
    bool retryFailedStart = false;
};

struct Outcome {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
    std::string failure; // why the program could not be run, or did not end
};

// Makes a fixture in the work folder (reports a failure through the test).
void layFixture(const Fixture& fixture, const std::string& work);

// Runs one step in `work`, in a new session (so without a controlling terminal); its
// standard output and error go through files in `root`. With `keepPermissions` a run as
// root gives up passing over file permissions.
Outcome runStep(RunStep step, const ProgramCommands& programs, const std::string& root,
                const std::string& work, bool keepPermissions);

// What the machine offers the cases that need it.
bool overridesPermissions(); // the programs run with the power to pass over permissions
bool overrideCanBeDropped(); // setpriv can take that power away
bool straceAvailable();
bool faultLibraryAvailable();
