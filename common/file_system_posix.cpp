/*
 * Answers questions about paths through stat, which follows links: a link counts as the file it
 * leads to. The output parameters are written only on success.
 */
#include "file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

NameLook lookAtName(const char* path, FileIdentity& identity) {
    if (queryFileIdentity(path, identity)) {
        return NameLook::File;
    }
    // stat also fails on a link that leads nowhere; lstat looks at the link itself and finds the
    // name taken.
    struct stat info {};
    return lstat(path, &info) == 0 ? NameLook::TakenByNoFile : NameLook::Free;
}

ReadLook lookForReading(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        return ReadLook::Missing;
    }
    // A directory may pass the permission check, so it is refused first. AT_EACCESS asks for the
    // effective user, as open does.
    if (S_ISDIR(info.st_mode) || faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) != 0) {
        return ReadLook::Unreadable;
    }
    return ReadLook::Readable;
}

bool removeFile(const char* path) {
    // For a link this removes the link, not its target.
    return unlink(path) == 0;
}

std::string_view directoryPart(std::string_view name) {
    return posixDirectoryPart(name);
}
