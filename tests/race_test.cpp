// A name that comes to denote another file after the checks by name, before the file is
// opened for writing: while the overwrite question waits, or while an earlier piece
// blocks. The file is refused at the open, as by the checks by name, and nothing of it
// is lost.
#include "child_process.h"
#include "link_race.h"
#include "pty_session.h"
#include "source_bytes.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The C locale's texts: code page 850.
class RaceTest : public testing::Test {
  protected:
    void SetUp() override { setenv("LC_ALL", "C", 1); }
    void TearDown() override { unsetenv("LC_ALL"); }
};

std::string linkTarget(const std::string& path) {
    char target[256] = {};
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
}

// While the question about `replaced` waits, the test turns it into a link to `target`;
// the answer Yes then meets the file it must not write.
TEST_F(RaceTest, NameTurnedIntoALinkWhileTheQuestionWaits) {
    const LinkRace rows[] = {
        {"destination into a piece",
         BUILD_PROGRAM,
         {"a", "b", "dest"},
         "dest",
         "a",
         2,
         "\aerrore: destfile coincide con un pezzo... (E19)\r\n"},
        {"piece into the source",
         SPLIT_PROGRAM,
         {"src", "p1", "p2"},
         "p2",
         "src",
         2,
         "\aerrore: un pezzo coincide con il file sorgente... (E24)\r\n"},
        {"piece into an earlier piece",
         SPLIT_PROGRAM,
         {"src", "p1", "p2"},
         "p2",
         "p1",
         2,
         "\aerrore: due pezzi coincidono... (E25)\r\n"},
        {"reminder into a piece",
         SPLIT_PROGRAM,
         {"src", "p1", "p2"},
         "RICORDA.TXT",
         "p1",
         0,
         "... RICORDA.TXT non scritto: coincide con un pezzo o con il file sorgente. (W4)\r\n"},
        {"reminder into the source",
         SPLIT_PROGRAM,
         {"src", "p1", "p2"},
         "RICORDA.TXT",
         "src",
         0,
         "... RICORDA.TXT non scritto: coincide con un pezzo o con il file sorgente. (W4)\r\n"},
    };
    for (const LinkRace& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder work;
        makeRaceFiles(work, row);
        Session session(row.program, row.arguments, work.path());
        ASSERT_TRUE(session.waitFor(question)) << session.shown();
        ASSERT_TRUE(turnIntoLink(work, row));
        ASSERT_TRUE(session.waitUntilReading()) << session.shown();
        session.type("s");
        EXPECT_EQ(session.finish(), row.exitCode) << session.shown();
        EXPECT_EQ(session.count(row.message), 1) << session.shown();
        EXPECT_EQ(work.read("src"), "abcdef");
        EXPECT_EQ(work.read("a"), "abc");
        EXPECT_EQ(work.read("b"), "de");
        EXPECT_EQ(linkTarget(work.path() + "/" + row.replaced), row.target);
        if (std::string(row.program) == SPLIT_PROGRAM) {
            EXPECT_EQ(work.read("p1"), "abc");
        }
    }
}

// A name new at the start that another file takes while the question about an earlier
// piece waits: it is asked about as any existing piece, never written over unasked.
TEST_F(RaceTest, NewNameTakenWhileTheQuestionWaitsIsAskedAbout) {
    TempFolder work;
    work.file("src", "abcdef");
    work.file("p1", "old");
    Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, work.path());
    ASSERT_TRUE(session.waitFor(question)) << session.shown();
    work.file("p2", "someone else's");
    session.answer("s");
    session.answer("n", 2);
    EXPECT_EQ(session.finish(), 8) << session.shown();
    EXPECT_EQ(session.count("p2: file gi\x85 esistente!"), 1) << session.shown();
    EXPECT_EQ(session.count("*** interruzione."), 1) << session.shown();
    EXPECT_EQ(work.read("p1"), "abc");
    EXPECT_EQ(work.read("p2"), "someone else's");
    EXPECT_EQ(work.read("src"), "abcdef");
}

