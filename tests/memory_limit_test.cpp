// Under a limit of the address space every run ends with an outcome the programs name:
// the run complete, or exit code 5 with the message for memory that lacks; none ends in
// an uncaught exception or an abort. The programs are the ones built without
// sanitizers, whose shadow memory does not fit under such a limit.
#include "child_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr long long mebibyte = 1024LL * 1024;

// Names of 119 bytes in the folder d/: 100,000 of them take some 12 MiB as text.
std::string pieceName(int n) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", n);
    return "d/p" + std::string(number) + std::string(110, 'x');
}

struct Outcome {
    int code = -1; // the exit code, or minus the signal that ended the program
    std::string standardError;
};

// Runs a program in `folder` under the limit (none when negative), its output into
// files of the folder.
Outcome runLimited(const std::string& folder, long long limit,
                   const std::vector<std::string>& words) {
    auto prepare = [&] {
        struct rlimit addressSpace {};
        addressSpace.rlim_cur = addressSpace.rlim_max = static_cast<rlim_t>(limit);
        return chdir(folder.c_str()) == 0 &&
               redirect(1, folder + "/stdout", O_WRONLY | O_CREAT | O_TRUNC) &&
               redirect(2, folder + "/stderr", O_WRONLY | O_CREAT | O_TRUNC) &&
               (limit < 0 || setrlimit(RLIMIT_AS, &addressSpace) == 0);
    };
    Outcome outcome;
    pid_t child = startChild(words, prepare);
    int status = 0;
    if (child > 0 && waitForChild(child, std::chrono::minutes(5), status)) {
        outcome.code = exitCodeOf(status);
    } else if (child > 0) {
        killChild(child);
    }
    outcome.standardError = readWholeFile(folder + "/stderr");
    return outcome;
}

// The messages of memory that lacks, for the list, the names and the buffers.
const std::set<std::string> splitLacks = {
    "lista: \a\r\nerrore: memoria stack insufficiente... (E19)\r\n",
    "\aerrore: troppi files... (E17)\r\n",
    "\aerrore: memoria stack insufficiente. (E3)\r\n",
    "\aerrore: memoria stack insufficiente. (E4)\r\n",
};
const std::set<std::string> buildLacks = {
    "lista: \a\r\nerrore: memoria stack insufficiente... (E14)\r\n",
    "\aerrore: troppi files... (E11)\r\n",
    "\aerrore: memoria stack insufficiente (E2).\r\n",
    "\aerrore: memoria stack insufficiente (E3).\r\n",
};

// The least limit, in steps of a quarter MiB, under which a program gets as far as its
// own first text (a run without arguments): below it the loader cannot map its
// libraries. The steps of the tests start half a MiB above it, so that they meet the
// programs' own allocations whatever the libraries take; closer to it the C++ runtime
// may lack the room it keeps for an exception, and a failed allocation aborts in it.
long long leastStartingLimit(const std::string& folder) {
    for (long long limit = 2 * mebibyte; limit < 256 * mebibyte; limit += mebibyte / 4) {
        if (runLimited(folder, limit, {PLAIN_SPLIT_PROGRAM}).code == 2 &&
            runLimited(folder, limit, {PLAIN_BUILD_PROGRAM}).code == 2) {
            return limit;
        }
    }
    return 256 * mebibyte;
}

class MemoryLimit : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(mkdir((folder.path() + "/d").c_str(), 0755), 0);
        folder.file("src", "123");
    }

    // Writes a list file of `count` names; returns the reminder split writes for it.
    std::string writeList(const std::string& name, int count) {
        std::string list = "@split\n";
        std::string reminder = "BUILD @" + name + " src\r\n\r\n\r\n@split\r\n";
        for (int n = 1; n <= count; ++n) {
            list += pieceName(n) + "\n";
            reminder += pieceName(n) + "\r\n";
        }
        folder.file(name, list + "@fine\n");
        return reminder + "@fine\r\n";
    }

    Outcome split(long long limit, const std::vector<std::string>& arguments) {
        std::vector<std::string> words = {PLAIN_SPLIT_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return runLimited(folder.path(), limit, words);
    }

    Outcome build(long long limit, const std::vector<std::string>& arguments) {
        std::vector<std::string> words = {PLAIN_BUILD_PROGRAM};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return runLimited(folder.path(), limit, words);
    }

    TempFolder folder;
};

