#include "byte_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileHandle openFileForReading(const char* path) {
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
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
    int fd;
    do {
        fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? invalidFile : fd;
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
