// Feeds arbitrary command lines to the option loop of either program, and reads the
// list file when one is named; a path without a slash then stands for one of a few
// list files of the fuzzer's own folder. The first byte picks the program, the rest
// are the arguments, separated by NUL bytes.
#include "fuzz_entry.h"

#include "build_arguments.h"
#include "command_line.h"
#include "split_arguments.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const char* const listNames[] = {"a", "b", "c"};

// A folder with a usable list, one of a single name, one without start or end line,
// and a folder, made once; the fuzzer works in it.
void enterListFolder() {
    static const bool entered = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr ? folder : "/tmp") + "/cmd.XXXXXX";
        require(mkdtemp(pattern.data()) != nullptr);
        require(chdir(pattern.c_str()) == 0);
        std::ofstream("ok") << "@split\na\nb\nc\n@fine\n";
        std::ofstream("one") << "@SPLIT\r\na\r\n@fine\r\n";
        std::ofstream("nostart") << "a\nb\n";
        std::ofstream("noend") << "@split\na\nb\n\x1a@fine\n";
        require(mkdir("dir", 0755) == 0);
        return true;
    }();
    require(entered);
}

bool isArgument(const std::vector<std::string>& arguments, const std::string& name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

bool isListName(const std::string& name) {
    return std::any_of(std::begin(listNames), std::end(listNames),
                       [&](const char* listed) { return name == listed; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterListFolder();
    if (size == 0) {
        return 0;
    }
    const bool build = (data[0] & 1) != 0;
    std::vector<std::string> arguments{"program"};
    std::string current;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(current);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    RunSettings settings;
    PieceList pieces;
    SplitArguments splitArguments;
    BuildArguments buildArguments;
    const int argc = static_cast<int>(arguments.size());
    const ParseOutcome outcome =
        build ? parseBuildCommandLine(argc, argv.data(), settings, pieces, buildArguments)
              : parseSplitCommandLine(argc, argv.data(), settings, pieces, splitArguments);
    if (outcome == ParseOutcome::Done && settings.listFileGiven &&
        std::strchr(settings.listPath, '/') == nullptr) {
        const ExitCode code = reportListOutcome(settings, pieces);
        const ExitCode allowed[] = {ExitCode::Ok,          ExitCode::BadCommandLine,
                                    ExitCode::ReadError,   ExitCode::NotFound,
                                    ExitCode::OutOfMemory, ExitCode::NoStartMarker,
                                    ExitCode::NoEndMarker};
        require(std::find(std::begin(allowed), std::end(allowed), code) != std::end(allowed));
    }
    // Every name comes from the command line or from a list file, none is invented.
    for (std::int64_t n = 1; n <= pieceCount(pieces); ++n) {
        const std::string name = pieceNameAt(pieces, n);
        require(isArgument(arguments, name) || (settings.listFileGiven && isListName(name)));
    }
    require(splitArguments.sourceName == nullptr ||
            isArgument(arguments, splitArguments.sourceName));
    require(buildArguments.destinationName == nullptr ||
            isArgument(arguments, buildArguments.destinationName));
    releasePieceList(pieces);
    return 0;
}
