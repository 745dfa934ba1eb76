#include "file_system.h"

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.index == b.index;
}

std::string_view posixDirectoryPart(std::string_view name) {
    const std::size_t end = name.rfind('/');
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

std::string_view windowsDirectoryPart(std::string_view name) {
    std::size_t end = name.rfind('\\');
    if (end == std::string_view::npos) {
        end = name.find(':');
    }
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}
