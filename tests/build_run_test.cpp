#include "build_run.h"

#include "command_line_args.h"
#include "piece_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::unique_ptr<ParsedLine> parse(std::vector<std::string> words) {
    return parseLine(takeBuildArgument, std::move(words));
}

TEST(BuildArguments, TheDestinationFollowsTheListFile) {
    auto listed = parse({"@l", "dest", "other"});
    EXPECT_TRUE(listed->state.settings.listFileGiven);
    EXPECT_STREQ(listed->state.destinationName, "dest");
    EXPECT_EQ(listed->state.sourceName, nullptr);
    EXPECT_TRUE(pieceNames(listed->state.pieces).empty()); // "other" is passed over

    auto plain = parse({"a", "b", "c"});
    EXPECT_EQ(plain->state.destinationName, nullptr); // the run takes the last name
    EXPECT_EQ(pieceNames(plain->state.pieces), (std::vector<std::string>{"a", "b", "c"}));

    auto late = parse({"a", "@l", "@m"});
    EXPECT_FALSE(late->state.settings.listFileGiven);
    EXPECT_EQ(pieceNames(late->state.pieces), (std::vector<std::string>{"a"}));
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
        const Join join = applyDestinationRule(line->state);
        EXPECT_EQ(join.pieces, row.pieces) << testing::PrintToString(row.words);
        if (row.destination == nullptr) {
            EXPECT_EQ(join.destination, nullptr) << testing::PrintToString(row.words);
        } else {
            EXPECT_STREQ(join.destination, row.destination) << testing::PrintToString(row.words);
        }
    }
}

TEST(DestinationRule, WithAListEveryNameIsAPiece) {
    auto line = parse({"@l", "dest"});
    ASSERT_TRUE(appendPieceName(line->state.pieces, "p1"));
    ASSERT_TRUE(appendPieceName(line->state.pieces, "p2"));
    const Join join = applyDestinationRule(line->state);
    EXPECT_STREQ(join.destination, "dest");
    EXPECT_EQ(join.pieces, 2);
}

} // namespace
