// Feeds arbitrary bytes to the parity piece's reader as the content of RICORDA.PAR, and
// checks what it may hand on: a header is taken only whole and consistent with the file.
#include "fuzz_entry.h"

#include "parity_file.h"
#include "sha256.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// One file, made once and rewritten for every input.
const std::string& parityPath() {
    static const std::string path = [] {
        require(openSha256Library());
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr ? folder : "/tmp") + "/par.XXXXXX";
        int fd = mkstemp(pattern.data());
        require(fd >= 0);
        close(fd);
        return pattern;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(parityPath().c_str(), "wb");
    require(file != nullptr);
    require(size == 0 || std::fwrite(data, 1, size, file) == size);
    require(std::fclose(file) == 0);
    ParitySet set;
    std::vector<unsigned char> buffer(512);
    const ParityRead read = readParityFile(parityPath().c_str(), set, buffer);
    require(read == ParityRead::Ok || read == ParityRead::Damaged ||
            read == ParityRead::OutOfMemory);
    if (read == ParityRead::Ok) {
        require(set.pieces >= 2);
        require(pieceCount(set.lines.names) == set.pieces + 1);
        require(set.headerLength + set.parityLength + parityTrailerSize == size);
        const ParityBytes bytes = checkParityBytes(parityPath().c_str(), set, buffer);
        require(bytes == ParityBytes::Intact || bytes == ParityBytes::Damaged);
    }
    return 0;
}
