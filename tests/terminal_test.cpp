// The overwrite question and the help screen's key, with the program under a
// pseudo-terminal that is its controlling terminal: keys are typed at the terminal once
// the program waits for them, and what the terminal shows is read back.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace {

const std::string question = "Vuoi Continuare? (Si/No/Tutti/tErmina)? ";

// A terminal in its usual line mode; output is not post-processed, so the bytes seen
// are the program's own.
struct termios lineMode() {
    struct termios mode {};
    mode.c_iflag = ICRNL | IXON;
    mode.c_oflag = 0;
    mode.c_cflag = CS8 | CREAD | CLOCAL;
    mode.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    mode.c_cc[VINTR] = 3;
    mode.c_cc[VQUIT] = 28;
    mode.c_cc[VERASE] = 127;
    mode.c_cc[VKILL] = 21;
    mode.c_cc[VEOF] = 4;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    cfsetispeed(&mode, B38400);
    cfsetospeed(&mode, B38400);
    return mode;
}

class Session {
  public:
    // Starts `program` in `folder`; `typedBefore` is typed at the terminal before the
    // program starts; `input` redirects standard input from a file.
    Session(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& folder, const std::string& typedBefore = "",
            const std::string& input = "") {
        int gate[2];
        EXPECT_EQ(pipe(gate), 0);
        struct termios mode = lineMode();
        pid_ = forkpty(&master_, nullptr, &mode, nullptr);
        if (pid_ == 0) {
            char go = 0;
            close(gate[1]);
            if (read(gate[0], &go, 1) != 1 || chdir(folder.c_str()) != 0) {
                _exit(126);
            }
            if (!input.empty()) {
                int fd = open(input.c_str(), O_RDONLY);
                dup2(fd, 0);
            }
            std::vector<std::string> words = arguments;
            words.insert(words.begin(), program);
            std::vector<char*> argv;
            for (std::string& word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(gate[0]);
        if (!typedBefore.empty()) {
            type(typedBefore);
            // In line mode the terminal echoes it at once; wait for that echo.
            waitFor(typedBefore);
        }
        EXPECT_EQ(write(gate[1], "g", 1), 1);
        close(gate[1]);
    }

    ~Session() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            close(master_);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads what the terminal shows until `text` has appeared `times` times.
    bool waitFor(const std::string& text, int times = 1) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (count(text) < times) {
            if (std::chrono::steady_clock::now() > deadline || !readSome(100)) {
                if (std::chrono::steady_clock::now() > deadline) {
                    return false;
                }
            }
        }
        return true;
    }

    // Waits until the program is blocked reading a key, so the key typed next is not
    // thrown away as typed too early.
    bool waitUntilReading() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string file = "/proc/" + std::to_string(pid_) + "/syscall";
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream input(file);
            long number = -1;
            if (input >> number && number == SYS_read) {
                return true;
            }
            readSome(5);
        }
        return false;
    }

    // Answers the question that appears for the `nth` time.
    void answer(const std::string& key, int nth = 1) {
        ASSERT_TRUE(waitFor(question, nth)) << shown_;
        ASSERT_TRUE(waitUntilReading()) << shown_;
        type(key);
    }

    void type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    void signal(int number) const { kill(pid_, number); }

    // Reads to the end and returns the exit code, or -signal for a process killed.
    int finish() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            readSome(20);
            if (std::chrono::steady_clock::now() > deadline) {
                return -1;
            }
        }
        ended_ = true;
        while (readSome(0)) {
        }
        if (WIFSIGNALED(status)) {
            return -WTERMSIG(status);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The terminal's input mode, as the program left it.
    struct termios mode() const {
        struct termios current {};
        tcgetattr(master_, &current);
        return current;
    }

    int count(const std::string& text) const {
        int found = 0;
        for (std::size_t at = shown_.find(text); at != std::string::npos;
             at = shown_.find(text, at + text.size())) {
            ++found;
        }
        return found;
    }

    const std::string& shown() const { return shown_; }

  private:
    bool readSome(int timeoutMs) {
        struct pollfd request {
            master_, POLLIN, 0
        };
        if (poll(&request, 1, timeoutMs) <= 0) {
            return false;
        }
        char buffer[4096];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        shown_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    bool ended_ = false;
    std::string shown_;
};

class TerminalTest : public testing::Test {
  protected:
    TempFolder folder;
    std::string dir() const { return folder.path(); }
};

TEST_F(TerminalTest, SplitAnswersAtAnExistingPiece) {
    struct Row {
        const char* key;
        int exitCode;
        const char* secondPiece;
        bool reminder;
    };
    const Row rows[] = {
        {"s", 0, "def", true},  {"S", 0, "def", true},  {"t", 0, "def", true},
        {"T", 0, "def", true},  {"e", 8, "old", false}, {"E", 8, "old", false},
        {"n", 8, "old", false}, {"N", 8, "old", false},
    };
    for (const Row& row : rows) {
        TempFolder work;
        work.file("src", "abcdef");
        work.file("p2", "old");
        Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, work.path());
        session.answer(row.key);
        EXPECT_EQ(session.finish(), row.exitCode) << row.key << "\n" << session.shown();
        EXPECT_EQ(work.read("p1"), "abc") << row.key;
        EXPECT_EQ(work.read("p2"), row.secondPiece) << row.key;
        EXPECT_EQ(access((work.path() + "/RICORDA.TXT").c_str(), F_OK) == 0, row.reminder);
        // The key's echo stands on the question's line; then the line feed.
        EXPECT_EQ(session.count(question + row.key + "\r\n"), 1) << session.shown();
        EXPECT_EQ(session.count(question), 1) << session.shown();
        if (row.exitCode == 8) {
            EXPECT_EQ(session.count("\a*** interruzione.\r\n"), 1) << session.shown();
        }
        struct termios mode = session.mode();
        EXPECT_TRUE((mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0)
            << "terminal left in raw mode";
    }
}

TEST_F(TerminalTest, KeysThatAreNoAnswerBringTheQuestionAgain) {
    folder.file("src", "abcdef");
    folder.file("p1", "old");
    Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, dir());
    session.answer("x", 1);
    session.answer("\r", 2);
    session.answer(" ", 3);
    session.answer("\x03", 4); // Ctrl+C is a key, not a signal
    session.answer("9", 5);
    session.answer("n", 6);
    EXPECT_EQ(session.finish(), 8) << session.shown();
    EXPECT_EQ(session.count(question), 6);
    EXPECT_EQ(folder.read("p1"), "old");
}

