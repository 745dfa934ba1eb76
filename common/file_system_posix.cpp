#include "file_system.h"

#include <sys/stat.h>

bool queryFileSize(const char* path, std::uint64_t& size) {
    struct stat info {};
    if (stat(path, &info) != 0 || info.st_size < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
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

std::string_view directoryPart(std::string_view name) {
    return posixDirectoryPart(name);
}
