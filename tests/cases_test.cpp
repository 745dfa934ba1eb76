// Runs the integration cases of tests/cases against the real programs, each in a fresh
// temporary folder, with no controlling terminal. The programs can be replaced through
// the environment or the command line (CASES_SPLIT or --split=, CASES_BUILD or --build=:
// a command, e.g. "wine /path/split.exe"), and CASES_PLATFORM=win32 (--platform=win32)
// skips the cases marked posix-only.
#include "case_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace {

// Settings given as --split=, --build= and --platform= on the command line.
std::map<std::string, std::string> commandLineSettings;

// A setting: from the command line, else the environment, else the fallback.
std::string environmentOr(const char* name, const char* fallback) {
    // The command line wins, even with an empty value; an empty environment variable falls through
    // to the fallback.
    auto given = commandLineSettings.find(name);
    if (given != commandLineSettings.end()) {
        return given->second;
    }
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Reads in binary mode so that \r\n arrives unchanged. A file that cannot be opened gives an empty
// string, just as an empty file does, so checkFiles asks lstat first whether the file exists.
std::string readWholeFile(const std::string& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << input.rdbuf();
    return bytes.str();
}

// Replaces whatever the file held. Binary mode writes the bytes of a fixture exactly as the case
// gives them.
void writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream output(path, std::ios::binary);
    output << bytes;
}

// Shows bytes as the case files write them.
std::string visible(const std::string& bytes) {
    std::string result;
    // Taken as unsigned so that bytes from 0x80 up reach the last branch with a value of 128 to
    // 255; a negative one would index outside `digits`.
    for (unsigned char c : bytes) {
        switch (c) {
        case '\n':
            // Writes the escape and then a real line break, so a long output stays readable line
            // by line in a failure message.
            result += "\\n\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\a':
            result += "\\a";
            break;
        case '\\':
            result += "\\\\";
            break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                static const char digits[] = "0123456789abcdef";
                result += "\\x";
                result += digits[c >> 4];
                result += digits[c & 15];
            } else {
                result += static_cast<char>(c);
            }
        }
    }
    return result;
}

// Case files give the expected console text with plain line ends, while the comparison wants \r\n:
// "a\nb\n" becomes "a\r\nb\r\n". Each \n gets a \r, even one that already has a \r before it.
std::string withCrLf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

// Returns the path of a new folder, or an empty string when none could be made, which TestBody
// asserts against.
std::string makeTemporaryFolder() {
    std::string base = environmentOr("TMPDIR", "/tmp");
    std::string pattern = base + "/cases.XXXXXX";
    // mkdtemp writes the final name over the six X in place, so it needs a writable buffer that
    // ends in a zero byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        return {};
    }
    return buffer.data();
}

