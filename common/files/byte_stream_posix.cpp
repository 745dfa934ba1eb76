#include "byte_stream.h"
#include "byte_stream_platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the build found the copies inside the kernel: copy_file_range between regular
// files, splice from and to pipes.
#if defined(SPLIT_BUILD_COPY_FILE_RANGE)
constexpr bool kernelCopyBuilt = true;
#else
constexpr bool kernelCopyBuilt = false;
#endif
#if defined(SPLIT_BUILD_SPLICE)
constexpr bool spliceBuilt = true;
#else
constexpr bool spliceBuilt = false;
#endif

// A block device's size is where its end is (its status says 0); the file position is
// put back at its start.
void measureBlockDevice(int fd, OpenedFile& opened) {
    const off_t end = lseek(fd, 0, SEEK_END);
    opened.sizeKnown = end >= 0 && lseek(fd, 0, SEEK_SET) == 0;
    opened.size = opened.sizeKnown ? static_cast<std::uint64_t>(end) : 0;
}

void describe(const struct stat& info, OpenedFile& opened) {
    opened.identity.device = static_cast<std::uint64_t>(info.st_dev);
    opened.identity.index = static_cast<std::uint64_t>(info.st_ino);
    opened.identityKnown = true;
    opened.kernelCopyable = kernelCopyBuilt && S_ISREG(info.st_mode);
    opened.holdsBytes = S_ISREG(info.st_mode) && info.st_size > 0;
    opened.stream = !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode);
    opened.pipe = spliceBuilt && S_ISFIFO(info.st_mode);
    opened.sizeKnown = !opened.stream && info.st_size >= 0;
    opened.size = opened.sizeKnown ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// A pipe that the kernel splices from or to moves what its buffer holds in one call: a
// larger buffer (as large as an unprivileged process may ask, 1 MiB as a rule) makes
// fewer calls. A pipe that keeps its size is used as it is.
void widenPipe(int fd, const OpenedFile& opened) {
#if defined(SPLIT_BUILD_SPLICE)
    if (opened.pipe) {
        constexpr int wanted = 1 << 20;
        fcntl(fd, F_SETPIPE_SZ, wanted);
    }
#else
    (void)fd;
    (void)opened;
#endif
}

int openRetrying(const char* path, int flags) {
    int fd;
    do {
        fd = open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens without waiting: a FIFO would otherwise hold the open until its other end is
// opened, for ever if nobody does. Opened for reading it then reads as empty (its size
// is 0, so nothing is read from it); for writing with no reader the open fails.
// Transfers wait again once the file is open: the flag (the only status flag set) is
// taken off anything but a regular file or a block device, on which it means nothing.
// One look at the open file tells what it is; a directory is refused, and so is a file
// that cannot be told.
int openWithoutWaiting(const char* path, int flags, OpenedFile& opened) {
    const int fd = openRetrying(path, flags | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) ||
        (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode) && fcntl(fd, F_SETFL, 0) != 0)) {
        close(fd);
        errno = EBADF; // the name stood for something, which is refused
        return -1;
    }
    describe(info, opened);
    if (S_ISBLK(info.st_mode)) {
        measureBlockDevice(fd, opened);
    }
    return fd;
}

} // namespace

FileHandle openFileForReading(const char* path, OpenedFile& opened) {
    const int fd = openWithoutWaiting(path, O_RDONLY, opened);
    return fd < 0 ? invalidFile : fd;
}

// As cat opens a file: a FIFO waits for its writer, and is then read to its end.
FileHandle openStreamFileForReading(const char* path, OpenedFile& opened) {
    const int fd = openRetrying(path, O_RDONLY);
    struct stat info {};
    if (fd < 0) {
        return invalidFile;
    }
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return invalidFile;
    }
    describe(info, opened);
    if (S_ISBLK(info.st_mode)) {
        measureBlockDevice(fd, opened);
    }
    widenPipe(fd, opened);
    return fd;
}

FileHandle standardFile(int which, OpenedFile& opened) {
    struct stat info {};
    if (fstat(which, &info) != 0) {
        return invalidFile;
    }
    describe(info, opened);
    widenPipe(which, opened);
    opened.kernelCopyable = false; // its position is the caller's, not the stream's
    return which;
}

// A new file is a regular one, empty: nothing to wait for. Its identity is still asked,
// for the checks of the files written after it. O_EXCL follows no link: a link that
// leads nowhere makes the name taken, and its target is never created.
FileHandle createFileForWriting(const char* path, OpenedFile& opened, bool& exists, bool identify) {
    const int fd = openRetrying(path, O_WRONLY | O_CREAT | O_EXCL);
    exists = fd < 0 && errno == EEXIST;
    if (fd < 0) {
        return invalidFile;
    }
    // O_CREAT with O_EXCL has made an empty regular file: all there is to tell but its
    // identity.
    if (!identify) {
        opened.kernelCopyable = kernelCopyBuilt;
        opened.sizeKnown = true;
        opened.created = true;
        return fd;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
        return invalidFile;
    }
    describe(info, opened);
    opened.created = true;
    return fd;
}

