#include "reminder_command.h"

#include "piece_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The words as cmd.exe hands them to a program: quotes group and go, blanks and tabs
// part, a doubled '%' is one; nothing else is special.
TEST(ReminderCommand, WordsAsCmdSplitsThem) {
    struct Row {
        const char* line;
        std::vector<std::string> words;
    };
    const Row rows[] = {
        {"BUILD p1 p2 src", {"BUILD", "p1", "p2", "src"}},
        {"BUILD  \tp1\t\tsrc  ", {"BUILD", "p1", "src"}},
        {R"(BUILD "a b.01" "100%%.02" src)", {"BUILD", "a b.01", "100%.02", "src"}},
        {R"(BUILD "x;y&z""" a"b c"d)", {"BUILD", "x;y&z", "ab cd"}},
        {"BUILD $(id) `id` it's", {"BUILD", "$(id)", "`id`", "it's"}},
        {R"(BUILD "" p)", {"BUILD", "", "p"}},
        {"BUILD a%b %%", {"BUILD", "a%b", "%"}},
        {"", {}},
    };
    for (const Row& row : rows) {
        PieceList words;
        ASSERT_TRUE(splitCommandWords(row.line, words));
        EXPECT_EQ(pieceNames(words), row.words) << row.line;
        releasePieceList(words);
    }
}

} // namespace
