/*
 * Lays out a case's fixtures and runs its steps, each in a child process. runStep turns a run-line
 * into arguments, then runOnce has commandFor build the command and startAsAShellWould prepare the
 * child, waits under the deadline and reads back the console files. Those files have fixed names
 * in the root folder, so the next run overwrites them. The questions about the machine are for the
 * caller to ask first, since runOnce does not refuse a step whose needs are unmet.
 */
#include "case_running.h"

#include "case_words.h"
#include "child_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <iterator>

namespace {

// How long one run may take before it is killed.
constexpr std::chrono::seconds runDeadline(120);

// Runs a program as root without the capabilities that pass over file permissions.
const char* const droppingOverride[] = {"setpriv", "--inh-caps=-dac_override,-dac_read_search",
                                        "--bounding-set=-dac_override,-dac_read_search", "--"};

// Each wrapper goes in front of what is already there, so a traced run without the override reads:
// strace, its options, --, setpriv, its options, --, the program, its arguments.
std::vector<std::string> commandFor(const RunStep& step, const ProgramCommands& programs,
                                    const std::string& work, bool keepPermissions) {
    std::vector<std::string> words =
        splitWords(step.program == "split" ? programs.split : programs.build);
    if (keepPermissions && overridesPermissions()) {
        words.insert(words.begin(), std::begin(droppingOverride), std::end(droppingOverride));
    }
    if (!step.straceArguments.empty()) {
        std::vector<std::string> traced = {"strace", "-f", "-o", "/dev/null",
                                           "--quiet=attach,path-resolution"};
        for (std::string argument : step.straceArguments) {
            // @work@ stands for the work folder, so strace is given absolute paths.
            for (std::size_t at = argument.find("@work@"); at != std::string::npos;
                 at = argument.find("@work@")) {
                // The mark is 6 characters long; the search is repeated after each replacement, so
                // one argument may hold several marks.
                argument.replace(at, 6, work);
            }
            traced.push_back(argument);
        }
        traced.emplace_back("--");
        words.insert(words.begin(), traced.begin(), traced.end());
    }
    // Added as whole words: unlike the program's command, an argument with blanks is not split
    // here.
    words.insert(words.end(), step.arguments.begin(), step.arguments.end());
    return words;
}

// In the child, before the program starts: a session of its own, the work folder, the
// three standard streams, the signals that a shell leaves at their defaults, then the
// step's pipe without a reader, closed descriptors, file size limit and environment.
bool startAsAShellWould(const RunStep& step, const std::string& work, const std::string& root,
                        int orphanPipe) {
    setsid();
    const std::string input =
        step.standardInput.empty() ? "/dev/null" : work + "/" + step.standardInput;
    if (chdir(work.c_str()) != 0 || !redirect(0, input, O_RDONLY) ||
        !redirect(1, root + "/stdout", O_WRONLY | O_CREAT | O_TRUNC) ||
        !redirect(2, root + "/stderr", O_WRONLY | O_CREAT | O_TRUNC)) {
        return false;
    }
    // An ignored signal stays ignored across exec, so one ignored by the test's own process would
    // otherwise change how the program meets a broken pipe or the size limit.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    // This has to follow the redirections, because it replaces the stream's file; that file stays
    // empty.
    for (int descriptor : step.brokenPipes) {
        dup2(orphanPipe, descriptor);
    }
    // The test covers -1, meaning no pipe, and keeps a descriptor that is itself a standard
    // stream.
    if (orphanPipe > 2) {
        close(orphanPipe);
    }
    // Closed after every redirection, since a later one would open the number again.
    for (int descriptor : step.closedDescriptors) {
        close(descriptor);
    }
    if (step.fileSizeLimit >= 0) {
        struct rlimit limit {};
        // With the hard limit lowered too, an unprivileged program cannot raise it again. Zero is
        // a real limit; only a negative size means none.
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(step.fileSizeLimit);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return false;
        }
    }
    // Options are joined with colons: a traced run with faults gets
    // detect_leaks=0:verify_asan_link_order=0. The result replaces any inherited ASAN_OPTIONS.
    std::string sanitizerOptions;
    if (!step.straceArguments.empty()) {
        sanitizerOptions = "detect_leaks=0:"; // LeakSanitizer cannot run traced
    }
#ifdef FAULT_LIBRARY
    if (!step.faultRules.empty()) {
        setenv("LD_PRELOAD", FAULT_LIBRARY, 1);
        setenv("FAULT_INJECT", step.faultRules.c_str(), 1);
        // The sanitizer's runtime then no longer comes first, which is harmless here.
        sanitizerOptions += "verify_asan_link_order=0";
    }
#endif
    if (!sanitizerOptions.empty()) {
        setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1);
    }
    return true;
}

} // namespace

bool overridesPermissions() {
    return geteuid() == 0;
}

// Tries the very prefix that commandFor uses, on the command true, so a missing setpriv and a
// refused drop both give false. The static keeps the answer, and the probe runs once.
bool overrideCanBeDropped() {
    static const bool possible = [] {
        std::string probe;
        for (const char* word : droppingOverride) {
            probe += std::string(word) + " ";
        }
        return std::system((probe + "true >/dev/null 2>&1").c_str()) == 0;
    }();
    return possible;
}

