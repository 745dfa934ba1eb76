#include "byte_stream.h"
#include "byte_stream_platform.h"

#include "wide_text.h"

#include <windows.h>
#include <winternl.h>

namespace {

// A FileHandle holds the HANDLE itself.
HANDLE handleOf(FileHandle file) {
    return reinterpret_cast<HANDLE>(file); // NOLINT(performance-no-int-to-ptr)
}

FileHandle fileOf(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? invalidFile : reinterpret_cast<FileHandle>(handle);
}

// A device (NUL, CON) or a pipe has no file information to give; it holds no bytes that
// could be lost, and it cannot be one of the run's files on disk.
bool describe(HANDLE handle, OpenedFile& opened) {
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(handle, &information) == FALSE) {
        opened = OpenedFile{};
        return GetFileType(handle) != FILE_TYPE_DISK;
    }
    opened.identity.device = information.dwVolumeSerialNumber;
    opened.identity.index =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    opened.identityKnown = true;
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK &&
                         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    opened.sizeKnown = true;
    opened.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    opened.holdsBytes = regular && opened.size > 0;
    return true;
}

// `missing` tells a failure because nothing stands at the name (OPEN_EXISTING); `exists`
// one because the name is taken (CREATE_NEW).
FileHandle openForWritingAs(const char* path, DWORD disposition, OpenedFile& opened, bool& exists,
                            bool& missing, DWORD access = GENERIC_WRITE) {
    exists = false;
    missing = false;
    WidePath wide;
    if (!makeWidePath(path, wide)) {
        return invalidFile;
    }
    // A new file is made at the name itself, never at the target of a link found there.
    const DWORD flags =
        FILE_ATTRIBUTE_NORMAL | (disposition == CREATE_NEW ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE handle =
        CreateFileW(wide.text, access, FILE_SHARE_READ, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A directory, or a file being deleted, refuses the creation as access denied:
        // its name is taken all the same.
        const DWORD error = GetLastError();
        exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                 (error == ERROR_ACCESS_DENIED &&
                  GetFileAttributesW(wide.text) != INVALID_FILE_ATTRIBUTES);
        missing = error == ERROR_FILE_NOT_FOUND &&
                  GetFileAttributesW(wide.text) == INVALID_FILE_ATTRIBUTES;
        return invalidFile;
    }
    if (!describe(handle, opened)) {
        CloseHandle(handle);
        return invalidFile;
    }
    return fileOf(handle);
}

// A file opened for reading tells its size with the open; a pipe, a console or a device
// (NUL) is a stream, read to its end.
void describeForReading(HANDLE handle, OpenedFile& opened) {
    LARGE_INTEGER size{};
    opened = OpenedFile{};
    opened.stream = GetFileType(handle) != FILE_TYPE_DISK;
    if (!opened.stream && GetFileSizeEx(handle, &size) != FALSE && size.QuadPart >= 0) {
        opened.sizeKnown = true;
        opened.size = static_cast<std::uint64_t>(size.QuadPart);
    }
}

} // namespace

// Names are UTF-8, opened by their UTF-16 form (makeWidePath), long paths included.
// Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened: it is refused. The
// size comes with the open; the identity, dear to ask of a volume, only when it is
// needed (queryStreamIdentity, streamIsOnFile).
FileHandle openFileForReading(const char* path, OpenedFile& opened) {
    WidePath wide;
    if (!makeWidePath(path, wide)) {
        return invalidFile;
    }
    HANDLE handle =
        CreateFileW(wide.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return invalidFile;
    }
    describeForReading(handle, opened);
    return fileOf(handle);
}

// A pipe or a console waits for its bytes by itself: no open waits on Windows.
FileHandle openStreamFileForReading(const char* path, OpenedFile& opened) {
    return openFileForReading(path, opened);
}

FileHandle standardFile(int which, OpenedFile& opened) {
    HANDLE handle = GetStdHandle(which == 0 ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return invalidFile;
    }
    // Standard output is written as it is, whatever can be told of it (Wine tells nothing
    // of a file that it redirected it to).
    if (which == 0) {
        describeForReading(handle, opened);
    } else if (!describe(handle, opened)) {
        opened = OpenedFile{};
    }
    opened.stream = GetFileType(handle) != FILE_TYPE_DISK;
    return fileOf(handle);
}

// Windows copies through the buffers: no file is a pipe to splice.
long long spliceInKernel(FileHandle /*in*/, const std::uint64_t* /*from*/, FileHandle /*out*/,
                         std::size_t /*count*/) {
    return -1;
}

// The identity comes with the look at the new file all the same: `identify` changes nothing.
FileHandle createFileForWriting(const char* path, OpenedFile& opened, bool& exists,
                                bool /*identify*/) {
    bool missing = false;
    const FileHandle file = openForWritingAs(path, CREATE_NEW, opened, exists, missing);
    opened.created = file != invalidFile;
    return file;
}

