/*
 * Checks how the words of a build command line turn into arguments, settings and a piece list.
 * Each test goes through parse, which hands parseBuildCommandLine to parseLine and gives back one
 * record holding all three.
 */
#include "build_arguments.h"

#include "command_line_args.h"
#include "piece_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::unique_ptr<ParsedLine<BuildArguments>> parse(const std::vector<std::string>& words) {
    return parseLine(parseBuildCommandLine, words);
}

TEST(BuildArguments, TheDestinationFollowsTheListFile) {
    auto listed = parse({"@l", "dest", "other"});
    EXPECT_TRUE(listed->settings.listFileGiven);
    EXPECT_STREQ(listed->arguments.destinationName, "dest");
    EXPECT_TRUE(pieceNames(listed->pieces).empty()); // "other" is passed over

    auto plain = parse({"a", "b", "c"});
    EXPECT_EQ(plain->arguments.destinationName, nullptr); // the run takes the last name
    EXPECT_EQ(pieceNames(plain->pieces), (std::vector<std::string>{"a", "b", "c"}));

    // Once a plain name has come, "@l" no longer sets the flag, and neither "@" word ends up among
    // the pieces.
    auto late = parse({"a", "@l", "@m"});
    EXPECT_FALSE(late->settings.listFileGiven);
    EXPECT_EQ(pieceNames(late->pieces), (std::vector<std::string>{"a"}));
}

TEST(BuildArguments, StopsAtHelp) {
    // "/?" ends the parsing at once: "b" is not listed and the later "/time" has no effect.
    auto help = parse({"a", "/?", "b", "/time"});
    EXPECT_EQ(help->outcome, ParseOutcome::HelpAsked);
    EXPECT_EQ(pieceNames(help->pieces), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(help->settings.timeFlag);

    auto done = parse({"/TIME", "a", "b"});
    EXPECT_EQ(done->outcome, ParseOutcome::Done);
    EXPECT_TRUE(done->settings.timeFlag);
}

} // namespace