// Deletes a path and everything below it. A path that does not exist is passed over, and failures
// to delete are not reported. It serves both the removal steps of a case and the clearing of the
// temporary folder.
void removeTree(const std::string& path) {
    struct stat info {};
    // lstat looks at a link itself, so a link to a folder is unlinked below and the folder it
    // points to is not entered.
    if (lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        chmod(path.c_str(), 0755); // a read-only fixture folder
        if (DIR* folder = opendir(path.c_str())) {
            while (dirent* entry = readdir(folder)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    removeTree(path + "/" + name);
                }
            }
            closedir(folder);
        }
        // rmdir takes only an empty folder, so it has to come after the entries are gone.
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// Every path below `root`, relative to it, without following links.
void listTree(const std::string& root, const std::string& relative, std::set<std::string>& paths) {
    // A folder that cannot be opened adds nothing below itself; its own path was already recorded
    // by the caller.
    DIR* folder = opendir((root + "/" + relative).c_str());
    if (folder == nullptr) {
        return;
    }
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        std::string path = relative.empty() ? name : relative + "/" + name;
        // Recorded before going down, so folders are listed as well as files: a file b in a folder
        // a gives "a" and "a/b".
        paths.insert(path);
        struct stat info {};
        if (lstat((root + "/" + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            listTree(root, path, paths);
        }
    }
    closedir(folder);
}

// What one run left behind. exitCode stays -1 unless the program ended by itself; when `failure`
// is not empty the run did not complete normally, and the caller must look at it before the other
// fields.
struct Outcome {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
    std::string failure; // why the program could not be run
};

// Whether the programs run with the power to write where the permissions forbid it.
bool overridesPermissions() {
    return geteuid() == 0;
}

// Runs a program as root without the capabilities that pass over file permissions.
const char* const droppingOverride[] = {"setpriv", "--inh-caps=-dac_override,-dac_read_search",
                                        "--bounding-set=-dac_override,-dac_read_search", "--"};

bool overrideCanBeDropped() {
    // Tried once and remembered for the whole test process, since each try starts a shell. It
    // succeeds only if setpriv exists, accepts these options and can then run `true`.
    static const bool possible = [] {
        std::string probe;
        for (const char* word : droppingOverride) {
            probe += std::string(word) + " ";
        }
        return std::system((probe + "true >/dev/null 2>&1").c_str()) == 0;
    }();
    return possible;
}

// Builds the full command from the inside out, each wrapper put in front of what is there. With
// both wrappers it reads: strace and its options, --, setpriv and its options, --, the program,
// the step's arguments.
std::vector<std::string> commandFor(const RunStep& step, const std::string& work,
                                    bool keepPermissions) {
    std::string command = step.program == "split" ? environmentOr("CASES_SPLIT", SPLIT_PROGRAM)
                                                  : environmentOr("CASES_BUILD", BUILD_PROGRAM);
    // The setting may itself be several words, as in "wine /path/split.exe", so it is split before
    // anything is put around it.
    std::vector<std::string> words = splitWords(command);
    if (keepPermissions && overridesPermissions()) {
        words.insert(words.begin(), std::begin(droppingOverride), std::end(droppingOverride));
    }
    if (!step.straceArguments.empty()) {
        // -f follows child processes too, and -o /dev/null keeps the trace out of standard error,
        // which is compared with the case's expectation.
        std::vector<std::string> traced = {"strace", "-f", "-o", "/dev/null",
                                           "--quiet=path-resolution"};
        for (std::string argument : step.straceArguments) {
            // @work@ stands for the work folder, so strace is given absolute paths.
            for (std::size_t at = argument.find("@work@"); at != std::string::npos;
                 at = argument.find("@work@")) {
                // 6 is the length of @work@. The search starts again from the front after each
                // replacement, so every occurrence is replaced; the loop ends because the work
                // folder's path does not hold the mark itself.
                argument.replace(at, 6, work);
            }
            traced.push_back(argument);
        }
        traced.emplace_back("--");
        words.insert(words.begin(), traced.begin(), traced.end());
    }
    // Added last, behind every --, so the wrappers do not take the step's arguments for options of
    // their own.
    words.insert(words.end(), step.arguments.begin(), step.arguments.end());
    return words;
}

// In the child, before the program starts: the signals that a shell leaves at their
// defaults, then the step's pipe without a reader, closed descriptors and file size
// limit.
void startAsAShellWould(const RunStep& step, int orphanPipe) {
    // An ignored signal stays ignored across exec, so a test process started with these ignored
    // would pass that on and change how the program meets a broken pipe or the size limit.
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    for (int descriptor : step.brokenPipes) {
        dup2(orphanPipe, descriptor);
    }
    // The copies made above are enough, and the spare one would otherwise stay open in the
    // program. The test spares 0 to 2, which are the standard streams, and also the -1 that stands
    // for no pipe.
    if (orphanPipe > 2) {
        close(orphanPipe);
    }
    // Comes after the pipes, so a descriptor named in both lists ends up closed.
    for (int descriptor : step.closedDescriptors) {
        close(descriptor);
    }
    // A negative value means no limit, while 0 is a real limit that lets no file grow. Both the
    // soft and the hard limit are set, so a program without privileges cannot raise it again.
    if (step.fileSizeLimit >= 0) {
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(step.fileSizeLimit);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(126);
        }
    }
}

// Runs one step in `work`, in a new session (so without a controlling terminal).
Outcome runStep(RunStep step, const std::string& root, const std::string& work,
                bool keepPermissions) {
    Outcome outcome;
    // The arguments can come from a file in the work folder, for instance one that an earlier step
    // wrote. `step` is passed by value, so filling them in here leaves the case itself unchanged.
    if (!step.lineFile.empty()) {
        std::string line = readWholeFile(work + "/" + step.lineFile);
        // Cuts at the first line end of either kind; without one the whole text is the line. An
        // empty file gives no words and so ends in the failure below.
        line = line.substr(0, line.find_first_of("\r\n"));
        std::vector<std::string> words = commandLineWords(line);
        if (words.empty() || words[0] != "BUILD") {
            outcome.failure = "the first line of " + step.lineFile + " is no BUILD command";
            return outcome;
        }
        // The command word is dropped: BUILD @"my list" out gives the two arguments @my list and
        // out.
        step.arguments.assign(words.begin() + 1, words.end());
    }
    std::vector<std::string> words = commandFor(step, work, keepPermissions);
    // These pointers reach into `words`, which must not be changed or destroyed before exec.
    // execvp finds the end of the list by the null pointer.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // Kept in the root, outside the work folder, or checkFiles would report them as unexpected
    // files.
    std::string outPath = root + "/stdout";
    std::string errPath = root + "/stderr";
    std::string inPath = step.standardInput.empty() ? "/dev/null" : work + "/" + step.standardInput;
    // A pipe whose reading end is closed before the program starts: nobody reads it.
    int orphanPipe[2] = {-1, -1};
    if (!step.brokenPipes.empty()) {
        if (pipe(orphanPipe) != 0) {
            outcome.failure = "no pipe";
            return outcome;
        }
        // Closed before the fork, so the child does not inherit it either. With no reader left, a
        // write to the pipe raises SIGPIPE, or fails with EPIPE if that signal is ignored.
        close(orphanPipe[0]);
    }
    pid_t child = fork();
    if (child == 0) {
        // The new session has no controlling terminal, so the program cannot reach the user's
        // terminal through /dev/tty.
        setsid();
        // From here on relative paths mean the work folder. This holds for execvp too: a program
        // path with a slash in it has to be absolute, or it is looked for from here.
        if (chdir(work.c_str()) != 0) {
            _exit(126);
        }
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) {
            // Ends the child with 126 when its surroundings cannot be set up; the parent sees this
            // as an ordinary exit code that differs from the expected one.
            _exit(126);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (int descriptor : {in, out, err}) {
            // If the test process was started with a standard stream closed, open may have
            // returned 0, 1 or 2 itself; closing that would undo the redirection.
            if (descriptor > 2) {
                close(descriptor);
            }
        }
        // Has to follow the redirection: the step's pipes and closed descriptors may be the
        // standard streams, and a later dup2 would open them again.
        startAsAShellWould(step, orphanPipe[1]);
        if (!step.straceArguments.empty()) {
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1); // LeakSanitizer cannot run traced
        }
#ifdef FAULT_LIBRARY
        if (!step.faultRules.empty()) {
            // Set in the child only, so the test process itself runs on without the library.
            setenv("LD_PRELOAD", FAULT_LIBRARY, 1);
            setenv("FAULT_INJECT", step.faultRules.c_str(), 1);
            // The sanitizer's runtime then no longer comes first, which is harmless here.
            setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        }
#endif
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; 127 is what a shell reports for a command not found.
        // _exit skips the exit handlers and the buffered output copied from the test process,
        // which would otherwise run or appear twice.
        _exit(127);
    }
    if (orphanPipe[1] >= 0) {
        // The parent has no use for the writing end; left open, each such step would use up one
        // more descriptor.
        close(orphanPipe[1]);
    }
    if (child < 0) {
        outcome.failure = "fork failed";
        return outcome;
    }
    int status = 0;
    // Taken from the steady clock, so a change of the system time neither shortens nor stretches
    // the 120 seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // With WNOHANG, 0 means the child is still running, so this asks every 2 milliseconds or so
    // instead of blocking, which leaves room to check the deadline.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Waits for the killed child so that it does not stay behind as a zombie.
            waitpid(child, &status, 0);
            outcome.failure = "timed out";
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    } else {
        // A program ended by a signal has no exit code: exitCode keeps its -1 and the signal's
        // number goes into the failure text.
        outcome.failure = "ended by signal " + std::to_string(WTERMSIG(status));
    }
    outcome.standardOutput = readWholeFile(outPath);
    outcome.standardError = readWholeFile(errPath);
    return outcome;
}

