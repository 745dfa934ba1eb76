/*
 * Checks that the prefix runs through the last backslash or, without one, through the first colon;
 * a forward slash ends no prefix, and a name with neither mark gives an empty one.
 */
#include "split_run.h"

#include <gtest/gtest.h>

namespace {

TEST(DirectoryPrefix, LastBackslashElseFirstColon) {
    struct Row {
        const char* name;
        const char* prefix;
    };
    const Row rows[] = {
        {"a:\\elenco.01", "a:\\"},
        {R"(c:\doc\pezzi\elenco.01)", R"(c:\doc\pezzi\)"},
        {"a:elenco.01", "a:"},
        {"a:b:elenco.01", "a:"},
        {"elenco.01", ""},
        {"pezzi/elenco.01", ""},
        {"\\", "\\"},
        {"x:\\a:b", "x:\\"},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(directoryPrefix(row.name), row.prefix) << row.name;
    }
}

} // namespace
