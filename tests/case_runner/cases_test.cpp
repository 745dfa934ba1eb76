// Runs the integration cases of tests/cases against the real programs, each in a fresh
// temporary folder, with no controlling terminal. The programs can be replaced through
// the environment or the command line (CASES_SPLIT or --split=, CASES_BUILD or --build=:
// a command, e.g. "wine /path/split.exe"), CASES_PLATFORM=win32 (--platform=win32)
// skips the cases marked posix-only (the others those marked windows-only), and
// CASES_KEEP=1 keeps the folder of a failing case.
#include "case_checks.h"
#include "case_file.h"
#include "case_running.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>

namespace {

// Settings given as --split=, --build= and --platform= on the command line.
std::map<std::string, std::string> commandLineSettings;

// A setting: from the command line, else the environment, else the fallback.
std::string settingOr(const char* name, const char* fallback) {
    auto given = commandLineSettings.find(name);
    if (given != commandLineSettings.end()) {
        return given->second;
    }
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset, whereas a setting from the command line
    // is returned even when empty.
    return value != nullptr && *value != '\0' ? value : fallback;
}

// One case as a GoogleTest test. It holds its own copy of the case; TestBody decides whether to
// skip, lays the fixtures, has runSteps run the programs, then checks the files left behind.
class CaseTest : public testing::Test {
  public:
    explicit CaseTest(Case c) : testCase(std::move(c)) {}

    void TestBody() override {
        const bool onWindows = settingOr("CASES_PLATFORM", "posix") == "win32";
        if (onWindows && !testCase.posixOnly.empty()) {
            GTEST_SKIP() << "POSIX only: " << testCase.posixOnly;
        }
        if (!onWindows && !testCase.windowsOnly.empty()) {
            GTEST_SKIP() << "Windows only: " << testCase.windowsOnly;
        }
        if (!PROGRAMS_COPY_IN_KERNEL && !testCase.kernelCopyOnly.empty()) {
            GTEST_SKIP() << "built without the copy inside the kernel: " << testCase.kernelCopyOnly;
        }
        // All steps are looked at before anything is laid or run, so a case is skipped as a whole
        // and never stops halfway for want of a tool.
        for (const RunStep& step : testCase.steps) {
            if (!step.straceArguments.empty() && (onWindows || !straceAvailable())) {
                GTEST_SKIP() << "needs strace to inject the fault";
            }
            if (!step.faultRules.empty() && (onWindows || !faultLibraryAvailable())) {
                GTEST_SKIP() << "needs the fault library to inject the fault";
            }
        }
        // A read-only fixture means nothing to a process that may pass over permissions, so such a
        // case needs that power taken from the programs, or it is skipped.
        const bool keepPermissions =
            std::any_of(testCase.fixtures.begin(), testCase.fixtures.end(),
                        [](const Fixture& fixture) { return fixture.readOnly; });
        if (keepPermissions && overridesPermissions() && !overrideCanBeDropped()) {
            GTEST_SKIP() << "root here cannot give up passing over file permissions (setpriv)";
        }
        TempFolder root("cases");
        ASSERT_FALSE(root.path().empty());
        // The work folder is one level below the root because runStep puts the output files in the
        // root, where they do not mix with the files of the case.
        const std::string work = root.path() + "/work";
        ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
        for (const Fixture& fixture : testCase.fixtures) {
            layFixture(fixture, work);
        }
        // An ASSERT inside layFixture returns only from layFixture, so its failure has to be asked
        // for here before the programs are started.
        if (!HasFatalFailure()) {
            runSteps(root.path(), work, keepPermissions);
        }
        if (!HasFatalFailure()) {
            SCOPED_TRACE(testCase.origin);
            checkFiles(testCase, work);
        }
        // HasFailure also counts failed EXPECTs, which let the test go on. CASES_KEEP only has to
        // be set; its value is not read.
        if (HasFailure() && std::getenv("CASES_KEEP") != nullptr) {
            root.keep();
            std::cerr << "kept " << root.path() << "\n";
        }
    }

  private:
    // A function of its own so that a failing ASSERT leaves only the steps: TestBody goes on and
    // can still keep the folder.
    void runSteps(const std::string& root, const std::string& work, bool keepPermissions) {
        const ProgramCommands programs{settingOr("CASES_SPLIT", SPLIT_PROGRAM),
                                       settingOr("CASES_BUILD", BUILD_PROGRAM),
                                       settingOr("CASES_PLATFORM", "posix") == "win32"};
        // Counts program runs only. With the steps run, remove, run, the messages speak of run 1
        // and run 2.
        int number = 0;
        for (const RunStep& step : testCase.steps) {
            if (!step.removePath.empty()) {
                removeTree(work + "/" + step.removePath);
                continue;
            }
            SCOPED_TRACE(testCase.origin + ", run " + std::to_string(++number) + " (" +
                         step.program + ")");
            Outcome outcome = runStep(step, programs, root, work, keepPermissions);
            ASSERT_TRUE(outcome.failure.empty()) << outcome.failure;
            // EXPECT rather than ASSERT, so after a wrong exit code both output streams are still
            // compared and shown.
            EXPECT_EQ(step.exitCode, outcome.exitCode)
                << "exit code\n--- as a case expects it:\nexit " << outcome.exitCode << "\n";
            checkConsole("stdout", step.standardOutput, outcome.standardOutput);
            checkConsole("stderr", step.standardError, outcome.standardError);
        }
    }

    Case testCase;
};

// Registers every case of every .cases file of the folder, in the order of the files'
// names, as the test cases_SUITE.NAME.
void registerCases(const std::string& folder) {
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        throw std::runtime_error("no case folder " + folder);
    }
    std::vector<std::string> files;
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        // The ending is six characters long; asking for more than six leaves out a file named just
        // .cases, which would give an empty suite name.
        if (name.size() > 6 && name.substr(name.size() - 6) == ".cases") {
            files.push_back(name);
        }
    }
    closedir(directory);
    // readdir gives no particular order, so sorting keeps the order of the tests the same on every
    // machine.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        std::string suite = file.substr(0, file.size() - 6);
        for (Case& each : readCaseFile(folder + "/" + file, suite)) {
            std::string suiteName = "cases_" + suite;
            // The tests run after this function has returned, so the lambda captures the case by
            // value. GoogleTest calls it to make the test object and deletes that object itself.
            testing::RegisterTest(suiteName.c_str(), each.name.c_str(), nullptr, nullptr, __FILE__,
                                  __LINE__,
                                  [each]() -> testing::Test* { return new CaseTest(each); });
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Goes first, since it takes GoogleTest's own flags out of argv before the options below are
    // looked for.
    testing::InitGoogleTest(&argc, argv);
    const std::pair<std::string, const char*> options[] = {{"--split=", "CASES_SPLIT"},
                                                           {"--build=", "CASES_BUILD"},
                                                           {"--platform=", "CASES_PLATFORM"}};
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        for (const auto& [prefix, name] : options) {
            // Matches only at the start of the argument. Arguments that fit no prefix are passed
            // over, and a repeated option overwrites the earlier value.
            if (argument.rfind(prefix, 0) == 0) {
                commandLineSettings[name] = argument.substr(prefix.size());
            }
        }
    }
    try {
        // Must come before RUN_ALL_TESTS, which runs only what is registered by then. The quoted
        // name is the environment variable, the bare one the folder built in as fallback.
        registerCases(settingOr("CASES_DIR", CASES_DIR));
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        // Status 2 tells an unreadable case folder or file from failed tests, for which
        // RUN_ALL_TESTS returns 1.
        return 2;
    }
    return RUN_ALL_TESTS();
}
