#include "split_run.h"

#include "command_line_args.h"
#include "piece_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::unique_ptr<ParsedLine> parse(std::vector<std::string> words) {
    return parseLine(takeSplitArgument, std::move(words));
}

TEST(SplitArguments, TheFirstNameIsTheSource) {
    auto line = parse({"/q", "src", "a", "b"});
    ASSERT_NE(line->state.sourceName, nullptr);
    EXPECT_STREQ(line->state.sourceName, "src");
    EXPECT_EQ(pieceNames(line->state.pieces), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(line->state.destinationName, nullptr);
}

TEST(SplitArguments, TheSourceComesBeforeOrAfterTheListFile) {
    auto after = parse({"@pezzi.lst", "src", "extra"});
    EXPECT_TRUE(after->state.settings.listFileGiven);
    EXPECT_STREQ(after->state.settings.listPath, "pezzi.lst");
    EXPECT_STREQ(after->state.sourceName, "src");
    EXPECT_TRUE(pieceNames(after->state.pieces).empty()); // "extra" is passed over

    auto pieceFirst = parse({"src", "p1", "@pezzi.lst"});
    EXPECT_FALSE(pieceFirst->state.settings.listFileGiven);
    EXPECT_EQ(pieceNames(pieceFirst->state.pieces), (std::vector<std::string>{"p1"}));

    auto bare = parse({"src", "@"});
    EXPECT_TRUE(bare->state.settings.listFileGiven);
    EXPECT_STREQ(bare->state.settings.listPath, "");
}

TEST(SplitArguments, ManyNamesAreKeptInOrder) {
    std::vector<std::string> words = {"src"};
    for (int i = 0; i < 50000; ++i) {
        words.push_back("p" + std::to_string(i));
    }
    auto line = parse(words);
    const PieceList& pieces = line->state.pieces;
    ASSERT_EQ(pieceCount(pieces), 50000);
    EXPECT_STREQ(pieceNameAt(pieces, 1), "p0");
    EXPECT_STREQ(pieceNameAt(pieces, 31416), "p31415");
    EXPECT_STREQ(pieceNameAt(pieces, 50000), "p49999");
}

} // namespace
