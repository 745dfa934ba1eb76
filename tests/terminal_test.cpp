// The overwrite question and the help screen's key, with the program under a
// pseudo-terminal that is its controlling terminal: keys are typed at the terminal once
// the program waits for them, and what the terminal shows is read back.
#include "pty_session.h"
#include "source_bytes.h"
#include "temp_folder.h"

#include <sys/resource.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The programs' texts on a terminal follow its locale's character set; these tests
// expect the code page 850 bytes of the C locale unless they choose another. What a test
// sets in the environment reaches the programs it starts, and is undone after it.
class TerminalTest : public testing::Test {
  protected:
    void SetUp() override { setVariable("LC_ALL", "C"); }
    void TearDown() override {
        // Undone last first: a variable set twice gets back its value from before both.
        for (std::size_t i = saved_.size(); i-- > 0;) {
            const auto& [name, before] = saved_[i];
            if (before.has_value()) {
                setenv(name.c_str(), before->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    void setVariable(const std::string& name, const std::string& value) {
        const char* before = std::getenv(name.c_str());
        saved_.emplace_back(name,
                            before != nullptr ? std::optional<std::string>(before) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

    TempFolder folder;
    std::string dir() const { return folder.path(); }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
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

// Each key that is no answer brings the question back exactly once; the last key, an
// answer, ends it. Only a key that shows as a character is echoed: no control code
// reaches the screen but the line ends and the bell.
TEST_F(TerminalTest, KeysThatAreNoAnswerBringTheQuestionAgain) {
    struct Row {
        std::vector<std::string> keys;
        int exitCode;
        const char* firstPiece;
    };
    const Row rows[] = {
        {{"x", "\r", " ", "\x01", "\x7f", "9", "n"}, 8, "old"}, // Ctrl+A and Backspace
        {{"\x1b[A", "s"}, 0, "abc"},                            // an arrow key
        // F1, F5, Ctrl+Left, Esc alone, Esc before a letter (Alt+x: the letter, typed
        // before the next question, is thrown away), and a sequence whose number has 24
        // digits.
        {{"\x1bOP", "\x1b[15~", "\x1b[1;5D", "\x1b", "\x1bx", "\x1b[123456789012345678901234~",
          "e"},
         8,
         "old"},
    };
    for (const Row& row : rows) {
        const std::string keys = testing::PrintToString(row.keys);
        TempFolder work;
        work.file("src", "abcdef");
        work.file("p1", "old");
        Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, work.path());
        session.answerInTurn(row.keys);
        EXPECT_EQ(session.finish(), row.exitCode) << keys << "\n" << session.shown();
        EXPECT_EQ(session.count(question), static_cast<int>(row.keys.size())) << keys << "\n"
                                                                              << session.shown();
        EXPECT_EQ(work.read("p1"), row.firstPiece) << keys;
        for (const std::string& key : row.keys) {
            const bool shows = key.size() == 1 && key[0] >= 0x20 && key[0] <= 0x7E;
            EXPECT_GE(session.count(question + (shows ? key : "") + "\r\n"), 1)
                << testing::PrintToString(key) << "\n"
                << session.shown();
        }
        const std::string& shown = session.shown();
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [](char c) {
                                    return c >= 0 && c < 0x20 && c != '\r' && c != '\n' &&
                                           c != '\a';
                                }),
                  0)
            << keys << "\n"
            << shown;
        EXPECT_EQ(session.count("\x7f"), 0) << keys;
    }
}

// A signal at the question, sent or typed as its key, ends the program by that signal
// with the terminal as it was: every signal whose default action ends a process.
TEST_F(TerminalTest, SignalDuringTheReadRestoresTheTerminal) {
    struct Row {
        const char* typed; // nullptr: the signal is sent
        int signal;
    };
    const Row rows[] = {
        {nullptr, SIGTERM},   {nullptr, SIGHUP},  {"\x03", SIGINT},   {"\x1c", SIGQUIT},
        {nullptr, SIGUSR1},   {nullptr, SIGUSR2}, {nullptr, SIGALRM}, {nullptr, SIGXCPU},
        {nullptr, SIGVTALRM}, {nullptr, SIGPROF}, {nullptr, SIGIO},   {nullptr, SIGPWR},
        {nullptr, SIGSYS},    {nullptr, SIGSEGV}, {nullptr, SIGABRT}, {nullptr, SIGTRAP},
        {nullptr, SIGBUS},    {nullptr, SIGFPE},  {nullptr, SIGILL},  {nullptr, SIGRTMIN},
        {nullptr, SIGRTMAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(strsignal(row.signal));
        TempFolder work;
        work.file("src", "abcdef");
        work.file("p1", "old");
        Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, work.path());
        ASSERT_TRUE(session.waitForQuestion()) << session.shown();
        EXPECT_EQ(session.mode().c_lflag & ICANON, 0U) << "not in raw mode while reading";
        if (row.typed != nullptr) {
            session.type(row.typed);
        } else {
            session.signal(row.signal);
        }
        const int code = session.finish();
        // The sanitizers take a fault's signals on from the program, and end it with
        // their own report and status.
        const bool sanitizerTakes =
            SANITIZED_PROGRAMS &&
            (row.signal == SIGSEGV || row.signal == SIGBUS || row.signal == SIGFPE);
        EXPECT_TRUE(code == -row.signal || (sanitizerTakes && code == 1))
            << code << session.shown();
        struct termios mode = session.mode();
        EXPECT_NE(mode.c_lflag & ICANON, 0U) << row.signal;
        EXPECT_NE(mode.c_lflag & ECHO, 0U) << row.signal;
        EXPECT_NE(mode.c_lflag & ISIG, 0U) << row.signal;
        EXPECT_NE(mode.c_iflag & ICRNL, 0U) << row.signal;
        EXPECT_EQ(work.read("p1"), "old");
        EXPECT_NE(access((work.path() + "/p2").c_str(), F_OK), 0);
    }
}

TEST_F(TerminalTest, SignalsIgnoredByTheCallerStayIgnoredAtTheQuestion) {
    folder.file("src", "abcdef");
    folder.file("p1", "old");
    Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, dir(), "", "", {SIGHUP, SIGINT});
    ASSERT_TRUE(session.waitForQuestion()) << session.shown();
    session.signal(SIGHUP);
    session.signal(SIGINT);
    session.type("\x03"); // Ctrl+C: the same ignored signal, and no key
    EXPECT_FALSE(session.exitedWithin(300)) << "ended by a signal its caller ignores";
    ASSERT_TRUE(session.waitUntilReading());
    session.type("s");
    EXPECT_EQ(session.finish(), 0) << session.shown();
    EXPECT_EQ(session.count(question), 1) << session.shown();
    EXPECT_EQ(folder.read("p1"), "abc");
    EXPECT_EQ(folder.read("p2"), "def");

    // A signal that is not ignored still ends the process and restores the terminal.
    folder.file("p1", "old");
    Session ended(SPLIT_PROGRAM, {"src", "p1", "p2"}, dir(), "", "", {SIGHUP});
    ASSERT_TRUE(ended.waitForQuestion()) << ended.shown();
    ended.signal(SIGTERM);
    EXPECT_EQ(ended.finish(), -SIGTERM);
    EXPECT_NE(ended.mode().c_lflag & ICANON, 0U);
    EXPECT_NE(ended.mode().c_lflag & ECHO, 0U);
}

// Stopped at the question, the program leaves the terminal in line mode for the shell;
// going on, it takes its one-key mode again and writes the question once more, under what
// the shell wrote, so one key answers without Enter. Ctrl+Z is
// typed under a shell with job control, which stops the job and brings it back with fg;
// a stop from outside is undone by SIGCONT after the terminal was put in line mode.
TEST_F(TerminalTest, AfterStopAndContinueOneKeyAnswers) {
    {
        folder.file("src", "abcdef");
        folder.file("p1", "old");
        Session shell("bash", {"-c", "set -m; \"$0\" src p1 p2; fg", SPLIT_PROGRAM}, dir());
        ASSERT_TRUE(shell.watchChild());
        shell.answer("\x1a");
        ASSERT_TRUE(shell.waitFor("Stopped")) << shell.shown();
        ASSERT_TRUE(shell.waitFor(question)) << shell.shown();
        ASSERT_TRUE(shell.waitForMode(true)) << shell.shown();
        ASSERT_TRUE(shell.waitUntilReading());
        ASSERT_TRUE(shell.waitFor(question, 2)) << shell.shown();
        shell.type("s");
        EXPECT_EQ(shell.finish(), 0) << shell.shown();
        EXPECT_EQ(shell.count(question), 2) << shell.shown();
        // Asked again after what the shell wrote on fg, with nothing between.
        const std::string& shown = shell.shown();
        EXPECT_GT(shown.rfind(question), shown.find("Stopped")) << shown;
        EXPECT_EQ(folder.read("p1"), "abc");
        EXPECT_NE(shell.mode().c_lflag & ICANON, 0U);
    }
    {
        TempFolder work;
        work.file("src", "abcdef");
        work.file("p1", "old");
        Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, work.path());
        ASSERT_TRUE(session.waitForQuestion()) << session.shown();
        session.signal(SIGSTOP);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!session.stopped() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(session.stopped());
        session.setMode(lineMode());
        session.signal(SIGCONT);
        ASSERT_TRUE(session.waitForMode(true));
        ASSERT_TRUE(session.waitFor(question, 2)) << session.shown();
        ASSERT_TRUE(session.waitUntilReading());
        session.type("s");
        EXPECT_EQ(session.finish(), 0) << session.shown();
        EXPECT_EQ(session.count(question), 2) << session.shown();
        EXPECT_EQ(work.read("p2"), "def");
    }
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

// Yes leaves the next existing file to be asked about, the reminder included; All
// asks no more.
TEST_F(TerminalTest, YesAsksAgainAllAsksNoMore) {
    struct Row {
        std::vector<std::string> answers; // one a question
    };
    const Row rows[] = {{{"s", "s", "s"}}, {{"t"}}};
    for (const Row& row : rows) {
        const std::string keys = testing::PrintToString(row.answers);
        TempFolder work;
        work.file("src", "abcdef");
        work.file("p1", "old1");
        work.file("p2", "old2");
        work.file("RICORDA.TXT", "old reminder");
        Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, work.path());
        session.answerInTurn(row.answers);
        EXPECT_EQ(session.finish(), 0) << keys << "\n" << session.shown();
        EXPECT_EQ(session.count(question), static_cast<int>(row.answers.size())) << keys;
        EXPECT_EQ(work.read("p1"), "abc") << keys;
        EXPECT_EQ(work.read("p2"), "def") << keys;
        EXPECT_EQ(work.read("RICORDA.TXT"), "BUILD p1 p2 src\r\n") << keys;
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

// On a UTF-8 terminal the programs' own letters come in UTF-8, on both streams; a name
// given by the user comes as it was typed, whatever the terminal.
TEST_F(TerminalTest, OwnTextsFollowTheTerminalsCharacterSet) {
    struct Row {
        const char* locale;
        const char* aGrave;
    };
    const Row rows[] = {{"C.UTF-8", "\xC3\xA0"}, {"C", "\x85"}, {"POSIX", "\x85"}};
    const std::string name = "citt\xC3\xA0"; // "citta" with its accent, in UTF-8
    for (const Row& row : rows) {
        setVariable("LC_ALL", row.locale);
        TempFolder work;
        work.file("src", "abcdef");
        work.file(name, "old");
        work.file("RICORDA.TXT", "old reminder");
        Session session(SPLIT_PROGRAM, {"src", name, "p2"}, work.path());
        session.answer("s");
        session.answer("s", 2);
        EXPECT_EQ(session.finish(), 0) << row.locale << "\n" << session.shown();
        const std::string already = std::string(": file gi") + row.aGrave + " esistente!\r\n";
        EXPECT_EQ(session.count(name + already), 1) << row.locale << "\n" << session.shown();
        EXPECT_EQ(session.count("RICORDA.TXT" + already), 1) << row.locale;
        EXPECT_EQ(session.count("creazione pezzo '" + name + "'\r\n"), 1) << row.locale;
        EXPECT_EQ(work.read(name), "abc");
        EXPECT_EQ(work.read("RICORDA.TXT"), "BUILD " + name + " p2 src\r\n") << row.locale;
    }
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

// A directory where the reminder or the destination goes is asked about as an existing
// file; after Yes it cannot be opened.
TEST_F(TerminalTest, DirectoryInPlaceOfTheReminderOrTheDestinationAfterYes) {
    struct Row {
        const char* program;
        std::vector<std::string> arguments;
        const char* directory;
        const char* message;
    };
    const Row rows[] = {
        {SPLIT_PROGRAM,
         {"src", "p1", "p2"},
         "RICORDA.TXT",
         "\aerrore: file non accessibile... (E15)\r\n"},
        {BUILD_PROGRAM,
         {"a", "b", "dest"},
         "dest",
         "\aerrore: destfile non accessibile... (E4)\r\n"},
    };
    for (const Row& row : rows) {
        TempFolder work;
        work.file("src", "abcdef");
        work.file("a", "abc");
        work.file("b", "de");
        ASSERT_EQ(mkdir((work.path() + "/" + row.directory).c_str(), 0755), 0);
        Session session(row.program, row.arguments, work.path());
        session.answer("s");
        EXPECT_EQ(session.finish(), 12) << row.directory << "\n" << session.shown();
        EXPECT_EQ(session.count(question), 1) << row.directory;
        EXPECT_EQ(session.count(row.message), 1) << row.directory << "\n" << session.shown();
    }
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

// The widest stretch written from the start of a row over what stood there, as each
// progress line is: from a carriage return that no line feed follows, to the next
// carriage return or line feed.
std::size_t widestRow(const std::string& shown) {
    std::size_t widest = 0;
    std::size_t run = 0;
    bool over = false;
    for (char c : shown) {
        if (c == '\r' || c == '\n') {
            over = c == '\r';
            run = 0;
        } else if (over) {
            widest = std::max(widest, ++run);
        }
    }
    return widest;
}

// Writes and kernel copies of one block each, made slow by the fault library, make each
// copy last past the delay: the progress line appears under the copy's line, and is gone
// when the copy ends, leaving the screen as it is without it; the files are untouched by
// it. A quiet run and a short copy show none. The line never reaches the terminal's last
// column: it loses its rate where that does not fit, and is not drawn where its figures
// do not; a window made narrower during the run narrows the next lines.
TEST_F(TerminalTest, LongCopiesShowTheirProgressAndLeaveTheScreenAsItWas) {
    struct Row {
        const char* program;
        std::vector<std::string> arguments;
        std::size_t size;          // of the source, or of each of the two pieces
        const char* slowMs;        // the delay of each write
        unsigned short columns;    // 0: the terminal does not tell
        unsigned short narrowedTo; // the width set once the first line shows; 0: none
        std::vector<std::string> screen;
        const char* progressTotal; // in a progress line; nullptr when none may appear
        bool rate;                 // whether the lines of the second copy show a rate
    };
    const std::vector<std::string> splitScreen = {"creazione pezzo 'p1'",    "O.K.", "",
                                                  "creazione pezzo 'p2'",    "O.K.", "",
                                                  "creazione 'RICORDA.TXT'", "O.K.", ""};
    const std::vector<std::string> buildScreen = {
        "unisco 'p1'", "O.K.", "", "unisco 'p2'", "O.K.", "", "'dest'...creato.", ""};
    const std::vector<std::string> splitArguments = {"src", "p1", "p2"};
    const Row rows[] = {
        {SPLIT_PROGRAM, splitArguments, 400000, "200", 80, 0, splitScreen, " di 200.000 bytes",
         true},
        {BUILD_PROGRAM,
         {"p1", "p2", "dest"},
         400000,
         "200",
         0,
         0,
         buildScreen,
         " di 200.000 bytes",
         true},
        {SPLIT_PROGRAM, splitArguments, 400000, "200", 40, 0, splitScreen, " di 200.000 bytes",
         false},
        {SPLIT_PROGRAM, splitArguments, 400000, "200", 20, 0, splitScreen, nullptr, false},
        {SPLIT_PROGRAM, splitArguments, 400000, "200", 80, 40, splitScreen, " di 200.000 bytes",
         false},
        {SPLIT_PROGRAM, {"/quiet", "src", "p1", "p2"}, 400000, "200", 80, 0, {""}, nullptr, false},
        {SPLIT_PROGRAM, splitArguments, 60000, "100", 80, 0, splitScreen, nullptr, false},
    };
    setVariable("LD_PRELOAD", FAULT_LIBRARY);
    setVariable("ASAN_OPTIONS", "verify_asan_link_order=0");
    for (const Row& row : rows) {
        const std::string label = testing::PrintToString(row.arguments) + " at " +
                                  std::to_string(row.columns) + "/" +
                                  std::to_string(row.narrowedTo) + " columns";
        setVariable("FAULT_INJECT", std::string("copy=24576,slow=") + row.slowMs);
        TempFolder work;
        const std::string source = sourceBytes(row.size);
        const bool split = std::string(row.program) == SPLIT_PROGRAM;
        if (split) {
            work.file("src", source);
        } else {
            work.file("p1", source);
            work.file("p2", source.substr(0, row.size / 2));
        }
        Session session(row.program, row.arguments, work.path());
        session.setColumns(row.columns);
        if (row.narrowedTo != 0) {
            ASSERT_TRUE(session.waitFor(" di ")) << label << "\n" << session.shown();
            session.setColumns(row.narrowedTo);
        }
        ASSERT_EQ(session.finish(), 0) << label << "\n" << session.shown();
        const std::string& shown = session.shown();
        EXPECT_EQ(screenOf(shown), row.screen) << label << "\n" << shown;
        // Each redraw and the erasing end with the terminal's erase to the end of the line,
        // never with blanks, which a window that reflows its text would carry onto a row
        // of their own.
        EXPECT_EQ(session.count(" \r"), 0) << label << "\n" << shown;
        if (row.progressTotal != nullptr) {
            EXPECT_GE(session.count("\x1b[K"), 3) << label << "\n" << shown;
        }
        const std::size_t columns = row.columns == 0 ? 80 : row.columns;
        EXPECT_LT(widestRow(shown), columns) << label << "\n" << shown;
        // The second copy's lines come after the window's change.
        const std::size_t second = shown.find(split ? "pezzo 'p2'" : "unisco 'p2'");
        const std::string secondCopy = second == std::string::npos ? "" : shown.substr(second);
        if (row.narrowedTo != 0) {
            EXPECT_LT(widestRow(secondCopy), row.narrowedTo) << label << "\n" << shown;
        }
        EXPECT_EQ(secondCopy.find("B/s") != std::string::npos, row.rate) << label << "\n" << shown;
        if (row.progressTotal != nullptr) {
            EXPECT_GE(session.count(row.progressTotal), 2) << label << "\n" << shown;
            EXPECT_GE(session.count("%  "), 2) << label << "\n" << shown;
        } else {
            EXPECT_EQ(session.count("\r "), 0) << label << "\n" << shown;
            EXPECT_EQ(session.count("%  "), 0) << label << "\n" << shown;
        }
        if (split) {
            EXPECT_EQ(work.read("p1"), source.substr(0, row.size / 2));
            EXPECT_EQ(work.read("p2"), source.substr(row.size / 2));
            EXPECT_EQ(work.read("RICORDA.TXT"), "BUILD p1 p2 src\r\n");
        } else {
            EXPECT_EQ(work.read("dest"), source + source.substr(0, row.size / 2));
        }
    }
}

// A run of several pieces also tells the piece and the time left for the whole run,
// after the piece's own figures, where the width allows: at 100 columns, not at 40.
TEST_F(TerminalTest, ProgressOfARunOfSeveralPiecesTellsThePieceAndTheTimeLeft) {
    setVariable("LD_PRELOAD", FAULT_LIBRARY);
    setVariable("ASAN_OPTIONS", "verify_asan_link_order=0");
    setVariable("FAULT_INJECT", "copy=24576,slow=200");
    const std::string source = sourceBytes(600000);
    for (unsigned short columns : {100, 40}) {
        SCOPED_TRACE(columns);
        TempFolder work;
        work.file("src", source);
        Session session(SPLIT_PROGRAM, {"src", "p1", "p2", "p3"}, work.path());
        session.setColumns(columns);
        ASSERT_EQ(session.finish(), 0) << session.shown();
        const std::string& shown = session.shown();
        EXPECT_LT(widestRow(shown), columns) << shown;
        EXPECT_GE(session.count(" di 200.000 bytes"), 3) << shown;
        if (columns == 100) {
            EXPECT_GE(session.count(" bytes  "), 3) << shown;
            EXPECT_GE(session.count("  2/3  mancano "), 1) << shown;
            EXPECT_GE(session.count("  3/3  mancano 0:0"), 1) << shown;
        } else {
            EXPECT_EQ(session.count("/3"), 0) << shown;
            EXPECT_EQ(session.count("mancano"), 0) << shown;
        }
        EXPECT_EQ(work.read("p1") + work.read("p2") + work.read("p3"), source);
    }
}

// A signal that ends the run while the progress line is shown erases it first: the
// screen is left with the lines of the run so far, and the run ends by the signal.
TEST_F(TerminalTest, SignalDuringACopyErasesTheProgressLine) {
    setVariable("LD_PRELOAD", FAULT_LIBRARY);
    setVariable("ASAN_OPTIONS", "verify_asan_link_order=0");
    setVariable("FAULT_INJECT", "copy=24576,slow=200");
    const std::string source = sourceBytes(400000);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        TempFolder work;
        work.file("src", source);
        Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, work.path());
        session.setColumns(80);
        ASSERT_TRUE(session.waitFor(" di 200.000 bytes")) << session.shown();
        session.signal(number);
        EXPECT_EQ(session.finish(), -number) << session.shown();
        const std::vector<std::string> screen = {"creazione pezzo 'p1'", ""};
        EXPECT_EQ(screenOf(session.shown()), screen) << number << "\n" << session.shown();
        EXPECT_EQ(source.substr(0, work.read("p1").size()), work.read("p1"));
    }
}

// A stream's copy tells the bytes and the rate so far: no percentage, no total, no time
// left. The null stream /dev/zero, cut by /dim=, with writes made slow.
TEST_F(TerminalTest, ProgressOfAStreamTellsTheBytesAndTheRate) {
    setVariable("LD_PRELOAD", FAULT_LIBRARY);
    setVariable("ASAN_OPTIONS", "verify_asan_link_order=0");
    setVariable("FAULT_INJECT", "slow=200");
    TempFolder work;
    Session session(SPLIT_PROGRAM, {"/dim=400K", "/dev/zero", "z.001"}, work.path());
    session.setColumns(80);
    ASSERT_TRUE(session.waitFor(" bytes  ")) << session.shown();
    session.signal(SIGTERM);
    EXPECT_EQ(session.finish(), -SIGTERM) << session.shown();
    EXPECT_EQ(session.count("%"), 0) << session.shown();
    EXPECT_EQ(session.count(" di "), 0) << session.shown();
    EXPECT_EQ(session.count("mancano"), 0) << session.shown();
    EXPECT_GE(session.count(" KB/s"), 1) << session.shown();
}

// A write that fails once the progress line is shown: the line is erased before the
// message, which stands where "O.K." would have stood. The file size limit makes the
// write fail; it is the test's own soft limit, which the program inherits.
TEST_F(TerminalTest, WriteErrorAfterTheProgressLineComesOnAClearLine) {
    const std::string source = sourceBytes(400000);
    folder.file("src", source);
    setVariable("LD_PRELOAD", FAULT_LIBRARY);
    setVariable("ASAN_OPTIONS", "verify_asan_link_order=0");
    setVariable("FAULT_INJECT", "copy=24576,slow=200");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limit = saved;
    limit.rlim_cur = 150000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, dir());
    const int exitCode = session.finish();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(exitCode, 11) << session.shown();
    EXPECT_GE(session.count(" di 200.000 bytes"), 1) << session.shown();
    const std::vector<std::string> screen = {"creazione pezzo 'p1'", "errore di scrittura... (E13)",
                                             ""};
    EXPECT_EQ(screenOf(session.shown()), screen) << session.shown();
    EXPECT_EQ(folder.read("p1"), source.substr(0, folder.read("p1").size()));
}

} // namespace
