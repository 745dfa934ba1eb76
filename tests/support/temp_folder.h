// A temporary folder for one test, removed with what it holds.
#pragma once

#include <string>
#include <vector>

// Removes a path and, for a folder, everything below it, read-only folders included;
// links are removed, never followed.
void removeTree(const std::string& path);

class TempFolder {
  public:
    // A new folder under $TMPDIR (else /tmp), named after `prefix`; path() is empty when
    // it could not be made.
    explicit TempFolder(const std::string& prefix = "unit");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes `bytes` into a file of the folder and returns its path.
    std::string file(const std::string& name, const std::string& bytes) const;

    // The content of a file of the folder; empty when it cannot be read.
    std::string read(const std::string& name) const;

    // The names in the folder, sorted.
    std::vector<std::string> names() const;

    // Leaves the folder on disk at the end, for a look at what a failing test left.
    void keep() { kept_ = true; }

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    bool kept_ = false;
};

// The whole content of a file; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

// Writes `bytes` as the whole content of a file; false when that failed.
bool writeWholeFile(const std::string& path, const std::string& bytes);
