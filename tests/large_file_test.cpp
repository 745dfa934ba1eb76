// Sizes past 2^32 bytes: a source is cut into pieces of the exact sizes and joined back
// byte for byte, and a piece of that size is joined like any other. The sources are
// sparse files with marks at their ends and across the cut; the pieces are real bytes.
// The programs can be replaced, as for the cases (--split=, --build=: a command such as
// "wine split.exe"; --platform=win32 names the null device NUL).
#include "child_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t fourGiB = std::uint64_t{1} << 32;

std::map<std::string, std::string> settings = {
    {"--split=", SPLIT_PROGRAM}, {"--build=", BUILD_PROGRAM}, {"--platform=", "posix"}};

// A command's words, split at blanks.
std::vector<std::string> wordsOf(const std::string& command) {
    std::istringstream stream(command);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

struct ProgramRun {
    int code = -1;
    std::string standardOutput;
    std::string standardError;
};

// Runs a program ("--split=" or "--build=") in `folder` with standard output and error
// into files; its exit code is -1 when it did not end in time.
ProgramRun runOnce(const TempFolder& folder, const char* program,
                   const std::vector<std::string>& arguments) {
    std::vector<std::string> words = wordsOf(settings[program]);
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::string output = folder.path() + "/.stdout";
    const std::string errors = folder.path() + "/.stderr";
    pid_t child = startChild(words, [&] {
        return chdir(folder.path().c_str()) == 0 &&
               redirect(STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC) &&
               redirect(STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC);
    });
    ProgramRun outcome;
    int status = 0;
    if (child < 0 || !waitForChild(child, std::chrono::minutes(15), status)) {
        if (child > 0) {
            killChild(child);
        }
        return outcome;
    }
    outcome.code = exitCodeOf(status);
    outcome.standardOutput = readWholeFile(output);
    outcome.standardError = readWholeFile(errors);
    unlink(output.c_str());
    unlink(errors.c_str());
    return outcome;
}

// Wine has been seen to end at start with status 1 and no output, before the program
// could run: such a run is made once more. Any other failure stands.
ProgramRun run(const TempFolder& folder, const char* program,
               const std::vector<std::string>& arguments) {
    ProgramRun outcome = runOnce(folder, program, arguments);
    if (settings["--platform="] == "win32" && outcome.code == 1 && outcome.standardOutput.empty() &&
        outcome.standardError.empty()) {
        std::cout << "Wine ended at start with status 1 and no output: the run is made once more"
                  << std::endl;
        outcome = runOnce(folder, program, arguments);
    }
    return outcome;
}

// A sparse file of `size` bytes with each mark written at its offset.
bool makeSparse(const std::string& path, std::uint64_t size,
                const std::map<std::uint64_t, std::string>& marks) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (const auto& [offset, mark] : marks) {
        ok = ok && pwrite(fd, mark.data(), mark.size(), static_cast<off_t>(offset)) ==
                       static_cast<ssize_t>(mark.size());
    }
    return close(fd) == 0 && ok;
}