TEST_F(TerminalTest, ArrowKeyBringsTheQuestionBackExactlyOnce) {
    folder.file("src", "abcdef");
    folder.file("p1", "old");
    Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, dir());
    session.answer("\x1b[A", 1);
    session.answer("s", 2);
    EXPECT_EQ(session.finish(), 0) << session.shown();
    EXPECT_EQ(session.count(question), 2) << session.shown();
    EXPECT_EQ(folder.read("p1"), "abc");
}

TEST_F(TerminalTest, FunctionKeysAndEscapeAreNoAnswer) {
    folder.file("src", "abcdef");
    folder.file("p1", "old");
    Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, dir());
    session.answer("\x1bOP", 1);    // F1
    session.answer("\x1b[15~", 2);  // F5
    session.answer("\x1b[1;5D", 3); // Ctrl+Left
    session.answer("\x1b", 4);      // Esc alone
    session.answer("e", 5);
    EXPECT_EQ(session.finish(), 8) << session.shown();
    EXPECT_EQ(session.count(question), 5) << session.shown();
}

TEST_F(TerminalTest, SignalDuringTheReadRestoresTheTerminal) {
    folder.file("src", "abcdef");
    folder.file("p1", "old");
    Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, dir());
    ASSERT_TRUE(session.waitFor(question));
    ASSERT_TRUE(session.waitUntilReading());
    EXPECT_EQ(session.mode().c_lflag & ICANON, 0U) << "not in raw mode while reading";
    session.signal(SIGTERM);
    EXPECT_EQ(session.finish(), -SIGTERM);
    struct termios mode = session.mode();
    EXPECT_NE(mode.c_lflag & ICANON, 0U);
    EXPECT_NE(mode.c_lflag & ECHO, 0U);
    EXPECT_NE(mode.c_lflag & ISIG, 0U);
    EXPECT_EQ(folder.read("p1"), "old");
}

TEST_F(TerminalTest, KeyTypedBeforeTheQuestionIsThrownAway) {
    folder.file("src", "abcdef");
    folder.file("p1", "old");
    // "s" would answer Yes; typed in line mode before the program starts, it is dropped.
    Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, dir(), "s");
    session.answer("n");
    EXPECT_EQ(session.finish(), 8) << session.shown();
    EXPECT_EQ(session.count(question), 1);
    EXPECT_EQ(folder.read("p1"), "old");
}

TEST_F(TerminalTest, RedirectedStandardInputDoesNotAnswer) {
    folder.file("src", "abcdef");
    folder.file("p1", "old");
    std::string input = folder.file("answers", "s\ns\ns\n");
    Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, dir(), "", input);
    session.answer("n");
    EXPECT_EQ(session.finish(), 8) << session.shown();
    EXPECT_EQ(folder.read("p1"), "old");
}