FileHandle openExistingFileForWriting(const char* path, OpenedFile& opened) {
    const int fd = openWithoutWaiting(path, O_WRONLY, opened);
    return fd < 0 ? invalidFile : fd;
}

// What stands at the name is opened, a link to a file being that file; only where
// nothing stands is a new file created. A link that leads nowhere fails both ways.
FileHandle openFileForWriting(const char* path, OpenedFile& opened) {
    const int fd = openWithoutWaiting(path, O_WRONLY, opened);
    if (fd >= 0) {
        return fd;
    }
    if (errno != ENOENT) {
        return invalidFile;
    }
    bool exists = false;
    return createFileForWriting(path, opened, exists);
}

// A temporary file is removed by its owner, at exit or at a signal, by its name.
FileHandle createTemporaryFile(const char* path, OpenedFile& opened, bool& exists) {
    return createFileForWriting(path, opened, exists, true);
}

bool keepTemporaryFile(FileHandle file, const char* model) {
    const int fd = static_cast<int>(file);
    int synced;
    do {
        synced = fsync(fd);
    } while (synced != 0 && errno == EINTR);
    if (synced != 0) {
        return false;
    }
    struct stat info {};
    return model == nullptr || stat(model, &info) != 0 || fchmod(fd, info.st_mode & 07777) == 0;
}

bool setFileSize(FileHandle file, std::uint64_t size) {
    int result;
    do {
        result = ftruncate(static_cast<int>(file), static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

long long readFile(FileHandle file, unsigned char* buffer, std::size_t count) {
    for (;;) {
        ssize_t got = read(static_cast<int>(file), buffer, count);
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

long long readFileAt(FileHandle file, unsigned char* buffer, std::size_t count,
                     std::uint64_t from) {
    for (;;) {
        ssize_t got = pread(static_cast<int>(file), buffer, count, static_cast<off_t>(from));
        if (got >= 0) {
            return got;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

namespace {

// Writes all `count` bytes, at offset *at when given, else at the file's position,
// retrying short writes and interruptions.
bool writeWhole(FileHandle file, const unsigned char* buffer, std::size_t count,
                const std::uint64_t* at) {
    std::uint64_t from = at != nullptr ? *at : 0;
    while (count > 0) {
        const ssize_t written =
            at != nullptr ? pwrite(static_cast<int>(file), buffer, count, static_cast<off_t>(from))
                          : write(static_cast<int>(file), buffer, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        buffer += written;
        count -= static_cast<std::size_t>(written);
        from += static_cast<std::uint64_t>(written);
    }
    return true;
}

} // namespace

bool writeFileAt(FileHandle file, const unsigned char* buffer, std::size_t count,
                 std::uint64_t from) {
    return writeWhole(file, buffer, count, &from);
}

bool writeFile(FileHandle file, const unsigned char* buffer, std::size_t count) {
    return writeWhole(file, buffer, count, nullptr);
}

#if defined(SPLIT_BUILD_SPLICE)
long long spliceInKernel(FileHandle in, const std::uint64_t* from, FileHandle out,
                         std::size_t count) {
    auto offset = from != nullptr ? static_cast<loff_t>(*from) : 0;
    for (;;) {
        const ssize_t moved = splice(static_cast<int>(in), from != nullptr ? &offset : nullptr,
                                     static_cast<int>(out), nullptr, count, 0);
        if (moved >= 0) {
            return moved;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}
#else
// No file is a pipe: this is never called.
long long spliceInKernel(FileHandle /*in*/, const std::uint64_t* /*from*/, FileHandle /*out*/,
                         std::size_t /*count*/) {
    return -1;
}
#endif

#if defined(SPLIT_BUILD_COPY_FILE_RANGE)
long long copyInKernel(FileHandle in, std::uint64_t from, FileHandle out, std::size_t count) {
    auto offset = static_cast<off_t>(from);
    for (;;) {
        const ssize_t moved = copy_file_range(static_cast<int>(in), &offset, static_cast<int>(out),
                                              nullptr, count, 0);
        if (moved >= 0) {
            return moved;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}
#else
// No file is kernelCopyable: this is never called.
long long copyInKernel(FileHandle /*in*/, std::uint64_t /*from*/, FileHandle /*out*/,
                       std::size_t /*count*/) {
    return -1;
}
#endif

bool closeFile(FileHandle file) {
    // After EINTR the descriptor is released on Linux; retrying could close another one.
    return close(static_cast<int>(file)) == 0 || errno == EINTR;
}

// Known from the open.
bool queryStreamIdentity(const ByteStream* stream, FileIdentity& identity) {
    identity = stream->opened.identity;
    return stream->opened.identityKnown;
}

bool streamIsOnFile(const ByteStream* stream, const FileIdentity& identity) {
    return stream->opened.identityKnown && sameFile(stream->opened.identity, identity);
}