// Makes one fixture. Parent folders are not created, so a folder has to be laid before what goes
// into it. A failing ASSERT returns from this function only.
void layFixture(const Fixture& fixture, const std::string& work) {
    std::string path = work + "/" + fixture.path;
    switch (fixture.kind) {
    case Fixture::Kind::File:
        writeWholeFile(path, fixture.content);
        break;
    case Fixture::Kind::Sparse:
        writeWholeFile(path, "");
        // Extends the empty file to its size without writing data. The gap reads as zero bytes
        // and, where the file system supports holes, takes almost no disk space.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(fixture.sparseSize)), 0);
        break;
    case Fixture::Kind::Directory:
        mkdir(path.c_str(), 0755);
        break;
    case Fixture::Kind::Fifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        break;
    case Fixture::Kind::Symlink:
        // The content is the link's target, stored as written and not checked, so a link may point
        // to nothing.
        ASSERT_EQ(symlink(fixture.content.c_str(), path.c_str()), 0);
        break;
    case Fixture::Kind::Hardlink:
        // Here the content names another path in the work folder, and link needs that file to
        // exist, so its fixture has to come first.
        ASSERT_EQ(link((work + "/" + fixture.content).c_str(), path.c_str()), 0);
        break;
    }
    // Comes last, because an ordinary user could no longer write the content of a read-only file.
    // A folder keeps its execute bits (0555), so what it holds can still be reached.
    if (fixture.readOnly) {
        ASSERT_EQ(chmod(path.c_str(), fixture.kind == Fixture::Kind::Directory ? 0555 : 0444), 0);
    }
}

