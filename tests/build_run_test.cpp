/*
 * Checks which name becomes the destination of a join and how many pieces are left. A line is
 * parsed first, and applyDestinationRule then works on its arguments, settings and piece list.
 * Without a list file the last name is taken off the count; with one, the name after the list is
 * the destination and the count stays whole.
 */
#include "build_run.h"

#include "command_line_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::unique_ptr<ParsedLine<BuildArguments>> parse(const std::vector<std::string>& words) {
    return parseLine(parseBuildCommandLine, words);
}

Join destinationRule(const ParsedLine<BuildArguments>& line) {
    return applyDestinationRule(line.arguments, line.settings, line.pieces);
}

TEST(DestinationRule, LastNameOrTheNameAfterTheList) {
    struct Row {
        std::vector<std::string> words;
        const char* destination; // nullptr: none
        std::int64_t pieces;
    };
    const Row rows[] = {
        {{"a", "b", "dest"}, "dest", 2},
        {{"a", "dest"}, "dest", 1},
        {{"dest"}, "dest", 0},
        {{}, nullptr, 0},
        {{"@l", "dest"}, "dest", 0}, // the list is read later, into the piece list
        {{"@l"}, nullptr, 0},
    };
    for (const Row& row : rows) {
        auto line = parse(row.words);
        const Join join = destinationRule(*line);
        EXPECT_EQ(join.pieces, row.pieces) << testing::PrintToString(row.words);
        if (row.destination == nullptr) {
            // A missing destination is checked as a pointer, the others by their characters.
            EXPECT_EQ(join.destination, nullptr) << testing::PrintToString(row.words);
        } else {
            EXPECT_STREQ(join.destination, row.destination) << testing::PrintToString(row.words);
        }
    }
}

TEST(DestinationRule, WithAListEveryNameIsAPiece) {
    auto line = parse({"@l", "dest"});
    // The two names stand for what the list file would supply.
    ASSERT_TRUE(appendPieceName(line->pieces, "p1"));
    ASSERT_TRUE(appendPieceName(line->pieces, "p2"));
    const Join join = destinationRule(*line);
    EXPECT_STREQ(join.destination, "dest");
    EXPECT_EQ(join.pieces, 2);
}

} // namespace