TEST_F(MemoryLimit, AReminderOfAHundredThousandNamesTakesNoCopyOfThem) {
    const std::string reminder = writeList("lista", 100000);
    // The names and their checks take some 27 MiB in all; a second copy of the names,
    // as one string, would not fit beside them.
    const long long limit = 36 * mebibyte;
    Outcome cut = split(limit, {"/quiet", "src", "@lista"});
    ASSERT_EQ(cut.code, 0) << cut.standardError;
    EXPECT_TRUE(folder.read("d/RICORDA.TXT") == reminder) << "the reminder differs";
    Outcome joined = build(limit, {"/quiet", "@d/RICORDA.TXT", "joined"});
    ASSERT_EQ(joined.code, 0) << joined.standardError;
    EXPECT_EQ(folder.read("joined"), "123");
}

// From about the least the programs start with, to where the runs complete, in steps
// that meet the allocations of the names, of their checks and of the buffers.
TEST_F(MemoryLimit, EveryLimitEndsWithAnOutcomeOfItsOwn) {
    const std::string reminder = writeList("lista", 20000);
    ASSERT_EQ(split(-1, {"/quiet", "src", "@lista"}).code, 0); // the pieces to join
    const long long least = leastStartingLimit(folder.path());
    for (long long limit = least + mebibyte / 2; limit <= least + 5 * mebibyte;
         limit += mebibyte / 4) {
        SCOPED_TRACE("limit of " + std::to_string(limit) + " bytes");
        Outcome cut = split(limit, {"/q", "src", "@lista"});
        if (cut.code == 0) {
            EXPECT_TRUE(folder.read("d/RICORDA.TXT") == reminder) << "the reminder differs";
        } else {
            EXPECT_EQ(cut.code, 5);
            EXPECT_TRUE(splitLacks.contains(cut.standardError)) << cut.standardError;
        }
        Outcome joined = build(limit, {"/q", "@lista", "joined"});
        if (joined.code == 0) {
            EXPECT_EQ(folder.read("joined"), "123");
        } else {
            EXPECT_EQ(joined.code, 5);
            EXPECT_TRUE(buildLacks.contains(joined.standardError)) << joined.standardError;
        }
    }
}

// The arguments themselves take room under the limit: the steps begin higher.
TEST_F(MemoryLimit, NamesFromTheCommandLineThatCannotBeStored) {
    std::vector<std::string> names;
    for (int n = 1; n <= 10000; ++n) {
        names.push_back(pieceName(n));
    }
    std::vector<std::string> cutting = {"/q", "src"};
    cutting.insert(cutting.end(), names.begin(), names.end());
    std::vector<std::string> joining = {"/q"};
    joining.insert(joining.end(), names.begin(), names.end());
    joining.emplace_back("joined");
    ASSERT_EQ(split(-1, cutting).code, 0); // the pieces to join
    const long long least = leastStartingLimit(folder.path());
    for (long long limit = least + mebibyte + mebibyte / 2; limit <= least + 4 * mebibyte;
         limit += mebibyte / 4) {
        SCOPED_TRACE("limit of " + std::to_string(limit) + " bytes");
        Outcome cut = split(limit, cutting);
        if (cut.code != 0) {
            EXPECT_EQ(cut.code, 5);
            EXPECT_TRUE(splitLacks.contains(cut.standardError)) << cut.standardError;
        }
        Outcome joined = build(limit, joining);
        if (joined.code == 0) {
            EXPECT_EQ(folder.read("joined"), "123");
        } else {
            EXPECT_EQ(joined.code, 5);
            EXPECT_TRUE(buildLacks.contains(joined.standardError)) << joined.standardError;
        }
    }
}

} // namespace