void checkConsole(const char* stream, const ConsoleExpectation& expected,
                  const std::string& actual) {
    // Applies to a pattern as well, so a line break written in a regex expectation also stands for
    // \r\n.
    std::string wanted = withCrLf(expected.text);
    if (expected.regex) {
        // regex_match wants the whole output to fit the pattern, not just a part of it.
        EXPECT_TRUE(std::regex_match(actual, std::regex(wanted)))
            << stream << " does not match the pattern\n--- pattern\n"
            << visible(wanted) << "\n--- actual\n"
            << visible(actual);
        return;
    }
    EXPECT_EQ(wanted, actual) << stream << " differs\n--- expected\n"
                              << visible(wanted) << "\n--- actual\n"
                              << visible(actual);
}

// Builds the bytes a file should hold by joining its parts in order. A part is either a literal or
// a slice of a fixture's content, and each is taken `repeat` times.
std::string expectedContent(const FileExpectation& expectation, const Case& testCase) {
    std::string content;
    for (const ContentPart& part : expectation.parts) {
        if (part.fixture.empty()) {
            for (long long n = 0; n < part.repeat; ++n) {
                content += part.literal;
            }
            continue;
        }
        auto fixture = std::find_if(testCase.fixtures.begin(), testCase.fixtures.end(),
                                    [&](const Fixture& f) { return f.path == part.fixture; });
        if (fixture == testCase.fixtures.end()) {
            ADD_FAILURE() << "no fixture named " << part.fixture;
            // Returns what was joined so far; the failure already recorded makes the test fail
            // whatever the comparison says.
            return content;
        }
        auto offset = static_cast<std::size_t>(part.offset);
        // A negative length means up to the end. For the content abcdef with offset 2, length 3
        // gives cde and length -1 gives cdef. An offset beyond the end makes substr throw.
        std::string bytes =
            part.length < 0
                ? fixture->content.substr(offset)
                : fixture->content.substr(offset, static_cast<std::size_t>(part.length));
        for (long long n = 0; n < part.repeat; ++n) {
            content += bytes;
        }
    }
    return content;
}

