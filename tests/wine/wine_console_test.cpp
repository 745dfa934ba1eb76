// The Windows programs' console keyboard, under Wine: started from a pseudo-terminal,
// Wine's console host reads the keys from it. There is no way to see when the program
// waits for its key, so a key is typed again while nothing has happened; an extra key
// is never read, since each of these runs asks one question at a time.
#include "link_race.h"
#include "pty_session.h"
#include "source_bytes.h"
#include "temp_folder.h"

#include <dirent.h>

#include <cstdlib>

namespace {

// The count of entries of a folder, "." and ".." left out.
std::size_t filesIn(const std::string& folder) {
    std::size_t count = 0;
    if (DIR* directory = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            count += name != "." && name != ".." ? 1 : 0;
        }
        closedir(directory);
    }
    return count;
}

const std::string shownQuestion = "Vuoi Continuare? (Si/No/Tutti/tErmina)?";

class WineConsoleTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("WINEPREFIX", WINE_PREFIX, 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
    }

    static std::vector<std::string> command(const char* program,
                                            std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), std::string(WINDOWS_BIN_DIR) + "/" + program);
        return arguments;
    }

    // A command line run by cmd.exe in the console, after "chcp" has set its code page.
    static std::vector<std::string> inCodePage(const std::string& codePage,
                                               const std::string& line) {
        return {"cmd.exe", "/c", "chcp " + codePage + " >nul & " + line};
    }

    // The Windows path of a program of WINDOWS_BIN_DIR, for cmd.exe.
    static std::string windowsPath(const char* program) {
        std::string path = std::string("Z:") + WINDOWS_BIN_DIR + "/" + program;
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
        return path;
    }

    // Types `key` once the `nth` question is shown, again until `done` holds or the
    // program ends.
    template <typename Done>
    static void answer(Session& session, const std::string& key, int nth, Done done) {
        ASSERT_TRUE(session.waitFor(shownQuestion, nth)) << session.shown();
        for (int attempt = 0; attempt < 20; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            session.type(key);
            if (session.exitedWithin(1500) || done()) {
                return;
            }
        }
        FAIL() << "no answer taken: " << session.shown();
    }

    TempFolder folder;
};

TEST_F(WineConsoleTest, SplitAnswersAtAnExistingPiece) {
    struct Row {
        const char* key;
        int exitCode;
        const char* firstPiece;
    };
    const Row rows[] = {{"s", 0, "abc"}, {"T", 0, "abc"}, {"e", 8, "old"}, {"N", 8, "old"}};
    for (const Row& row : rows) {
        TempFolder work;
        work.file("src", "abcdef");
        work.file("p1", "old");
        Session session(WINE_PROGRAM, command("split.exe", {"src", "p1", "p2"}), work.path());
        answer(session, row.key, 1, [] { return false; });
        EXPECT_EQ(session.finish(), row.exitCode) << row.key << session.shown();
        EXPECT_EQ(work.read("p1"), row.firstPiece) << row.key;
    }
}

TEST_F(WineConsoleTest, ArrowKeyBringsTheQuestionAgain) {
    folder.file("src", "abcdef");
    folder.file("p1", "old");
    Session session(WINE_PROGRAM, command("split.exe", {"src", "p1", "p2"}), folder.path());
    answer(session, "\x1b[B", 1, [&] { return session.count(shownQuestion) >= 2; });
    answer(session, "n", 2, [] { return false; });
    EXPECT_EQ(session.finish(), 8) << session.shown();
    EXPECT_EQ(folder.read("p1"), "old");
}

TEST_F(WineConsoleTest, BuildAsksOnce) {
    folder.file("a", "abc");
    folder.file("b", "de");
    folder.file("dest", "old");
    Session session(WINE_PROGRAM, command("build.exe", {"a", "b", "dest"}), folder.path());
    answer(session, "s", 1, [] { return false; });
    EXPECT_EQ(session.finish(), 0) << session.shown();
    EXPECT_EQ(session.count(shownQuestion), 1);
    EXPECT_EQ(folder.read("dest"), "abcde");
}

// While the question waits, the name asked about is turned into a link to a file the
// run must not write; the answer Yes then finds that file at the open and leaves it whole.
TEST_F(WineConsoleTest, NameTurnedIntoALinkWhileTheQuestionWaits) {
    const LinkRace rows[] = {
        {"destination into a piece",
         "build.exe",
         {"a", "b", "dest"},
         "dest",
         "a",
         2,
         "destfile coincide con un pezzo... (E19)"},
        {"reminder into a piece",
         "split.exe",
         {"src", "p1", "p2"},
         "RICORDA.TXT",
         "p1",
         0,
         "RICORDA.TXT non scritto: coincide con un pezzo o con il file sorgente. (W4)"},
    };
    for (const LinkRace& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder work;
        makeRaceFiles(work, row);
        Session session(WINE_PROGRAM, command(row.program, row.arguments), work.path());
        ASSERT_TRUE(session.waitFor(shownQuestion)) << session.shown();
        ASSERT_TRUE(turnIntoLink(work, row));
        answer(session, "s", 1, [] { return false; });
        EXPECT_EQ(session.finish(), row.exitCode) << row.program << session.shown();
        EXPECT_EQ(session.count(row.message), 1) << session.shown();
        // Piece a of build, and piece p1 of split, each keep "abc".
        EXPECT_EQ(work.read(row.target), "abc") << row.program;
    }
}

