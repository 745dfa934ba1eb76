// Questions about paths: size, existence and identity.
#pragma once

#include <cstdint>

// Which file a path denotes: device and inode on POSIX, volume serial number and file
// index on Windows. Two paths denote the same file when both fields match.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
};

// The size of the file at `path` (following links); false when it cannot be taken.
bool queryFileSize(const char* path, std::uint64_t& size);

// Whether anything, a file or a directory, stands at `path`.
bool pathExists(const char* path);

// The identity of the file at `path`; false when there is none.
bool queryFileIdentity(const char* path, FileIdentity& identity);

bool sameFile(const FileIdentity& a, const FileIdentity& b);

// The size of a file as the programs take it: false for a missing path and for 2^32
// bytes or more.
bool takeFileSize(const char* path, std::uint64_t& size);