std::uint64_t sizeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::string bytesAt(const std::string& path, std::uint64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    int fd = open(path.c_str(), O_RDONLY);
    ssize_t got = pread(fd, bytes.data(), count, static_cast<off_t>(offset));
    close(fd);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

// Whether the folder's file system has room for `bytes` more.
bool roomFor(const std::string& folder, std::uint64_t bytes) {
    struct statvfs info {};
    return statvfs(folder.c_str(), &info) == 0 &&
           static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize > bytes;
}

TEST(LargeFiles, SourcePastFourGiBIsCutAndJoinedExactly) {
    TempFolder folder;
    const std::string& dir = folder.path();
    const std::uint64_t size = fourGiB + 16;
    // The pieces and the joined copy: twice the size, and some room to spare.
    if (!roomFor(dir, 2 * size + (std::uint64_t{1} << 30))) {
        GTEST_SKIP() << "the temporary folder has no room for 8 GiB of pieces and copy";
    }
    const std::uint64_t pieceSize = size / 2; // 2^31 + 8: the first piece
    const std::map<std::uint64_t, std::string> marks = {
        {0, "HEAD"}, {pieceSize - 3, "ACROSS"}, {fourGiB - 2, "PAST"}, {size - 5, "TAIL!"}};
    ASSERT_TRUE(makeSparse(dir + "/src", size, marks));

    ProgramRun cut = run(folder, "--split=", {"/quiet", "src", "p1", "p2"});
    ASSERT_EQ(cut.code, 0);
    EXPECT_EQ(sizeOf(dir + "/p1"), pieceSize);
    EXPECT_EQ(sizeOf(dir + "/p2"), size - pieceSize);
    EXPECT_EQ(bytesAt(dir + "/p1", 0, 4), "HEAD");
    EXPECT_EQ(bytesAt(dir + "/p1", pieceSize - 3, 4), "ACR");
    EXPECT_EQ(bytesAt(dir + "/p2", 0, 3), "OSS");
    EXPECT_EQ(bytesAt(dir + "/p2", fourGiB - 2 - pieceSize, 4), "PAST");
    EXPECT_EQ(bytesAt(dir + "/p2", size - pieceSize - 5, 6), "TAIL!");
    EXPECT_EQ(folder.read("RICORDA.TXT"), "BUILD p1 p2 src\r\n");

    ASSERT_EQ(unlink((dir + "/src").c_str()), 0);
    ProgramRun joined = run(folder, "--build=", {"/quiet", "p1", "p2", "src"});
    ASSERT_EQ(joined.code, 0);
    EXPECT_EQ(sizeOf(dir + "/src"), size);
    for (const auto& [offset, mark] : marks) {
        EXPECT_EQ(bytesAt(dir + "/src", offset, mark.size()), mark) << offset;
    }
    EXPECT_EQ(bytesAt(dir + "/src", fourGiB / 4, 4), std::string(4, '\0'));
}

// Read past 2^32 bytes into the null device: the piece is taken and copied whole, and no
// disk has to hold a copy.
TEST(LargeFiles, PieceOfFourGiBIsJoinedLikeAnyOther) {
    TempFolder folder;
    const std::string& dir = folder.path();
    ASSERT_TRUE(makeSparse(dir + "/big", fourGiB + 5, {{0, "HEAD"}, {fourGiB, "TAIL!"}}));
    folder.file("small", "abc");
    const std::string null = settings["--platform="] == "win32" ? "NUL" : "/dev/null";
    ProgramRun joined = run(folder, "--build=", {"/q", "small", "big", null});
    EXPECT_EQ(joined.code, 0);
    EXPECT_EQ(joined.standardOutput, "unisco 'small'\r\nO.K.\r\n\r\nunisco 'big'\r\nO.K.\r\n\r\n'" +
                                         null + "'...creato.\r\n");
}

// "/dim=fat32" on a sparse source of 6 GiB: two pieces, each at most the largest FAT32
// file, numbered from the first name; the reminder names itself as the list, and its
// list rejoins the source, read back here from a FIFO so that no third copy is written.
TEST(LargeFiles, SizedPiecesForFat32) {
    TempFolder folder;
    const std::string& dir = folder.path();
    const std::uint64_t size = std::uint64_t{6} << 30;
    if (!roomFor(dir, size + (std::uint64_t{1} << 30))) {
        GTEST_SKIP() << "the temporary folder has no room for 6 GiB of pieces";
    }
    const std::uint64_t fat32 = 4294967295ULL;
    const std::uint64_t pieceSize = size / 2;
    const std::map<std::uint64_t, std::string> marks = {
        {0, "HEAD"}, {pieceSize - 3, "ACROSS"}, {fourGiB + 7, "PAST"}, {size - 5, "TAIL!"}};
    ASSERT_TRUE(makeSparse(dir + "/film.mkv", size, marks));
    ProgramRun cut = run(folder, "--split=", {"/quiet", "/dim=fat32", "film.mkv", "film.mkv.001"});
    ASSERT_EQ(cut.code, 0);
    EXPECT_EQ(sizeOf(dir + "/film.mkv.001"), pieceSize);
    EXPECT_EQ(sizeOf(dir + "/film.mkv.002"), size - pieceSize);
    EXPECT_LE(sizeOf(dir + "/film.mkv.002"), fat32);
    EXPECT_EQ(sizeOf(dir + "/film.mkv.003"), 0U);
    EXPECT_EQ(bytesAt(dir + "/film.mkv.001", pieceSize - 3, 3), "ACR");
    EXPECT_EQ(bytesAt(dir + "/film.mkv.002", 0, 3), "OSS");
    EXPECT_EQ(bytesAt(dir + "/film.mkv.002", size - pieceSize - 5, 5), "TAIL!");
    EXPECT_EQ(folder.read("RICORDA.TXT"), "BUILD @RICORDA.TXT film.mkv\r\n\r\n\r\n@split\r\n"
                                          "film.mkv.001\r\nfilm.mkv.002\r\n@fine\r\n");
    if (settings["--platform="] == "win32") {
        return; // Wine's programs are given no FIFO to write into
    }

    // The join into a FIFO, read here: its length, and its bytes at the marks.
    const std::string joined = dir + "/joined";
    ASSERT_EQ(mkfifo(joined.c_str(), 0644), 0);
    const int reader = open(joined.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::uint64_t got = 0;
    std::map<std::uint64_t, std::string> seen;
    std::thread reading([&] {
        std::vector<char> bytes(std::size_t{1} << 20);
        // Until build opens the FIFO a read finds no writer; once it has, reads wait.
        bool writing = false;
        for (int idle = 0; got < size && idle < 60000;) {
            const ssize_t count = read(reader, bytes.data(), bytes.size());
            if (count <= 0 && writing) {
                break;
            }
            if (count <= 0) {
                ++idle;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (!writing) {
                writing = true;
                fcntl(reader, F_SETFL, 0);
            }
            for (const auto& [offset, mark] : marks) {
                for (std::size_t i = 0; i < mark.size(); ++i) {
                    const std::uint64_t at = offset + i;
                    if (at >= got && at < got + static_cast<std::uint64_t>(count)) {
                        seen[offset].resize(mark.size());
                        seen[offset][i] = bytes[at - got];
                    }
                }
            }
            got += static_cast<std::uint64_t>(count);
        }
    });
    ProgramRun joining = run(folder, "--build=", {"/quiet", "@RICORDA.TXT", "joined"});
    reading.join();
    close(reader);
    EXPECT_EQ(joining.code, 0);
    EXPECT_EQ(got, size);
    EXPECT_EQ(seen, marks);
}

// The output of a shell command, without its last line feed; empty when it failed.
std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char bytes[256];
    for (std::size_t got; (got = fread(bytes, 1, sizeof bytes, pipe)) > 0;) {
        output.append(bytes, got);
    }
    if (pclose(pipe) != 0) {
        return "";
    }
    if (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

// A block device (an image of a card or a stick) says 0 bytes in its status: it is
// measured by its end, as a source of split and as a piece of build. A loop device on an
// image of random bytes, whose size is no multiple of the pieces.
TEST(LargeFiles, BlockDeviceIsMeasuredByItsSize) {
    if (settings["--platform="] == "win32" || geteuid() != 0) {
        GTEST_SKIP() << "a loop device needs root, and the POSIX programs";
    }
    TempFolder folder;
    const std::string& dir = folder.path();
    const std::string image = dir + "/image";
    ASSERT_EQ(std::system(("head -c 20971520 /dev/urandom > '" + image + "'").c_str()), 0);
    const std::string device = commandOutput("losetup -f --show '" + image + "' 2>/dev/null");
    if (device.empty()) {
        GTEST_SKIP() << "no loop device could be set up here";
    }
    ProgramRun cut = run(folder, "--split=", {"/quiet", device, "p1", "p2", "p3"});
    ProgramRun joined = run(folder, "--build=", {"/quiet", device, "p3", "whole"});
    std::system(("losetup -d '" + device + "'").c_str());
    EXPECT_EQ(cut.code, 0);
    const std::string original = readWholeFile(image);
    ASSERT_EQ(original.size(), std::size_t{20971520});
    EXPECT_EQ(sizeOf(dir + "/p1"), original.size() / 3);
    EXPECT_TRUE(folder.read("p1") + folder.read("p2") + folder.read("p3") == original);
    EXPECT_EQ(joined.code, 0);
    EXPECT_TRUE(folder.read("whole") == original + folder.read("p3")) << sizeOf(dir + "/whole");
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        for (auto& [prefix, value] : settings) {
            if (argument.rfind(prefix, 0) == 0) {
                value = argument.substr(prefix.size());
            }
        }
    }
    return RUN_ALL_TESTS();
}
