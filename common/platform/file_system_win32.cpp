#include "file_system.h"

#include "wide_text.h"

#include <cstring>
#include <new>
#include <string_view>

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

// A device (NUL, CON) or a pipe is a stream: asked of a handle that reads nothing.
SizeLook lookAtSize(const char* path, std::uint64_t& size) {
    WidePath wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!makeWidePath(path, wide)) {
        return SizeLook::Missing;
    }
    HANDLE file = CreateFileW(wide.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        const bool disk = GetFileType(file) == FILE_TYPE_DISK;
        CloseHandle(file);
        if (!disk) {
            return SizeLook::Stream;
        }
    }
    if (GetFileAttributesExW(wide.text, GetFileExInfoStandard, &data) == FALSE) {
        return SizeLook::Missing;
    }
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return SizeLook::Sized;
}

SizeLook lookAtStandardInput(std::uint64_t& size) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    LARGE_INTEGER bytes{};
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        return SizeLook::Missing;
    }
    LARGE_INTEGER at{};
    const LARGE_INTEGER none{};
    if (GetFileType(input) != FILE_TYPE_DISK || GetFileSizeEx(input, &bytes) == FALSE ||
        SetFilePointerEx(input, none, &at, FILE_CURRENT) == FALSE || at.QuadPart < 0 ||
        at.QuadPart > bytes.QuadPart) {
        return SizeLook::Stream;
    }
    // What is left of it from where its caller left it.
    size = static_cast<std::uint64_t>(bytes.QuadPart - at.QuadPart);
    return SizeLook::Sized;
}

bool queryStandardOutputIdentity(FileIdentity& identity) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    BY_HANDLE_FILE_INFORMATION information;
    if (output == nullptr || output == INVALID_HANDLE_VALUE ||
        GetFileType(output) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(output, &information) == FALSE) {
        return false;
    }
    identity.device = information.dwVolumeSerialNumber;
    identity.index =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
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
ReadLook lookForReading(const char* path, LookedFile& looked) {
    WidePath wide;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!makeWidePath(path, wide) ||
        GetFileAttributesExW(wide.text, GetFileExInfoStandard, &data) == FALSE) {
        return ReadLook::Missing;
    }
    const DWORD attributes = data.dwFileAttributes;
    looked.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ReadLook::Unreadable;
    }
    if (std::string_view(path).substr(0, 4) == R"(\\.\)") {
        return ReadLook::ReadableStream;
    }
    HANDLE file = CreateFileW(wide.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return ReadLook::Unreadable;
    }
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION information;
    if (disk && GetFileInformationByHandle(file, &information) != FALSE) {
        looked.identity.device = information.dwVolumeSerialNumber;
        looked.identity.index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                                information.nFileIndexLow;
        looked.identityKnown = true;
    }
    CloseHandle(file);
    return disk ? ReadLook::Readable : ReadLook::ReadableStream;
}

bool removeFile(const char* path) {
    WidePath wide;
    return makeWidePath(path, wide) && DeleteFileW(wide.text) != FALSE;
}

