/*
 * Checks how the words after the program's name are shared out between the source, the pieces, the
 * list file and the switches. Each test parses its words into a fresh record and looks at the
 * fields the loop filled in. That record also owns the words, so it has to stay alive while the
 * names are compared.
 */
#include "split_arguments.h"

#include "command_line_args.h"
#include "piece_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::unique_ptr<ParsedLine<SplitArguments>> parse(const std::vector<std::string>& words) {
    return parseLine(parseSplitCommandLine, words);
}

TEST(SplitArguments, TheFirstNameIsTheSource) {
    auto line = parse({"/q", "src", "a", "b"});
    EXPECT_EQ(line->outcome, ParseOutcome::Done);
    ASSERT_NE(line->arguments.sourceName, nullptr);
    EXPECT_STREQ(line->arguments.sourceName, "src");
    EXPECT_EQ(pieceNames(line->pieces), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(line->settings.overwriteMode, OverwriteMode::OverwriteAll);
}

TEST(SplitArguments, TheSourceComesBeforeOrAfterTheListFile) {
    auto after = parse({"@pezzi.lst", "src", "extra"});
    EXPECT_TRUE(after->settings.listFileGiven);
    EXPECT_STREQ(after->settings.listPath, "pezzi.lst");
    EXPECT_STREQ(after->arguments.sourceName, "src");
    EXPECT_TRUE(pieceNames(after->pieces).empty()); // "extra" is passed over

    // Once a piece is named, "@pezzi.lst" is neither taken as the list file nor added to the
    // pieces.
    auto pieceFirst = parse({"src", "p1", "@pezzi.lst"});
    EXPECT_FALSE(pieceFirst->settings.listFileGiven);
    EXPECT_EQ(pieceNames(pieceFirst->pieces), (std::vector<std::string>{"p1"}));

    // The source is no piece: an "@" after it alone is the list file.
    auto bare = parse({"src", "@"});
    EXPECT_TRUE(bare->settings.listFileGiven);
    EXPECT_STREQ(bare->settings.listPath, "");
}

TEST(SplitArguments, StopsAtHelp) {
    // Both words after "/?" must stay unread: "b" would show up as a piece and "/time" would set
    // timeFlag.
    auto help = parse({"src", "a", "/?", "b", "/time"});
    EXPECT_EQ(help->outcome, ParseOutcome::HelpAsked);
    EXPECT_EQ(pieceNames(help->pieces), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(help->settings.timeFlag);
}

TEST(SplitArguments, ManyNamesAreKeptInOrder) {
    std::vector<std::string> words = {"src"};
    for (int i = 0; i < 50000; ++i) {
        words.push_back("p" + std::to_string(i));
    }
    auto line = parse(words);
    const PieceList& pieces = line->pieces;
    ASSERT_EQ(pieceCount(pieces), 50000);
    EXPECT_STREQ(pieceNameAt(pieces, 1), "p0");
    // Positions count from 1 but these names from 0, so position n holds "p" followed by n - 1.
    EXPECT_STREQ(pieceNameAt(pieces, 31416), "p31415");
    EXPECT_STREQ(pieceNameAt(pieces, 50000), "p49999");
}

} // namespace
