// Questions about paths: size, existence, identity, and where a name's folder ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

// Which file a path denotes: device and inode on POSIX, volume serial number and file
// index on Windows. Two paths denote the same file when both fields match.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
};

// The size of the file at `path` (following links), of any magnitude; false when it
// cannot be taken (a missing path).
bool queryFileSize(const char* path, std::uint64_t& size);

// What a source is, to be measured: nothing; a file of a size that its status tells (a
// regular file, a block device, a directory, which no open will read); or a stream,
// whose size no status tells (a pipe, a FIFO, a character device, a socket, a
// terminal). Nothing is opened that a stream's other end would notice.
enum class SizeLook { Missing, Sized, Stream };
SizeLook lookAtSize(const char* path, std::uint64_t& size);

// The same of standard input: a regular file by what is left of it from its position.
SizeLook lookAtStandardInput(std::uint64_t& size);

// Which file standard output is (a regular file, a pipe, a device: /dev/stdout names it
// too); false when it cannot be told (Windows: anything but a file on a disk).
bool queryStandardOutputIdentity(FileIdentity& identity);

// Whether anything, a file or a directory, stands at `path`.
bool pathExists(const char* path);

// The identity of the file at `path`; false when there is none.
bool queryFileIdentity(const char* path, FileIdentity& identity);

bool sameFile(const FileIdentity& a, const FileIdentity& b);

// What stands at a name that is to be written: nothing; something that leads to no file
// (a symbolic link pointing nowhere), which counts as taken all the same; or a file,
// whose identity is then given.
enum class NameLook { Free, TakenByNoFile, File };
NameLook lookAtName(const char* path, FileIdentity& identity);

// Whether a piece can be opened for reading, asked before anything is written: missing,
// there but unreadable (a directory, a file the user may not read), readable, or a
// readable stream (a FIFO, a device), whose size no status tells. The same look tells
// what the status says of its size (0 for a stream) and, where it can, which file it is.
// A stream is not opened to be asked, so that nothing at its other end is disturbed.
enum class ReadLook { Missing, Unreadable, Readable, ReadableStream };
struct LookedFile {
    std::uint64_t size = 0;
    FileIdentity identity;
    bool identityKnown = false;
};
ReadLook lookForReading(const char* path, LookedFile& looked);

// Removes the file at `path`; false when it could not.
bool removeFile(const char* path);

// Whether `path` denotes a regular file (a link to one too): one that a new file can
// take the place of, where a device or a FIFO is written into.
bool isRegularFile(const char* path);

// Where a name leads: the path of the file its symbolic link points to, or the name
// itself (also for a link that leads nowhere); in memory of its own, nullptr only when
// memory lacks.
std::unique_ptr<char[]> pathLedTo(const char* path);

// Puts the file at `from` in the place of `to` in one step: over what stands there, or
// only while nothing does (`toMustBeFree`). False when it cannot.
bool renameOnto(const char* from, const char* to, bool toMustBeFree);

// The directory part of a name, as a part of it (empty when it has none), by the rules
// of each platform. POSIX: up to and including the last '/', a backslash being an
// ordinary character. Windows: up to and including the last backslash, else the first
// colon; a forward slash is no separator there.
std::string_view posixDirectoryPart(std::string_view name);
std::string_view windowsDirectoryPart(std::string_view name);

// The rule of the platform the program runs on.
std::string_view directoryPart(std::string_view name);

// The folder of a name in its absolute form, its links resolved where the platform does
// (POSIX), with '/' between its parts on every platform and no '/' at its end but for a
// root: "/home/anna/stick", "E:/stick", "//server/share/dir". nullptr when the folder
// cannot be told (it does not exist) or memory lacks (`outOfMemory`).
std::unique_ptr<char[]> absoluteFolderOf(std::string_view name, bool& outOfMemory);

// Whether a name stands on its own, from no folder: "/..." on POSIX; on Windows a drive
// and its root ("E:/", "E:\\") or a UNC or device path ("//", "\\\\").
bool isAbsoluteName(std::string_view name);

// Whether two last parts of names, in one folder, name one file: the same bytes on POSIX;
// on Windows, whose file systems ignore case, ASCII letters in either case too.
bool sameNameInFolder(std::string_view a, std::string_view b);
