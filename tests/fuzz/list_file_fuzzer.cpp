// Feeds arbitrary bytes to the list-file reader as the content of a list file, and
// checks what it may hand on as piece names.
#include "fuzz_entry.h"

#include "list_file.h"
#include "piece_list.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// One file, made once and rewritten for every input.
const std::string& listPath() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr ? folder : "/tmp") + "/list.XXXXXX";
        int fd = mkstemp(pattern.data());
        require(fd >= 0);
        close(fd);
        return pattern;
    }();
    return path;
}

void writeList(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(listPath().c_str(), "wb");
    require(file != nullptr);
    require(size == 0 || std::fwrite(data, 1, size, file) == size);
    require(std::fclose(file) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeList(data, size);
    PieceList list;
    ListReadStatus status = readListFile(listPath().c_str(), list);
    require(status == ListReadStatus::Ok || status == ListReadStatus::NoStartMarker ||
            status == ListReadStatus::NoEndMarker);
    std::size_t nameBytes = 0;
    for (std::int64_t n = 1; n <= pieceCount(list); ++n) {
        const std::string name = pieceNameAt(list, n);
        // A name is one line, however long, before any NUL, and never reaches past Ctrl-Z.
        require(name.find('\n') == std::string::npos);
        require(name.find('\0') == std::string::npos);
        require(name.find('\x1a') == std::string::npos);
        nameBytes += name.size();
    }
    require(nameBytes <= size);
    require(pieceCount(list) == 0 || status != ListReadStatus::NoStartMarker);
    releasePieceList(list);
    return 0;
}
