#include "file_system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// A block device (a disk, a card, a loop device) tells no size in its status: its size is
// where its end is. Any other file is measured by its status; a FIFO or a file of /proc
// says 0 there.
bool queryFileSize(const char* path, std::uint64_t& size) {
    struct stat info {};
    if (stat(path, &info) != 0 || info.st_size < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    if (S_ISBLK(info.st_mode)) {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const off_t end = lseek(fd, 0, SEEK_END);
        close(fd);
        if (end < 0) {
            return false;
        }
        size = static_cast<std::uint64_t>(end);
    }
    return true;
}

namespace {

SizeLook sizeOf(const struct stat& info, std::uint64_t& size) {
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
        size = info.st_size >= 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
        return SizeLook::Sized;
    }
    return SizeLook::Stream;
}

} // namespace

// A block device is measured as queryFileSize does, by opening it: it is no stream.
SizeLook lookAtSize(const char* path, std::uint64_t& size) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        return SizeLook::Missing;
    }
    if (S_ISBLK(info.st_mode)) {
        return queryFileSize(path, size) ? SizeLook::Sized : SizeLook::Missing;
    }
    return sizeOf(info, size);
}

SizeLook lookAtStandardInput(std::uint64_t& size) {
    struct stat info {};
    if (fstat(0, &info) != 0) {
        return SizeLook::Missing;
    }
    if (S_ISBLK(info.st_mode)) {
        return SizeLook::Stream; // its position is the caller's: read on from it
    }
    if (!S_ISREG(info.st_mode)) {
        return SizeLook::Stream;
    }
    // What is left of it from where its caller left it.
    const off_t at = lseek(0, 0, SEEK_CUR);
    size = at >= 0 && at <= info.st_size ? static_cast<std::uint64_t>(info.st_size - at) : 0;
    return SizeLook::Sized;
}

bool queryStandardOutputIdentity(FileIdentity& identity) {
    struct stat info {};
    if (fstat(1, &info) != 0) {
        return false;
    }
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool pathExists(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0;
}

bool queryFileIdentity(const char* path, FileIdentity& identity) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        return false;
    }
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

NameLook lookAtName(const char* path, FileIdentity& identity) {
    if (queryFileIdentity(path, identity)) {
        return NameLook::File;
    }
    struct stat info {};
    return lstat(path, &info) == 0 ? NameLook::TakenByNoFile : NameLook::Free;
}

// One call a piece as a rule: a file that everyone may read needs no second question.
ReadLook lookForReading(const char* path, LookedFile& looked) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        return ReadLook::Missing;
    }
    looked.size =
        S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    looked.identity.device = static_cast<std::uint64_t>(info.st_dev);
    looked.identity.index = static_cast<std::uint64_t>(info.st_ino);
    looked.identityKnown = true;
    if (S_ISDIR(info.st_mode)) {
        return ReadLook::Unreadable;
    }
    if ((info.st_mode & S_IROTH) == 0 && faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) != 0) {
        return ReadLook::Unreadable;
    }
    return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode) ? ReadLook::Readable
                                                          : ReadLook::ReadableStream;
}

bool removeFile(const char* path) {
    return unlink(path) == 0;
}

bool isRegularFile(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

std::unique_ptr<char[]> copyOf(const char* text) {
    const std::size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (copy != nullptr) {
        std::memcpy(copy.get(), text, length + 1);
    }
    return copy;
}

} // namespace

std::unique_ptr<char[]> pathLedTo(const char* path) {
    struct stat info {};
    if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) {
        return copyOf(path);
    }
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) {
        return copyOf(path);
    }
    std::unique_ptr<char[]> target = copyOf(resolved);
    std::free(resolved); // NOLINT(cppcoreguidelines-no-malloc): realpath's own memory
    return target;
}

// A file system that cannot rename without replacing (RENAME_NOREPLACE) is left to the
// look that the caller made just before.
bool renameOnto(const char* from, const char* to, bool toMustBeFree) {
#if defined(SPLIT_BUILD_RENAMEAT2)
    if (toMustBeFree) {
        if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return false;
        }
    }
#else
    (void)toMustBeFree;
#endif
    return rename(from, to) == 0;
}

std::string_view directoryPart(std::string_view name) {
    return posixDirectoryPart(name);
}

std::unique_ptr<char[]> absoluteFolderOf(std::string_view name, bool& outOfMemory) {
    outOfMemory = false;
    std::string_view folder = posixDirectoryPart(name);
    if (folder.empty()) {
        folder = ".";
    }
    std::unique_ptr<char[]> path(new (std::nothrow) char[folder.size() + 1]);
    if (path == nullptr) {
        outOfMemory = true;
        return nullptr;
    }
    std::memcpy(path.get(), folder.data(), folder.size());
    path[folder.size()] = '\0';
    char* resolved = realpath(path.get(), nullptr);
    if (resolved == nullptr) {
        outOfMemory = errno == ENOMEM;
        return nullptr;
    }
    std::unique_ptr<char[]> absolute = copyOf(resolved);
    std::free(resolved); // NOLINT(cppcoreguidelines-no-malloc): realpath's own memory
    outOfMemory = absolute == nullptr;
    return absolute;
}

bool isAbsoluteName(std::string_view name) {
    return !name.empty() && name.front() == '/';
}

bool sameNameInFolder(std::string_view a, std::string_view b) {
    return a == b;
}
