#include "file_system.h"

#include <gtest/gtest.h>

namespace {

// Each name's directory part by the two rules: POSIX cuts at the last '/', a backslash
// being a character of the name; Windows at the last backslash, else at the first colon.
TEST(DirectoryPart, EachPlatformCutsAtItsOwnSeparator) {
    struct Row {
        const char* name;
        const char* posix;
        const char* windows;
    };
    const Row rows[] = {
        {"a:\\elenco.01", "", "a:\\"},
        {R"(c:\doc\pezzi\elenco.01)", "", R"(c:\doc\pezzi\)"},
        {"a:elenco.01", "", "a:"},
        {"a:b:elenco.01", "", "a:"},
        {"elenco.01", "", ""},
        {"pezzi/elenco.01", "pezzi/", ""},
        {"/media/stick/f.01", "/media/stick/", ""},
        {"/f.01", "/", ""},
        {"a/b\\c/d\\e.01", "a/b\\c/", "a/b\\c/d\\"},
        {"stick/", "stick/", ""},
        {"\\", "", "\\"},
        {"x:\\a:b", "", "x:\\"},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(posixDirectoryPart(row.name), row.posix) << row.name;
        EXPECT_EQ(windowsDirectoryPart(row.name), row.windows) << row.name;
        // The unit tests run on POSIX.
        EXPECT_EQ(directoryPart(row.name), row.posix) << row.name;
    }
}

} // namespace
