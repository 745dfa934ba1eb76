/*
 * Makes a uniquely named folder on disk, writes and reads files in it, and deletes the tree when
 * the object is destroyed, unless it was kept. The constructor sets the path that the other
 * methods put before a name. If creation fails the path stays empty, and the destructor then
 * removes nothing.
 */
#include "temp_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

void removeTree(const std::string& path) {
    struct stat info {};
    // lstat describes a link itself, so a link to a folder is unlinked below and its target is not
    // entered.
    if (lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        unlink(path.c_str());
        return;
    }
    chmod(path.c_str(), 0755); // a read-only folder
    if (DIR* folder = opendir(path.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                removeTree(path + "/" + name);
            }
        }
        closedir(folder);
    }
    // rmdir takes only an empty folder, so the entries go first.
    rmdir(path.c_str());
}

TempFolder::TempFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset: prefix "unit" then gives "/tmp/unit.XXXXXX".
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + ".XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempFolder::~TempFolder() {
    if (!path_.empty() && !kept_) {
        removeTree(path_);
    }
}

std::string TempFolder::file(const std::string& name, const std::string& bytes) const {
    std::string where = path_ + "/" + name;
    writeWholeFile(where, bytes);
    return where;
}

std::string TempFolder::read(const std::string& name) const {
    return readWholeFile(path_ + "/" + name);
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> found;
    if (DIR* folder = opendir(path_.c_str())) {
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                found.push_back(name);
            }
        }
        closedir(folder);
    }
    // readdir gives no fixed order.
    std::sort(found.begin(), found.end());
    return found;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << input.rdbuf();
    return bytes.str();
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream output(path, std::ios::binary);
    output << bytes;
    // Closing flushes the buffered bytes, so a late write error still shows in fail().
    output.close();
    return !output.fail();
}