TEST_F(TerminalTest, YesAsksAgainAllAsksNoMore) {
    {
        TempFolder work;
        work.file("src", "abcdef");
        work.file("p1", "old1");
        work.file("p2", "old2");
        work.file("RICORDA.TXT", "old reminder");
        Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, work.path());
        session.answer("s", 1);
        session.answer("s", 2);
        session.answer("s", 3); // the reminder file
        EXPECT_EQ(session.finish(), 0) << session.shown();
        EXPECT_EQ(session.count(question), 3);
        EXPECT_EQ(work.read("RICORDA.TXT"), "BUILD p1 p2 src\r\n");
    }
    {
        TempFolder work;
        work.file("src", "abcdef");
        work.file("p1", "old1");
        work.file("p2", "old2");
        work.file("RICORDA.TXT", "old reminder");
        Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, work.path());
        session.answer("t", 1);
        EXPECT_EQ(session.finish(), 0) << session.shown();
        EXPECT_EQ(session.count(question), 1);
        EXPECT_EQ(work.read("p2"), "def");
        EXPECT_EQ(work.read("RICORDA.TXT"), "BUILD p1 p2 src\r\n");
    }
}

TEST_F(TerminalTest, ReminderQuestion) {
    struct Row {
        const char* key;
        bool overwritten;
    };
    const Row rows[] = {{"s", true}, {"t", true}, {"n", false}, {"e", false}};
    for (const Row& row : rows) {
        TempFolder work;
        work.file("src", "abcdef");
        work.file("RICORDA.TXT", "old reminder");
        Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, work.path());
        ASSERT_TRUE(session.waitFor("RICORDA.TXT: file gi\x85 esistente!\r\n"));
        session.answer(row.key);
        EXPECT_EQ(session.finish(), 0) << session.shown();
        EXPECT_EQ(work.read("RICORDA.TXT"),
                  row.overwritten ? "BUILD p1 p2 src\r\n" : "old reminder");
        EXPECT_EQ(session.count("creazione file 'RICORDA.TXT' abortita. (W2)\r\nO.K.\r\n"),
                  row.overwritten ? 0 : 1);
    }
}

TEST_F(TerminalTest, DirectoryInPlaceOfTheReminderAfterYes) {
    folder.file("src", "abcdef");
    ASSERT_EQ(mkdir((dir() + "/RICORDA.TXT").c_str(), 0755), 0);
    Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, dir());
    session.answer("s");
    EXPECT_EQ(session.finish(), 12) << session.shown();
    EXPECT_EQ(session.count("\aerrore: file non accessibile... (E15)\r\n"), 1);
}

TEST_F(TerminalTest, BuildAsksOnceAndKeepsNoAnswer) {
    struct Row {
        const char* key;
        int exitCode;
        const char* destination;
    };
    const Row rows[] = {{"S", 0, "abcde"}, {"t", 0, "abcde"}, {"N", 8, "old"}, {"e", 8, "old"}};
    for (const Row& row : rows) {
        TempFolder work;
        work.file("a", "abc");
        work.file("b", "de");
        work.file("dest", "old");
        Session session(BUILD_PROGRAM, {"a", "b", "dest"}, work.path());
        ASSERT_TRUE(session.waitFor("dest: gi\x85 esistente!\r\n"));
        session.answer(row.key);
        EXPECT_EQ(session.finish(), row.exitCode) << session.shown();
        EXPECT_EQ(session.count(question), 1);
        EXPECT_EQ(work.read("dest"), row.destination) << row.key;
    }
}

TEST_F(TerminalTest, BuildDirectoryDestinationAfterYes) {
    folder.file("a", "abc");
    folder.file("b", "de");
    ASSERT_EQ(mkdir((dir() + "/dest").c_str(), 0755), 0);
    Session session(BUILD_PROGRAM, {"a", "b", "dest"}, dir());
    session.answer("s");
    EXPECT_EQ(session.finish(), 12) << session.shown();
    EXPECT_EQ(session.count("\aerrore: destfile non accessibile... (E4)\r\n"), 1);
}

TEST_F(TerminalTest, SplitHelpClearsTheScreenAndWaitsForAKey) {
    Session session(SPLIT_PROGRAM, {"/?"}, dir(), "x");
    ASSERT_TRUE(session.waitFor("[premi un tasto]\r\n")) << session.shown();
    ASSERT_TRUE(session.waitUntilReading());
    EXPECT_EQ(session.count("Divide un file"), 0) << "did not wait for the key";
    session.type("k");
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(session.shown().find("\x1b[H\x1b[2J"), std::string("x").size()) << session.shown();
    EXPECT_EQ(session.count(" Divide un file in tanti pezzi di ugual taglia.\r\n"), 1);
    EXPECT_EQ(session.count("k"), 0) << "the key was echoed";
}

} // namespace