// Piece 1 is a FIFO, which blocks the run once the pipe is full; meanwhile the name of
// piece 2, new or existing, is turned into a link to the source.
TEST_F(RaceTest, LaterPieceTurnedIntoTheSourceWhileAnEarlierOneBlocks) {
    const std::string source = sourceBytes(std::size_t{256} * 1024);
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing piece 2" : "new piece 2");
        TempFolder work;
        const std::string& dir = work.path();
        work.file("src", source);
        if (existing) {
            work.file("p2", "old");
        }
        ASSERT_EQ(mkfifo((dir + "/p1").c_str(), 0644), 0);
        const int reader = open((dir + "/p1").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        pid_t child = startChild({SPLIT_PROGRAM, "/q", "src", "p1", "p2"}, [&] {
            return chdir(dir.c_str()) == 0 &&
                   redirect(STDOUT_FILENO, dir + "/out", O_WRONLY | O_CREAT | O_TRUNC) &&
                   redirect(STDERR_FILENO, dir + "/err", O_WRONLY | O_CREAT | O_TRUNC);
        });
        ASSERT_GT(child, 0);
        // A byte in the pipe: the checks by name are past, and piece 1 is being written.
        int waiting = 0;
        for (int look = 0; look < 1000 && waiting == 0; ++look) {
            pollfd ready{reader, POLLIN, 0};
            poll(&ready, 1, 10);
            ioctl(reader, FIONREAD, &waiting);
        }
        ASSERT_GT(waiting, 0) << "split wrote nothing into the FIFO";
        unlink((dir + "/p2").c_str());
        ASSERT_EQ(symlink("src", (dir + "/p2").c_str()), 0);
        std::string drained;
        for (;;) {
            pollfd ready{reader, POLLIN, 0};
            poll(&ready, 1, 1000);
            char bytes[65536];
            ssize_t got = read(reader, bytes, sizeof bytes);
            if (got == 0) {
                break;
            }
            if (got > 0) {
                drained.append(bytes, static_cast<std::size_t>(got));
            }
        }
        close(reader);
        int status = 0;
        ASSERT_TRUE(waitForChild(child, std::chrono::seconds(30), status));
        EXPECT_EQ(exitCodeOf(status), 2);
        EXPECT_EQ(work.read("err"),
                  "\aerrore: un pezzo coincide con il file sorgente... (E24)\r\n");
        EXPECT_EQ(work.read("out"), "creazione pezzo 'p1'\r\nO.K.\r\n\r\n");
        EXPECT_TRUE(drained == source.substr(0, source.size() / 2)) << drained.size();
        EXPECT_TRUE(work.read("src") == source) << "the source was written";
        EXPECT_EQ(linkTarget(dir + "/p2"), "src");
    }
}

// Whether the folder's file system gives a freed inode number to the next new file, as
// ext4 does: only there can a closed file's number pass to a file of the run.
bool reusesInodeNumbers(const TempFolder& work) {
    const std::string first = work.file("probe1", "x");
    struct stat info {};
    if (stat(first.c_str(), &info) != 0) {
        return false;
    }
    const ino_t freed = info.st_ino;
    unlink(first.c_str());
    const std::string second = work.file("probe2", "x");
    const bool reused = stat(second.c_str(), &info) == 0 && info.st_ino == freed;
    unlink(second.c_str());
    return reused;
}

// While the question about p2 waits, another file is renamed over the source: the old
// source's number is freed once split closes it, and a new RICORDA.TXT may get it. The
// source stays open until the reminder is checked, so the reminder is written every time.
TEST_F(RaceTest, SourceReplacedWhileTheQuestionWaitsLeavesTheReminderWritten) {
    {
        TempFolder probe;
        if (!reusesInodeNumbers(probe)) {
            GTEST_SKIP() << "this file system does not reuse inode numbers at once";
        }
    }
    for (int run = 1; run <= 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TempFolder work;
        work.file("s", "abcdef");
        work.file("p2", "old");
        work.file("other", "another file");
        Session session(SPLIT_PROGRAM, {"s", "p1", "p2"}, work.path());
        ASSERT_TRUE(session.waitForQuestion()) << session.shown();
        ASSERT_EQ(rename((work.path() + "/other").c_str(), (work.path() + "/s").c_str()), 0);
        session.type("s");
        EXPECT_EQ(session.finish(), 0) << session.shown();
        EXPECT_EQ(session.count("(W4)"), 0) << session.shown();
        EXPECT_EQ(work.read("RICORDA.TXT"), "BUILD p1 p2 s\r\n");
        EXPECT_EQ(work.read("p1") + work.read("p2"), "abcdef");
    }
}

// A true coincidence: while the question about RICORDA.TXT waits, it is made a hard link
// to the source. It is refused with the warning, and nothing of the source is lost.
TEST_F(RaceTest, ReminderMadeAHardLinkToTheSourceWhileTheQuestionWaits) {
    TempFolder work;
    work.file("src", "abcdef");
    work.file("RICORDA.TXT", "old");
    Session session(SPLIT_PROGRAM, {"src", "p1", "p2"}, work.path());
    ASSERT_TRUE(session.waitForQuestion()) << session.shown();
    const std::string reminder = work.path() + "/RICORDA.TXT";
    ASSERT_EQ(unlink(reminder.c_str()), 0);
    ASSERT_EQ(link((work.path() + "/src").c_str(), reminder.c_str()), 0);
    session.type("s");
    EXPECT_EQ(session.finish(), 0) << session.shown();
    EXPECT_EQ(session.count("... RICORDA.TXT non scritto: coincide con un pezzo o con il file "
                            "sorgente. (W4)\r\n"),
              1)
        << session.shown();
    EXPECT_EQ(work.read("src"), "abcdef");
    EXPECT_EQ(work.read("RICORDA.TXT"), "abcdef");
}

