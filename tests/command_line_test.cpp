#include "command_line.h"

#include "command_line_args.h"
#include "piece_names.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A positional rule that keeps every argument as a piece, and can be made to fail.
const char* refusedName = nullptr;
bool keepAsPiece(const char* argument, RunState& state) {
    return (refusedName == nullptr || std::string(argument) != refusedName) &&
           appendPieceName(state.pieces, argument);
}

std::unique_ptr<ParsedLine> parse(std::vector<std::string> words) {
    return parseLine(keepAsPiece, std::move(words));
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
        auto line = parse({row.argument});
        EXPECT_TRUE(line->state.settings.bufferGiven) << row.argument;
        EXPECT_EQ(line->state.settings.halfBuffer, row.half) << row.argument;
    }
}

TEST(OptionLoop, OptionsIgnoreCaseAndTheFirstOfARepeatedOneStays) {
    auto line = parse({"/Q", "/TIME", "BUF=2048", "buf=4096", "src", "a"});
    const RunSettings& settings = line->state.settings;
    EXPECT_EQ(line->outcome, ParseOutcome::Done);
    EXPECT_EQ(settings.overwriteMode, OverwriteMode::OverwriteAll);
    EXPECT_FALSE(settings.quiet);
    EXPECT_TRUE(settings.timeFlag);
    EXPECT_EQ(settings.halfBuffer, 1024);
    EXPECT_EQ(pieceNames(line->state.pieces), (std::vector<std::string>{"src", "a"}));

    auto quiet = parse({"/quiet"});
    EXPECT_TRUE(quiet->state.settings.quiet);
    EXPECT_EQ(quiet->state.settings.overwriteMode, OverwriteMode::OverwriteAll);
    EXPECT_EQ(quiet->state.settings.halfBuffer, defaultHalfBuffer);
    EXPECT_FALSE(quiet->state.settings.bufferGiven);
}

TEST(OptionLoop, LooksLikeAnOptionButIsAName) {
    auto line = parse({"/x", "-q", "", "/qq", "@"});
    EXPECT_EQ(pieceNames(line->state.pieces), (std::vector<std::string>{"/x", "-q", "", "/qq"}));
    EXPECT_FALSE(line->state.settings.listFileGiven); // a piece came before the "@"
}

TEST(OptionLoop, StopsAtHelpAndAtANameNotStored) {
    auto help = parse({"a", "/?", "b", "/time"});
    EXPECT_EQ(help->outcome, ParseOutcome::HelpAsked);
    EXPECT_EQ(pieceNames(help->state.pieces), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(help->state.settings.timeFlag);

    refusedName = "b";
    auto full = parse({"a", "b", "c"});
    refusedName = nullptr;
    EXPECT_EQ(full->outcome, ParseOutcome::NameNotStored);
    EXPECT_EQ(pieceNames(full->state.pieces), (std::vector<std::string>{"a"}));
}

TEST(ListOutcome, EachCauseHasItsTextAndCode) {
    const ListTexts texts{"read", "missing", "memory", "no start", "no end", "too few"};
    TempFolder folder;
    struct Row {
        std::string path;
        const char* message;
        ExitCode code;
    };
    const Row rows[] = {
        {folder.file("ok", "@split\na\nb\n@fine\n"), nullptr, ExitCode::Ok},
        {folder.file("one", "@split\na\n@fine\n"), "too few", ExitCode::BadCommandLine},
        {folder.file("nostart", "a\n"), "no start", ExitCode::NoStartMarker},
        {folder.file("noend", "@split\na\nb\n"), "no end", ExitCode::NoEndMarker},
        {folder.path() + "/missing", "missing", ExitCode::NotFound},
        {"/proc/self/mem", "read", ExitCode::ReadError},
    };
    for (const Row& row : rows) {
        RunSettings settings;
        settings.quiet = true;
        settings.listFileGiven = true;
        settings.listPath = row.path.c_str();
        PieceList pieces;
        ListFailure failure = reportListOutcome(settings, pieces, texts);
        EXPECT_EQ(failure.code, row.code) << row.path;
        if (row.message == nullptr) {
            EXPECT_EQ(failure.message, nullptr) << row.path;
        } else {
            EXPECT_STREQ(failure.message, row.message) << row.path;
        }
        releasePieceList(pieces);
    }
}

} // namespace