// Checks the work folder both ways: each expected path is as described, and no path is there that
// neither a fixture nor an expectation accounts for.
void checkFiles(const Case& testCase, const std::string& work) {
    std::set<std::string> accounted;
    auto account = [&](const std::string& path) {
        // Parent folders count as accounted for too: a/b/c adds a, a/b and a/b/c.
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            accounted.insert(path.substr(0, slash));
        }
        accounted.insert(path);
    };
    // Fixtures may stay without being listed again. Their content, or whether they still exist, is
    // checked only when the case has an expectation for them.
    for (const Fixture& fixture : testCase.fixtures) {
        account(fixture.path);
    }
    for (const FileExpectation& expectation : testCase.files) {
        std::string path = work + "/" + expectation.path;
        struct stat info {};
        // lstat does not follow links, so a link whose target is gone still exists here.
        bool exists = lstat(path.c_str(), &info) == 0;
        if (expectation.missing) {
            EXPECT_FALSE(exists) << expectation.path << " should not exist";
            // Goes on before the path is accounted for, since a file that should be absent must
            // not be allowed by the check at the end.
            continue;
        }
        account(expectation.path);
        if (!exists) {
            ADD_FAILURE() << expectation.path << " is missing";
            continue;
        }
        if (expectation.directory) {
            EXPECT_TRUE(S_ISDIR(info.st_mode)) << expectation.path << " should be a folder";
            continue;
        }
        std::string wanted = expectedContent(expectation, testCase);
        std::string actual = readWholeFile(path);
        // For larger files only the sizes are reported, because EXPECT_EQ would print both
        // contents in full.
        if (wanted.size() > 4096 || actual.size() > 4096) {
            EXPECT_TRUE(wanted == actual) << expectation.path << " differs: " << actual.size()
                                          << " bytes, expected " << wanted.size();
        } else {
            EXPECT_EQ(wanted, actual) << expectation.path << " differs\n--- expected\n"
                                      << visible(wanted) << "\n--- actual\n"
                                      << visible(actual);
        }
    }
    std::set<std::string> present;
    listTree(work, "", present);
    for (const std::string& path : present) {
        EXPECT_TRUE(accounted.contains(path)) << "unexpected file left: " << path;
    }
}

bool straceAvailable() {
    // Asked once per test process; later cases reuse the answer.
    static const bool available = std::system("strace -V >/dev/null 2>&1") == 0;
    return available;
}

bool faultLibraryAvailable() {
#ifdef FAULT_LIBRARY
    // The path is fixed when the tests are built, but the library may not be there at run time, so
    // it is looked for on each call. Built without the path, the answer is always no.
    return access(FAULT_LIBRARY, R_OK) == 0;
#else
    return false;
#endif
}

// One case as a GoogleTest test, holding its own copy of the case. TestBody does everything in
// order: reasons to skip, fixtures, steps, files, clearing up.
class CaseTest : public testing::Test {
  public:
    explicit CaseTest(Case c) : testCase(std::move(c)) {}