// While the question about a name waits, the name is swapped for a symbolic link that
// leads nowhere: the answer Yes meets it at the open, which fails as a name that cannot
// be created does. The link's target is never created, and the link stays as it was.
TEST_F(RaceTest, NameSwappedForADanglingLinkWhileTheQuestionWaits) {
    const LinkRace rows[] = {
        {"a piece",
         SPLIT_PROGRAM,
         {"src", "p1", "p2"},
         "p2",
         "nowhere",
         12,
         "\aerrore: file non accessibile... (E11)\r\n"},
        {"the reminder",
         SPLIT_PROGRAM,
         {"src", "p1", "p2"},
         "RICORDA.TXT",
         "nowhere",
         12,
         "\aerrore: file non accessibile... (E15)\r\n"},
        {"the destination",
         BUILD_PROGRAM,
         {"a", "b", "dest"},
         "dest",
         "nowhere",
         12,
         "\aerrore: destfile non accessibile... (E4)\r\n"},
    };
    for (const LinkRace& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder work;
        makeRaceFiles(work, row);
        Session session(row.program, row.arguments, work.path());
        ASSERT_TRUE(session.waitForQuestion()) << session.shown();
        ASSERT_TRUE(turnIntoLink(work, row));
        session.type("s");
        EXPECT_EQ(session.finish(), row.exitCode) << session.shown();
        EXPECT_EQ(session.count(row.message), 1) << session.shown();
        struct stat info {};
        EXPECT_NE(lstat((work.path() + "/nowhere").c_str(), &info), 0) << "the target was made";
        EXPECT_EQ(linkTarget(work.path() + "/" + row.replaced), "nowhere");
        EXPECT_EQ(work.read("src"), "abcdef");
    }
}

} // namespace

// While the question about a name waits, the name is swapped for a link to another file,
// which is none of the run's: the answer Yes meets, at the open, another file than the
// one asked about, which is not emptied; the open fails as for a name that cannot be
// created. With /verifica the join's own file is removed too.
TEST_F(RaceTest, NameSwappedForALinkToAnotherFileWhileTheQuestionWaits) {
    const LinkRace rows[] = {
        {"a piece",
         SPLIT_PROGRAM,
         {"src", "p1", "p2"},
         "p1",
         "victim",
         12,
         "\aerrore: file non accessibile... (E8)\r\n"},
        {"the reminder",
         SPLIT_PROGRAM,
         {"src", "p1", "p2"},
         "RICORDA.TXT",
         "victim",
         12,
         "\aerrore: file non accessibile... (E15)\r\n"},
        {"the sums file",
         SPLIT_PROGRAM,
         {"/verifica", "src", "p1", "p2"},
         "RICORDA.SHA256",
         "victim",
         12,
         "\aerrore: file non accessibile... (E31)\r\n"},
        {"the destination",
         BUILD_PROGRAM,
         {"a", "b", "dest"},
         "dest",
         "victim",
         12,
         "\aerrore: destfile non accessibile... (E4)\r\n"},
        {"the destination of a checked join",
         BUILD_PROGRAM,
         {"/verifica", "a", "b", "dest"},
         "dest",
         "victim",
         12,
         "\aerrore: destfile non accessibile... (E4)\r\n"},
    };
    for (const LinkRace& row : rows) {
        SCOPED_TRACE(row.what);
        TempFolder work;
        makeRaceFiles(work, row);
        work.file("victim", "victim's bytes");
        const bool checkedJoin =
            std::string(row.program) == BUILD_PROGRAM && row.arguments.front() == "/verifica";
        if (checkedJoin) {
            work.file("RICORDA.SHA256",
                      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  a\r\n"
                      "959a45d44e6fcf58361ed004681556fe50129f2109e817dec098c00c9e5d2578  b\r\n"
                      "36bbe50ed96841d10443bcb670d6554f0a34b761be67ec9c4a8ad2c0c44ca42c  dest\r\n");
        }
        Session session(row.program, row.arguments, work.path());
        ASSERT_TRUE(session.waitForQuestion()) << session.shown();
        ASSERT_TRUE(turnIntoLink(work, row));
        session.type("s");
        EXPECT_EQ(session.finish(), row.exitCode) << session.shown();
        EXPECT_EQ(session.count(row.message), 1) << session.shown();
        EXPECT_EQ(work.read("victim"), "victim's bytes");
        EXPECT_EQ(linkTarget(work.path() + "/" + row.replaced), "victim");
        EXPECT_EQ(work.read("src"), "abcdef");
        EXPECT_EQ(work.read("a"), "abc");
        EXPECT_EQ(work.read("b"), "de");
        if (checkedJoin) {
            const std::vector<std::string> left = {"RICORDA.SHA256", "a",   "b",
                                                   "dest",           "src", "victim"};
            EXPECT_EQ(work.names(), left);
        }
    }
}