bool straceAvailable() {
    static const bool available = std::system("strace -V >/dev/null 2>&1") == 0;
    return available;
}

// Without FAULT_LIBRARY at compile time a step's fault rules are silently passed over, so a case
// with faults must be skipped when this is false.
bool faultLibraryAvailable() {
#ifdef FAULT_LIBRARY
    return access(FAULT_LIBRARY, R_OK) == 0;
#else
    return false;
#endif
}

// A failed ASSERT returns from this function only; the caller has to look for the failure itself.
// Fixtures depend on order: a hard link needs its target laid before it.
void layFixture(const Fixture& fixture, const std::string& work) {
    std::string path = work + "/" + fixture.path;
    switch (fixture.kind) {
    case Fixture::Kind::File:
        ASSERT_TRUE(writeWholeFile(path, fixture.content)) << fixture.path;
        break;
    case Fixture::Kind::Sparse:
        ASSERT_TRUE(writeWholeFile(path, "")) << fixture.path;
        // Growing an empty file by truncate leaves a hole that reads as zeros.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(fixture.sparseSize)), 0);
        break;
    case Fixture::Kind::Directory:
        mkdir(path.c_str(), 0755);
        break;
    case Fixture::Kind::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        break;
    case Fixture::Kind::Symlink:
        // The target is stored as written, so a relative one is resolved from the link's own
        // folder, whereas a hard link's target is taken from the work folder.
        ASSERT_EQ(symlink(fixture.content.c_str(), path.c_str()), 0);
        break;
    case Fixture::Kind::Hardlink:
        ASSERT_EQ(link((work + "/" + fixture.content).c_str(), path.c_str()), 0);
        break;
    }
    if (fixture.readOnly) {
        // Done last, once the content is written. A folder keeps its search bits (0555), so the
        // files in it can still be reached.
        ASSERT_EQ(chmod(path.c_str(), fixture.kind == Fixture::Kind::Directory ? 0555 : 0444), 0);
    }
}

namespace {

Outcome runOnce(const RunStep& step, const ProgramCommands& programs, const std::string& root,
                const std::string& work, bool keepPermissions) {
    Outcome outcome;
    // A pipe whose reading end is closed before the program starts: nobody reads it.
    int orphanPipe[2] = {-1, -1};
    if (!step.brokenPipes.empty()) {
        if (pipe(orphanPipe) != 0) {
            outcome.failure = "no pipe";
            return outcome;
        }
        // Closed before the fork, or the child would inherit a reading end and its writes would
        // not fail.
        close(orphanPipe[0]);
    }
    pid_t child = startChild(commandFor(step, programs, work, keepPermissions),
                             [&] { return startAsAShellWould(step, work, root, orphanPipe[1]); });
    // The child has its own copy by now; closing here, before the checks below, covers the failed
    // start as well.
    if (orphanPipe[1] >= 0) {
        close(orphanPipe[1]);
    }
    if (child < 0) {
        outcome.failure = "fork failed";
        return outcome;
    }
    int status = 0;
    // On a timeout the outcome keeps exit code -1 and empty texts; only the failure tells what
    // happened.
    if (!waitForChild(child, runDeadline, status)) {
        killChild(child);
        outcome.failure = "timed out";
        return outcome;
    }
    outcome.exitCode = exitCodeOf(status);
    // A negative code is a signal's number, e.g. -15 becomes "ended by signal 15". The output
    // written before it is still read.
    if (outcome.exitCode < 0) {
        outcome.failure = "ended by signal " + std::to_string(-outcome.exitCode);
    }
    outcome.standardOutput = readWholeFile(root + "/stdout");
    outcome.standardError = readWholeFile(root + "/stderr");
    return outcome;
}

} // namespace

// The step is taken by value because a run-line replaces its arguments. The file is read only now,
// so an earlier step may have written it. A first line of BUILD p1 p2 dest gives the arguments p1,
// p2 and dest.
Outcome runStep(RunStep step, const ProgramCommands& programs, const std::string& root,
                const std::string& work, bool keepPermissions) {
    if (!step.lineFile.empty()) {
        std::string line = readWholeFile(work + "/" + step.lineFile);
        line = line.substr(0, line.find_first_of("\r\n"));
        std::vector<std::string> words = commandLineWords(line);
        if (words.empty() || words[0] != "BUILD") {
            Outcome outcome;
            outcome.failure = "the first line of " + step.lineFile + " is no BUILD command";
            return outcome;
        }
        step.arguments.assign(words.begin() + 1, words.end());
    }
    Outcome outcome = runOnce(step, programs, root, work, keepPermissions);
    // An empty failure rules out timeouts and signals. The second outcome stands whatever it is,
    // and the work folder is not laid out again in between.
    if (programs.retryFailedStart && outcome.failure.empty() && outcome.exitCode == 1 &&
        outcome.standardOutput.empty() && outcome.standardError.empty()) {
        std::cout << "Wine ended at start with status 1 and no output: the run is made once more"
                  << std::endl;
        outcome = runOnce(step, programs, root, work, keepPermissions);
    }
    return outcome;
}
