#include "byte_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens without waiting: a FIFO would otherwise hold the open until its other end is
// opened, for ever if nobody does. Opened for reading it then reads as empty (its size
// is 0, so nothing is read from it); for writing with no reader the open fails.
// Transfers wait again once the file is open.
int openWithoutWaiting(const char* path, int flags) {
    int fd;
    do {
        fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return -1;
    }
    int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

FileHandle openFileForReading(const char* path) {
    int fd = openWithoutWaiting(path, O_RDONLY);
    if (fd < 0) {
        return invalidFile;
    }
    // open() accepts a directory for reading; a byte stream on it makes no sense.
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return invalidFile;
    }
    return fd;
}

FileHandle openFileForWriting(const char* path) {
    int fd = openWithoutWaiting(path, O_WRONLY | O_CREAT);
    return fd < 0 ? invalidFile : fd;
}

bool queryOpenedFile(FileHandle file, OpenedFile& opened) {
    struct stat info {};
    if (fstat(static_cast<int>(file), &info) != 0) {
        return false;
    }
    opened.identity.device = static_cast<std::uint64_t>(info.st_dev);
    opened.identity.index = static_cast<std::uint64_t>(info.st_ino);
    opened.identityKnown = true;
    opened.holdsBytes = S_ISREG(info.st_mode) && info.st_size > 0;
    return true;
}

bool truncateFile(FileHandle file) {
    int result;
    do {
        result = ftruncate(static_cast<int>(file), 0);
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

bool writeFile(FileHandle file, const unsigned char* buffer, std::size_t count) {
    while (count > 0) {
        ssize_t written = write(static_cast<int>(file), buffer, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        buffer += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool closeFile(FileHandle file) {
    // After EINTR the descriptor is released on Linux; retrying could close another one.
    return close(static_cast<int>(file)) == 0 || errno == EINTR;
}

bool queryStreamIdentity(const ByteStream* stream, FileIdentity& identity) {
    struct stat info {};
    if (fstat(static_cast<int>(stream->file), &info) != 0) {
        return false;
    }
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool streamIsOnFile(const ByteStream* stream, const FileIdentity& identity) {
    FileIdentity own;
    return queryStreamIdentity(stream, own) && sameFile(own, identity);
}
