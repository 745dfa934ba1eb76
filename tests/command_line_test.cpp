#include "command_line.h"

#include "frame.h"
#include "piece_list.h"
#include "piece_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void neverCalled() {
    FAIL() << "help shown";
}

// Runs the option loop over `words`, as if typed after the program's name.
void parse(Program program, std::vector<std::string> words) {
    resetCommandLine();
    static std::vector<std::string> kept; // the arguments live as long as the process
    kept = std::move(words);
    kept.insert(kept.begin(), "prog");
    static std::vector<char*> argv;
    argv.clear();
    for (std::string& word : kept) {
        argv.push_back(word.data());
    }
    parseCommandLine(static_cast<int>(argv.size()), argv.data(), program, neverCalled);
}

std::vector<std::string> names() {
    return pieceNames();
}

TEST(BufferNumber, ReadsASignedDecimalPrefix) {
    struct Row {
        const char* text;
        std::int32_t value;
    };
    const Row rows[] = {
        {"2048", 2048},
        {"2048k", 2048},
        {"  +17", 17},
        {"\t-3", -3},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"99999999999", 2147483647},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parseBufferNumber(row.text), row.value) << row.text;
    }
}

TEST(OptionLoop, BufferIsHalfTheValueDroppingTheRemainder) {
    struct Row {
        const char* argument;
        std::int32_t half;
    };
    const Row rows[] = {{"buf=2048", 1024}, {"BUF=1025", 512},   {"buf=1023", 511},
                        {"buf=-3", -1},     {"buf=", 0},         {"buf=abc", 0},
                        {"buf=-1", 0},      {"buf=56001", 28000}};
    for (const Row& row : rows) {
        parse(Program::Split, {row.argument});
        EXPECT_TRUE(settings.bufferGiven) << row.argument;
        EXPECT_EQ(settings.halfBuffer, row.half) << row.argument;
    }
}

TEST(OptionLoop, OptionsIgnoreCaseAndTheFirstOfARepeatedOneStays) {
    parse(Program::Split, {"/Q", "/TIME", "BUF=2048", "buf=4096", "src", "a", "b"});
    EXPECT_EQ(settings.overwriteMode, OverwriteMode::OverwriteAll);
    EXPECT_FALSE(settings.quiet);
    EXPECT_TRUE(settings.timeFlag);
    EXPECT_EQ(settings.halfBuffer, 1024);
    ASSERT_NE(sourceName, nullptr);
    EXPECT_STREQ(sourceName, "src");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));

    parse(Program::Split, {"/quiet"});
    EXPECT_TRUE(settings.quiet);
    EXPECT_EQ(settings.overwriteMode, OverwriteMode::OverwriteAll);
    EXPECT_EQ(settings.halfBuffer, defaultHalfBuffer);
    EXPECT_FALSE(settings.bufferGiven);
}

TEST(OptionLoop, LooksLikeAnOptionButIsAName) {
    parse(Program::Split, {"/x", "-q", "", "/qq"});
    EXPECT_STREQ(sourceName, "/x");
    EXPECT_EQ(names(), (std::vector<std::string>{"-q", "", "/qq"}));
}

TEST(OptionLoop, SplitTakesTheSourceBeforeOrAfterTheListFile) {
    parse(Program::Split, {"@pezzi.lst", "src", "extra"});
    EXPECT_TRUE(settings.listFileGiven);
    EXPECT_STREQ(settings.listPath, "pezzi.lst");
    EXPECT_STREQ(sourceName, "src");
    EXPECT_TRUE(names().empty()); // "extra" is passed over

    parse(Program::Split, {"src", "p1", "@pezzi.lst"});
    EXPECT_FALSE(settings.listFileGiven); // a piece came first
    EXPECT_EQ(names(), (std::vector<std::string>{"p1"}));

    parse(Program::Split, {"src", "@"});
    EXPECT_TRUE(settings.listFileGiven);
    EXPECT_STREQ(settings.listPath, "");
}

TEST(OptionLoop, BuildTakesTheDestinationAfterTheListFile) {
    parse(Program::Build, {"@l", "dest", "other"});
    EXPECT_TRUE(settings.listFileGiven);
    EXPECT_STREQ(destinationName, "dest");
    EXPECT_EQ(sourceName, nullptr);
    EXPECT_TRUE(names().empty());

    parse(Program::Build, {"a", "b", "c"});
    EXPECT_EQ(destinationName, nullptr); // the run takes the last name
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));

    parse(Program::Build, {"a", "@l", "@m"});
    EXPECT_FALSE(settings.listFileGiven);
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
}

TEST(OptionLoop, ManyNamesAreKeptInOrder) {
    std::vector<std::string> words = {"src"};
    for (int i = 0; i < 50000; ++i) {
        words.push_back("p" + std::to_string(i));
    }
    parse(Program::Split, words);
    ASSERT_EQ(pieceCount(), 50000);
    EXPECT_STREQ(pieceNameAt(1), "p0");
    EXPECT_STREQ(pieceNameAt(31416), "p31415");
    EXPECT_STREQ(pieceNameAt(50000), "p49999");
}

} // namespace
