// The Windows programs' console keyboard, under Wine: started from a pseudo-terminal,
// Wine's console host reads the keys from it. There is no way to see when the program
// waits for its key, so a key is typed again while nothing has happened; an extra key
// is never read, since each of these runs asks one question at a time.
#include "pty_session.h"
#include "temp_folder.h"

#include <cstdlib>

namespace {

const std::string shownQuestion = "Vuoi Continuare? (Si/No/Tutti/tErmina)?";

class WineConsoleTest : public testing::Test {
  protected:
    void SetUp() override {
        setenv("WINEPREFIX", WINE_PREFIX, 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    }

    static std::vector<std::string> command(const char* program,
                                            std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), std::string(WINDOWS_BIN_DIR) + "/" + program);
        return arguments;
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
    struct Row {
        const char* program;
        std::vector<std::string> arguments;
        const char* replaced;
        const char* target;
        int exitCode;
        const char* message;
    };
    const Row rows[] = {
        {"build.exe",
         {"a", "b", "dest"},
         "dest",
         "a",
         2,
         "destfile coincide con un pezzo... (E19)"},
        {"split.exe",
         {"src", "p1", "p2"},
         "RICORDA.TXT",
         "p1",
         0,
         "RICORDA.TXT non scritto: coincide con un pezzo o con il file sorgente. (W4)"},
    };
    for (const Row& row : rows) {
        TempFolder work;
        work.file("src", "abcdef");
        work.file("a", "abc");
        work.file("b", "de");
        work.file(row.replaced, "old");
        Session session(WINE_PROGRAM, command(row.program, row.arguments), work.path());
        ASSERT_TRUE(session.waitFor(shownQuestion)) << session.shown();
        const std::string replaced = work.path() + "/" + row.replaced;
        ASSERT_EQ(unlink(replaced.c_str()), 0);
        ASSERT_EQ(symlink(row.target, replaced.c_str()), 0);
        answer(session, "s", 1, [] { return false; });
        EXPECT_EQ(session.finish(), row.exitCode) << row.program << session.shown();
        EXPECT_EQ(session.count(row.message), 1) << session.shown();
        // Piece a of build, and piece p1 of split, each keep "abc".
        EXPECT_EQ(work.read(row.target), "abc") << row.program;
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
    std::string source;
    for (int i = 0; i < 400000; ++i) {
        source.push_back(static_cast<char>(i * 7 % 251));
    }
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