namespace {

// Opened for no access at all, only to be asked about; directories too.
HANDLE openToAsk(const wchar_t* path) {
    return CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::unique_ptr<char[]> copyOf(std::string_view text) {
    std::unique_ptr<char[]> copy(new (std::nothrow) char[text.size() + 1]);
    if (copy != nullptr) {
        std::memcpy(copy.get(), text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

} // namespace

// A device (NUL, CON) is no file on a disk.
bool isRegularFile(const char* path) {
    WidePath wide;
    if (!makeWidePath(path, wide)) {
        return false;
    }
    HANDLE file = openToAsk(wide.text);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                         GetFileInformationByHandle(file, &information) != FALSE &&
                         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(file);
    return regular;
}

// A link's target as the system gives it, in its full form (\\?\C:\..., \\?\UNC\...),
// which the wide API opens as it is.
std::unique_ptr<char[]> pathLedTo(const char* path) {
    WidePath wide;
    if (!makeWidePath(path, wide)) {
        return copyOf(path);
    }
    const DWORD attributes = GetFileAttributesW(wide.text);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return copyOf(path);
    }
    HANDLE file = openToAsk(wide.text);
    if (file == INVALID_HANDLE_VALUE) {
        return copyOf(path);
    }
    const DWORD room = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
    std::unique_ptr<wchar_t[]> target(room > 0 ? new (std::nothrow) wchar_t[room] : nullptr);
    const DWORD length = target != nullptr ? GetFinalPathNameByHandleW(file, target.get(), room,
                                                                       FILE_NAME_NORMALIZED)
                                           : 0;
    CloseHandle(file);
    if (length == 0 || length >= room) {
        return copyOf(path);
    }
    return wideToUtf8(target.get());
}

bool renameOnto(const char* from, const char* to, bool toMustBeFree) {
    WidePath wideFrom;
    WidePath wideTo;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (toMustBeFree ? 0 : MOVEFILE_REPLACE_EXISTING);
    return makeWidePath(from, wideFrom) && makeWidePath(to, wideTo) &&
           MoveFileExW(wideFrom.text, wideTo.text, flags) != FALSE;
}

std::string_view directoryPart(std::string_view name) {
    return windowsDirectoryPart(name);
}

// The full form of the folder, by the system's rules; a long form (\\?\) given back
// without its prefix, so that its parts compare with those of a short one.
std::unique_ptr<char[]> absoluteFolderOf(std::string_view name, bool& outOfMemory) {
    outOfMemory = false;
    std::string_view folder = windowsDirectoryPart(name);
    if (folder.empty()) {
        folder = ".";
    }
    std::unique_ptr<char[]> given = copyOf(folder);
    WidePath wide;
    if (given == nullptr || !makeWidePath(given.get(), wide)) {
        outOfMemory = given == nullptr;
        return nullptr;
    }
    const DWORD room = GetFullPathNameW(wide.text, 0, nullptr, nullptr);
    std::unique_ptr<wchar_t[]> full(room > 0 ? new (std::nothrow) wchar_t[room] : nullptr);
    const DWORD length =
        full != nullptr ? GetFullPathNameW(wide.text, room, full.get(), nullptr) : 0;
    if (length == 0 || length >= room ||
        GetFileAttributesW(full.get()) == INVALID_FILE_ATTRIBUTES) {
        outOfMemory = room > 0 && full == nullptr;
        return nullptr;
    }
    const wchar_t* text = full.get();
    std::wstring_view view(text, length);
    bool unc = false;
    if (view.substr(0, 8) == L"\\\\?\\UNC\\") {
        view.remove_prefix(8);
        unc = true;
    } else if (view.substr(0, 4) == L"\\\\?\\") {
        view.remove_prefix(4);
    }
    std::unique_ptr<wchar_t[]> plain(new (std::nothrow) wchar_t[view.size() + 3]);
    if (plain == nullptr) {
        outOfMemory = true;
        return nullptr;
    }
    std::size_t at = 0;
    if (unc) {
        plain[at++] = L'/';
        plain[at++] = L'/';
    }
    for (wchar_t c : view) {
        plain[at++] = c == L'\\' ? L'/' : c;
    }
    // No '/' at the end but for a root ("C:/", "//server/share/" stays as the system says).
    if (at > 3 && plain[at - 1] == L'/') {
        --at;
    }
    plain[at] = L'\0';
    std::unique_ptr<char[]> absolute = wideToUtf8(plain.get());
    outOfMemory = absolute == nullptr;
    return absolute;
}

bool isAbsoluteName(std::string_view name) {
    const bool drive = name.size() > 2 && name[1] == ':' && (name[2] == '/' || name[2] == '\\');
    const bool share = name.size() > 1 && (name[0] == '/' || name[0] == '\\') &&
                       (name[1] == '/' || name[1] == '\\');
    return drive || share;
}

bool sameNameInFolder(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}