FileHandle openExistingFileForWriting(const char* path, OpenedFile& opened) {
    bool exists = false;
    bool missing = false;
    return openForWritingAs(path, OPEN_EXISTING, opened, exists, missing);
}

namespace {

// Whether the file goes when its last handle is closed.
bool setDeletedAtClose(HANDLE handle, bool deleted) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleted ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}

} // namespace

// Marked to go at its close from the start: whatever ends the process, the system
// removes it, until keepTemporaryFile takes the mark off.
FileHandle createTemporaryFile(const char* path, OpenedFile& opened, bool& exists) {
    bool missing = false;
    const FileHandle file =
        openForWritingAs(path, CREATE_NEW, opened, exists, missing, GENERIC_WRITE | DELETE);
    if (file != invalidFile && !setDeletedAtClose(handleOf(file), true)) {
        CloseHandle(handleOf(file));
        return invalidFile;
    }
    opened.created = file != invalidFile;
    return file;
}

// The attributes that tell what a file is to its user, taken from the one it replaces.
bool keepTemporaryFile(FileHandle file, const char* model) {
    HANDLE handle = handleOf(file);
    if (FlushFileBuffers(handle) == FALSE || !setDeletedAtClose(handle, false)) {
        return false;
    }
    WidePath wide;
    const DWORD attributes = model != nullptr && makeWidePath(model, wide)
                                 ? GetFileAttributesW(wide.text)
                                 : INVALID_FILE_ATTRIBUTES;
    constexpr DWORD carried = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & carried) == 0) {
        return true;
    }
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes & carried;
    return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

// What stands at the name is opened, a link to a file being that file; only where
// nothing stands is a new file created. A link that leads nowhere fails both ways.
FileHandle openFileForWriting(const char* path, OpenedFile& opened) {
    bool exists = false;
    bool missing = false;
    const FileHandle file = openForWritingAs(path, OPEN_EXISTING, opened, exists, missing);
    if (file != invalidFile || !missing) {
        return file;
    }
    return createFileForWriting(path, opened, exists);
}

bool setFileSize(FileHandle file, std::uint64_t size) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(handleOf(file), end, nullptr, FILE_BEGIN) != FALSE &&
           SetEndOfFile(handleOf(file)) != FALSE;
}

long long readFile(FileHandle file, unsigned char* buffer, std::size_t count) {
    DWORD got = 0;
    if (ReadFile(handleOf(file), buffer, static_cast<DWORD>(count), &got, nullptr) == FALSE) {
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return got;
}

long long readFileAt(FileHandle file, unsigned char* buffer, std::size_t count,
                     std::uint64_t from) {
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(from);
    return SetFilePointerEx(handleOf(file), distance, nullptr, FILE_BEGIN) != FALSE
               ? readFile(file, buffer, count)
               : -1;
}

bool writeFileAt(FileHandle file, const unsigned char* buffer, std::size_t count,
                 std::uint64_t from) {
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(from);
    return SetFilePointerEx(handleOf(file), distance, nullptr, FILE_BEGIN) != FALSE &&
           writeFile(file, buffer, count);
}

bool writeFile(FileHandle file, const unsigned char* buffer, std::size_t count) {
    while (count > 0) {
        DWORD written = 0;
        if (WriteFile(handleOf(file), buffer, static_cast<DWORD>(count), &written, nullptr) ==
                FALSE ||
            written == 0) {
            return false;
        }
        buffer += written;
        count -= written;
    }
    return true;
}

// Windows copies through the buffers: no file is kernelCopyable.
long long copyInKernel(FileHandle /*in*/, std::uint64_t /*from*/, FileHandle /*out*/,
                       std::size_t /*count*/) {
    return -1;
}

bool closeFile(FileHandle file) {
    return CloseHandle(handleOf(file)) != FALSE;
}

bool queryStreamIdentity(const ByteStream* stream, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(handleOf(stream->file), &information) == FALSE) {
        return false;
    }
    identity.device = information.dwVolumeSerialNumber;
    identity.index =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

// A file's index comes cheaply from the file, its volume's serial number only from the
// volume: a file of another index is another file, whatever its volume.
bool streamIsOnFile(const ByteStream* stream, const FileIdentity& identity) {
    IO_STATUS_BLOCK status{};
    FILE_INTERNAL_INFORMATION internal{};
    if (NtQueryInformationFile(handleOf(stream->file), &status, &internal, sizeof internal,
                               FileInternalInformation) >= 0 &&
        static_cast<std::uint64_t>(internal.IndexNumber.QuadPart) != identity.index) {
        return false;
    }
    FileIdentity own;
    return queryStreamIdentity(stream, own) && sameFile(own, identity);
}
