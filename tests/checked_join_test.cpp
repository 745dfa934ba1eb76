// A checked join (build /verifica) writes into a file of its own beside the destination,
// which takes the destination's place only at the end: its mode, its removal when a
// signal ends the run, and a destination that changed meanwhile. The join is made slow
// by the fault library, so that the test can act while it runs.
#include "child_process.h"
#include "source_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Two pieces of 150,000 bytes and their sums file, made by split.
class CheckedJoin : public testing::Test {
  protected:
    void SetUp() override {
        source = sourceBytes(300000);
        work.file("src", source);
        ASSERT_EQ(run({SPLIT_PROGRAM, "/quiet", "/verifica", "src", "p1", "p2"}, ""), 0);
        ASSERT_EQ(unlink((work.path() + "/RICORDA.TXT").c_str()), 0);
        ASSERT_EQ(unlink((work.path() + "/src").c_str()), 0);
    }

    // Starts a program in the folder, its texts into the files out and err, each write
    // to a regular file made `slowMs` slow (none when empty).
    pid_t start(const std::vector<std::string>& words, const std::string& slowMs) {
        const std::string& dir = work.path();
        return startChild(words, [&] {
            if (!slowMs.empty()) {
                setenv("LD_PRELOAD", FAULT_LIBRARY, 1);
                setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
                setenv("FAULT_INJECT", ("slow=" + slowMs).c_str(), 1);
            }
            umask(022);
            return chdir(dir.c_str()) == 0 &&
                   redirect(STDOUT_FILENO, dir + "/out", O_WRONLY | O_CREAT | O_TRUNC) &&
                   redirect(STDERR_FILENO, dir + "/err", O_WRONLY | O_CREAT | O_TRUNC);
        });
    }

    int run(const std::vector<std::string>& words, const std::string& slowMs) {
        const pid_t child = start(words, slowMs);
        int status = 0;
        if (child <= 0 || !waitForChild(child, std::chrono::seconds(60), status)) {
            return -1000;
        }
        return exitCodeOf(status);
    }

    // The name of the join's own file, once it is there; empty when it never comes.
    std::string awaitJoinFile() const {
        for (int look = 0; look < 2000; ++look) {
            for (const std::string& name : work.names()) {
                if (name.rfind("build-", 0) == 0) {
                    return name;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return "";
    }

    mode_t modeOf(const std::string& name) const {
        struct stat info {};
        return stat((work.path() + "/" + name).c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    TempFolder work;
    std::string source;
};

TEST_F(CheckedJoin, ReplacedDestinationKeepsItsModeAndANewOneTakesTheUsualOne) {
    work.file("old", "the original");
    ASSERT_EQ(chmod((work.path() + "/old").c_str(), 0640), 0);
    EXPECT_EQ(run({BUILD_PROGRAM, "/quiet", "/verifica", "p1", "p2", "old"}, ""), 0);
    EXPECT_EQ(run({BUILD_PROGRAM, "/quiet", "/verifica", "p1", "p2", "new"}, ""), 0);
    EXPECT_TRUE(work.read("old") == source);
    EXPECT_TRUE(work.read("new") == source);
    EXPECT_EQ(modeOf("old"), 0640U);
    EXPECT_EQ(modeOf("new"), 0644U);
}

// Whatever signal ends the run, the destination stays as it was and the join's own file
// goes with the run.
TEST_F(CheckedJoin, SignalRemovesTheJoinsOwnFile) {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        work.file("dest", "the original");
        const pid_t child = start({BUILD_PROGRAM, "/q", "/verifica", "p1", "p2", "dest"}, "100");
        ASSERT_GT(child, 0);
        ASSERT_NE(awaitJoinFile(), "") << work.read("err");
        kill(child, number);
        int status = 0;
        ASSERT_TRUE(waitForChild(child, std::chrono::seconds(30), status));
        EXPECT_EQ(exitCodeOf(status), -number);
        EXPECT_EQ(work.read("dest"), "the original");
        const std::vector<std::string> left = {"RICORDA.SHA256", "dest", "err", "out", "p1", "p2"};
        EXPECT_EQ(work.names(), left);
    }
}

// The name of the destination comes to denote another file, or a file takes a name that
// was free, while the join runs: that file is not replaced, the join stays whole under
// its own name, which the text names, and the run ends with exit code 12.
TEST_F(CheckedJoin, DestinationChangedMeanwhileKeepsTheJoinUnderItsOwnName) {
    for (bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "an existing destination replaced" : "a free name taken");
        if (existed) {
            work.file("dest", "the original");
        }
        const pid_t child = start({BUILD_PROGRAM, "/q", "/verifica", "p1", "p2", "dest"}, "50");
        ASSERT_GT(child, 0);
        const std::string joinFile = awaitJoinFile();
        ASSERT_NE(joinFile, "") << work.read("err");
        work.file("other", "someone else's file");
        ASSERT_EQ(rename((work.path() + "/other").c_str(), (work.path() + "/dest").c_str()), 0);
        int status = 0;
        ASSERT_TRUE(waitForChild(child, std::chrono::seconds(60), status));
        EXPECT_EQ(exitCodeOf(status), 12);
        EXPECT_EQ(work.read("err"), "\aerrore: destfile non sostituito, il file unito \x8A '" +
                                        joinFile + "'... (E27)\r\n");
        EXPECT_EQ(work.read("dest"), "someone else's file");
        EXPECT_TRUE(work.read(joinFile) == source);
        ASSERT_EQ(unlink((work.path() + "/" + joinFile).c_str()), 0);
        ASSERT_EQ(unlink((work.path() + "/dest").c_str()), 0);
    }
}

} // namespace