// The reminder's command line is written in the console's code page, in which cmd.exe
// reads a batch file: saved as one, it rejoins the source, and nothing else is made.
// Wine's cmd.exe reads a batch file in the OEM code page whatever "chcp" said, so the
// line written in code page 1252 is looked at, not run.
TEST_F(WineConsoleTest, ReminderRunsAsABatchFileInTheConsolesCodePage) {
    struct Row {
        const char* codePage;
        const char* line; // the first line of RICORDA.TXT
        bool run;
    };
    const Row rows[] = {
        {"850", "BUILD citt\x85.01 citt\x85.02 perch\x82.txt\r\n", true},
        {"437", "BUILD citt\x85.01 citt\x85.02 perch\x82.txt\r\n", true},
        {"1252", "BUILD citt\xE0.01 citt\xE0.02 perch\xE9.txt\r\n", false},
    };
    const std::string source = "perch\xC3\xA9.txt"; // perché.txt, as the disk names it
    const std::string content(3001, 'x');
    setenv("WINEPATH", windowsPath("").c_str(), 1);
    for (const Row& row : rows) {
        TempFolder work;
        work.file(source, content);
        const std::string split = windowsPath("split.exe") + " /quiet perch\xC3\xA9.txt " +
                                  "citt\xC3\xA0.01 citt\xC3\xA0.02";
        Session cut(WINE_PROGRAM, inCodePage(row.codePage, split), work.path());
        ASSERT_EQ(cut.finish(), 0) << row.codePage << cut.shown();
        const std::string reminder = work.read("RICORDA.TXT");
        EXPECT_EQ(reminder, row.line) << row.codePage;
        if (!row.run) {
            continue;
        }
        work.file("rejoin.bat", reminder);
        ASSERT_EQ(unlink((work.path() + "/" + source).c_str()), 0);
        Session join(WINE_PROGRAM, inCodePage(row.codePage, "rejoin.bat"), work.path());
        EXPECT_EQ(join.finish(), 0) << row.codePage << join.shown();
        EXPECT_EQ(work.read(source), content) << row.codePage;
        EXPECT_EQ(work.read("citt\xC3\xA0.01"), content.substr(0, 1500)) << row.codePage;
        // The pieces, the reminder, the batch file and the source: no stray file.
        EXPECT_EQ(filesIn(work.path()), 5U) << row.codePage;
    }
    unsetenv("WINEPATH");
}

// The console is written characters: the programs' own letters and the names read right
// whatever its code page.
TEST_F(WineConsoleTest, TextsAndNamesReadRightInAnyCodePage) {
    for (const char* codePage : {"850", "1252", "65001"}) {
        TempFolder work;
        work.file("src", "abcdef");
        work.file("citt\xC3\xA0.01", "old");
        const std::string split = windowsPath("split.exe") + " src citt\xC3\xA0.01 p2";
        Session session(WINE_PROGRAM, inCodePage(codePage, split), work.path());
        answer(session, "n", 1, [] { return false; });
        EXPECT_EQ(session.finish(), 8) << codePage << session.shown();
        // On the terminal, in its UTF-8: "città.01: file già esistente!"
        EXPECT_EQ(session.count("citt\xC3\xA0.01: file gi\xC3\xA0 esistente!"), 1)
            << codePage << session.shown();
        EXPECT_EQ(work.read("citt\xC3\xA0.01"), "old");
    }
}

TEST_F(WineConsoleTest, SplitHelpWaitsForAKey) {
    Session session(WINE_PROGRAM, command("split.exe", {"/?"}), folder.path());
    ASSERT_TRUE(session.waitFor("[premi un tasto]")) << session.shown();
    EXPECT_FALSE(session.exitedWithin(1500)) << "did not wait for the key";
    EXPECT_EQ(session.count("Divide un file"), 0);
    for (int attempt = 0; attempt < 20 && !session.exitedWithin(1500); ++attempt) {
        session.type("k");
    }
    EXPECT_EQ(session.finish(), 0);
    EXPECT_EQ(session.count("Divide un file in tanti pezzi di ugual taglia."), 1);
}

// Writes made slow by the fault library, preloaded into Wine, make each piece's copy
// last past the delay: the console shows the progress line, and the screen is left as
// it is without it.
TEST_F(WineConsoleTest, LongCopyShowsItsProgressAndLeavesTheScreenAsItWas) {
    const std::string source = sourceBytes(400000);
    folder.file("src", source);
    setenv("LD_PRELOAD", FAULT_LIBRARY, 1);
    setenv("FAULT_INJECT", "slow=200", 1);
    Session session(WINE_PROGRAM, command("split.exe", {"src", "p1", "p2"}), folder.path());
    const int exitCode = session.finish();
    unsetenv("LD_PRELOAD");
    EXPECT_EQ(exitCode, 0) << session.shown();
    EXPECT_GE(session.count(" di 200.000 bytes"), 2) << session.shown();
    const std::vector<std::string> screen = {"creazione pezzo 'p1'",    "O.K.", "",
                                             "creazione pezzo 'p2'",    "O.K.", "",
                                             "creazione 'RICORDA.TXT'", "O.K.", ""};
    EXPECT_EQ(screenOf(session.shown()), screen) << session.shown();
    EXPECT_EQ(folder.read("p1"), source.substr(0, 200000));
    EXPECT_EQ(folder.read("p2"), source.substr(200000));
}

} // namespace
