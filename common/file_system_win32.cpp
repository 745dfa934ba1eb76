#include "file_system.h"

#include "wide_text.h"

#include <windows.h>

// Names are UTF-8; the wide API is called with their UTF-16 form, long paths included.

bool queryFileSize(const char* path, std::uint64_t& size) {
    WidePath wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!makeWidePath(path, wide) ||
        GetFileAttributesExW(wide.text, GetFileExInfoStandard, &data) == FALSE) {
        return false;
    }
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool pathExists(const char* path) {
    WidePath wide;
    return makeWidePath(path, wide) && GetFileAttributesW(wide.text) != INVALID_FILE_ATTRIBUTES;
}

bool queryFileIdentity(const char* path, FileIdentity& identity) {
    // Opened for no access at all, only to ask which file it is; directories too.
    WidePath wide;
    if (!makeWidePath(path, wide)) {
        return false;
    }
    HANDLE file = CreateFileW(wide.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    bool known = GetFileInformationByHandle(file, &information) != FALSE;
    CloseHandle(file);
    if (known) {
        identity.device = information.dwVolumeSerialNumber;
        identity.index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                         information.nFileIndexLow;
    }
    return known;
}

// The attributes are those of the name itself: a link that leads nowhere has them.
NameLook lookAtName(const char* path, FileIdentity& identity) {
    if (queryFileIdentity(path, identity)) {
        return NameLook::File;
    }
    return pathExists(path) ? NameLook::TakenByNoFile : NameLook::Free;
}

// A file is opened and closed again to be asked; a device or a pipe (a name under \\.\)
// is not.
ReadLook lookForReading(const char* path, std::uint64_t& size) {
    WidePath wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!makeWidePath(path, wide) ||
        GetFileAttributesExW(wide.text, GetFileExInfoStandard, &data) == FALSE) {
        return ReadLook::Missing;
    }
    const DWORD attributes = data.dwFileAttributes;
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ReadLook::Unreadable;
    }
    if (std::string_view(path).substr(0, 4) == R"(\\.\)") {
        return ReadLook::Readable;
    }
    HANDLE file = CreateFileW(wide.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return ReadLook::Unreadable;
    }
    CloseHandle(file);
    return ReadLook::Readable;
}

bool removeFile(const char* path) {
    WidePath wide;
    return makeWidePath(path, wide) && DeleteFileW(wide.text) != FALSE;
}

std::string_view directoryPart(std::string_view name) {
    return windowsDirectoryPart(name);
}
