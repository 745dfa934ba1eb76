// A temporary folder for one test, removed with what it holds.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = "/tmp/unit.XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        if (!path_.empty()) {
            std::string command = "rm -rf '" + path_ + "'";
            [[maybe_unused]] int ignored = std::system(command.c_str());
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes `bytes` into a file of the folder and returns its path.
    std::string file(const std::string& name, const std::string& bytes) const {
        std::string where = path_ + "/" + name;
        std::ofstream(where, std::ios::binary) << bytes;
        return where;
    }

    std::string read(const std::string& name) const {
        std::ifstream input(path_ + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    }

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};
