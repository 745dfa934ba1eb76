// Sizes past 2^31 bytes are cut and joined exactly; from 2^32 bytes on they are refused.
// The sources are sparse files with marks at their ends; the pieces are real bytes.
#include "child_process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t twoGiB = std::uint64_t{1} << 31;
constexpr std::uint64_t fourGiB = std::uint64_t{1} << 32;

// Runs a program in `folder`; its exit code, or -1 when it did not end in time.
int run(const std::string& folder, const std::vector<std::string>& words) {
    pid_t child = startChild(words, [&] { return chdir(folder.c_str()) == 0; });
    int status = 0;
    if (child < 0 || !waitForChild(child, std::chrono::minutes(10), status)) {
        if (child > 0) {
            killChild(child);
        }
        return -1;
    }
    return exitCodeOf(status);
}

// A sparse file of `size` bytes with `head` at its start and `tail` at its end.
bool makeSparse(const std::string& path, std::uint64_t size, const std::string& head,
                const std::string& tail) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
              pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
              pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
                  static_cast<ssize_t>(tail.size());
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

TEST(LargeFiles, PastTwoGiBAreCutAndJoinedExactly) {
    TempFolder folder;
    const std::string& dir = folder.path();
    const std::uint64_t size = twoGiB + 5;
    ASSERT_TRUE(makeSparse(dir + "/src", size, "HEAD", "TAIL!"));

    ASSERT_EQ(run(dir, {SPLIT_PROGRAM, "/quiet", "src", "p1", "p2"}), 0);
    const std::uint64_t pieceSize = size / 2;
    EXPECT_EQ(sizeOf(dir + "/p1"), pieceSize);
    EXPECT_EQ(sizeOf(dir + "/p2"), size - pieceSize);
    EXPECT_EQ(bytesAt(dir + "/p1", 0, 4), "HEAD");
    EXPECT_EQ(bytesAt(dir + "/p2", size - pieceSize - 5, 5), "TAIL!");

    ASSERT_EQ(run(dir, {BUILD_PROGRAM, "/quiet", "p1", "p2", "joined"}), 0);
    EXPECT_EQ(sizeOf(dir + "/joined"), size);
    EXPECT_EQ(bytesAt(dir + "/joined", 0, 4), "HEAD");
    EXPECT_EQ(bytesAt(dir + "/joined", size - 5, 5), "TAIL!");
    EXPECT_EQ(bytesAt(dir + "/joined", pieceSize - 2, 4), std::string(4, '\0'));
}

TEST(LargeFiles, FourGiBAndMoreAreRefused) {
    TempFolder folder;
    const std::string& dir = folder.path();
    ASSERT_TRUE(makeSparse(dir + "/big", fourGiB, "HEAD", "TAIL!"));
    folder.file("small", "abc");
    EXPECT_EQ(run(dir, {SPLIT_PROGRAM, "/quiet", "big", "p1", "p2"}), 4); // E5
    EXPECT_EQ(access((dir + "/p1").c_str(), F_OK), -1);
    EXPECT_EQ(run(dir, {BUILD_PROGRAM, "/quiet", "small", "big", "joined"}), 4); // E6
    EXPECT_EQ(sizeOf(dir + "/joined"), 3U);
}

} // namespace