    void TestBody() override {
        bool onWindows = environmentOr("CASES_PLATFORM", "posix") == "win32";
        if (onWindows && !testCase.posixOnly.empty()) {
            GTEST_SKIP() << "POSIX only: " << testCase.posixOnly;
        }
        // Looks through every step first, so a case that cannot run in full is skipped before
        // anything is made on disk.
        for (const RunStep& step : testCase.steps) {
            if (!step.straceArguments.empty() && (onWindows || !straceAvailable())) {
                GTEST_SKIP() << "needs strace to inject the fault";
            }
            if (!step.faultRules.empty() && (onWindows || !faultLibraryAvailable())) {
                GTEST_SKIP() << "needs the fault library to inject the fault";
            }
        }
        // Root would write to a read-only fixture regardless. If the case has one, commandFor puts
        // setpriv in front of the program, and where that does not work the case is skipped.
        bool keepPermissions = std::any_of(testCase.fixtures.begin(), testCase.fixtures.end(),
                                           [](const Fixture& fixture) { return fixture.readOnly; });
        if (keepPermissions && overridesPermissions() && !overrideCanBeDropped()) {
            GTEST_SKIP() << "root here cannot give up passing over file permissions (setpriv)";
        }
        std::string root = makeTemporaryFolder();
        ASSERT_FALSE(root.empty());
        std::string work = root + "/work";
        ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
        for (const Fixture& fixture : testCase.fixtures) {
            layFixture(fixture, work);
        }
        int number = 0;
        for (const RunStep& step : testCase.steps) {
            if (!step.removePath.empty()) {
                // A removal step only deletes a path between two runs; it starts no program and
                // does not count in `number`.
                removeTree(work + "/" + step.removePath);
                continue;
            }
            SCOPED_TRACE(testCase.origin + ", run " + std::to_string(++number) + " (" +
                         step.program + ")");
            Outcome outcome = runStep(step, root, work, keepPermissions);
            ASSERT_TRUE(outcome.failure.empty()) << outcome.failure;
            // A wrong exit code does not stop the step, so the output, which often tells the
            // reason, is compared and shown as well.
            EXPECT_EQ(step.exitCode, outcome.exitCode) << "exit code";
            checkConsole("standard output", step.standardOutput, outcome.standardOutput);
            checkConsole("standard error", step.standardError, outcome.standardError);
        }
        // The trace inside the loop ends with each step, so the checks after the steps need one of
        // their own to name the case.
        SCOPED_TRACE(testCase.origin);
        checkFiles(testCase, work);
        // CASES_KEEP only has to be set; even an empty value keeps the folder of a failing case.
        if (!HasFailure() || std::getenv("CASES_KEEP") == nullptr) {
            removeTree(root);
        } else {
            std::cerr << "kept " << root << "\n";
        }
    }

  private:
    Case testCase;
};

// Makes one test of each case in the folder: a case NAME in basic.cases becomes cases_basic.NAME.
// A folder that cannot be opened throws, which main turns into status 2.
void registerCases(const std::string& folder) {
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        throw std::runtime_error("no case folder " + folder);
    }
    std::vector<std::string> files;
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        // Longer than six characters, so that something is left for the suite name once the ending
        // is cut off.
        if (name.size() > 6 && name.substr(name.size() - 6) == ".cases") {
            files.push_back(name);
        }
    }
    closedir(directory);
    // The order of readdir depends on the file system; sorted names give the same test order
    // everywhere.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::string suite = file.substr(0, file.size() - 6);
        for (Case& each : readCaseFile(folder + "/" + file, suite)) {
            std::string suiteName = "cases_" + suite;
            std::string name = each.name;
            testing::RegisterTest(suiteName.c_str(), name.c_str(), nullptr, nullptr, __FILE__,
                                  __LINE__,
                                  [each]() -> testing::Test* { return new CaseTest(each); });
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Removes the flags GoogleTest knows from argv, so the loop below sees only what is left.
    testing::InitGoogleTest(&argc, argv);
    const std::pair<std::string, const char*> options[] = {{"--split=", "CASES_SPLIT"},
                                                           {"--build=", "CASES_BUILD"},
                                                           {"--platform=", "CASES_PLATFORM"}};
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        for (const auto& [prefix, name] : options) {
            // rfind with position 0 tests the start of the argument only; the rest after the
            // prefix becomes the value, blanks included, so a command of several words must be
            // quoted in the shell.
            if (argument.rfind(prefix, 0) == 0) {
                commandLineSettings[name] = argument.substr(prefix.size());
            }
        }
    }
    try {
        // Registration has to be finished before RUN_ALL_TESTS. It comes after the loop above
        // because environmentOr looks at the command-line settings first.
        registerCases(environmentOr("CASES_DIR", CASES_DIR));
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
    return RUN_ALL_TESTS();
}
