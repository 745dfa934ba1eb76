/*
 * Compares identities and limits sizes; a size refused as too large is still stored in `size`.
 */
#include "file_system.h"

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.index == b.index;
}

bool takeFileSize(const char* path, std::uint64_t& size) {
    constexpr std::uint64_t sizeLimit = std::uint64_t{1} << 32;
    return queryFileSize(path, size) && size < sizeLimit;
}
