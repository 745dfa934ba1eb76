/*
 * Checks how option words change the settings, and how the result of reading a list file becomes
 * an exit code and a text. The option tests go through takeAll, which feeds words one by one to
 * takeOption and keeps the outcomes beside the settings they built up. The list test writes small
 * files and calls reportListOutcome and listFailureText on them directly.
 */
#include "command_line.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Takes each word as an option, in order, as a program's loop does; `piecesNamed` is
// what the loop would tell. The settings point into the words, kept with them.
struct Options {
    // Must not change once options are taken: settings.listPath may point into one of these
    // strings.
    std::vector<std::string> words;
    RunSettings settings;
    // One outcome for each word, in the same order.
    std::vector<OptionOutcome> outcomes;
};

// The words are copied first and the options read from the copy, so the pointers outlive the
// caller's list. piecesNamed is the same for every word: a name among them does not switch it on,
// as it would in a program's loop.
std::unique_ptr<Options> takeAll(const std::vector<std::string>& words, bool piecesNamed = false) {
    auto options = std::make_unique<Options>();
    options->words = words;
    for (const std::string& word : options->words) {
        options->outcomes.push_back(takeOption(word.c_str(), options->settings, piecesNamed));
    }
    return options;
}

constexpr OptionOutcome taken = OptionOutcome::Taken;
constexpr OptionOutcome name = OptionOutcome::NotAnOption;

TEST(BufferNumber, ReadsASignedDecimalPrefix) {
    struct Row {
        const char* text;
        std::int32_t value;
    };
    // Reading stops at the first character that does not fit, and no digits at all give 0. Values
    // beyond 32 bits stop at the nearest limit: 2147483648 gives 2147483647. The lowest value is
    // written as a subtraction because 2147483648 does not fit an int.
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

TEST(Options, BufferIsHalfTheValueDroppingTheRemainder) {
    struct Row {
        const char* argument;
        std::int32_t half;
    };
    // Halving rounds toward zero, so -3 gives -1 rather than -2, and 1025 gives 512. A value
    // without digits still counts as a buffer given, with half 0.
    const Row rows[] = {{"buf=2048", 1024}, {"BUF=1025", 512},   {"buf=1023", 511},
                        {"buf=-3", -1},     {"buf=", 0},         {"buf=abc", 0},
                        {"buf=-1", 0},      {"buf=56001", 28000}};
    for (const Row& row : rows) {
        auto options = takeAll({row.argument});
        EXPECT_EQ(options->outcomes, std::vector<OptionOutcome>{taken}) << row.argument;
        EXPECT_TRUE(options->settings.bufferGiven) << row.argument;
        EXPECT_EQ(options->settings.halfBuffer, row.half) << row.argument;
    }
}

// A repeated option is still reported as taken, so it is not mistaken for a file name, but its
// value is dropped: the half stays 1024 from BUF=2048, not 2048 from buf=4096.
TEST(Options, IgnoreCaseAndTheFirstOfARepeatedOneStays) {
    auto options = takeAll({"/Q", "/TIME", "BUF=2048", "buf=4096", "src", "/q", "/Time"});
    const RunSettings& settings = options->settings;
    EXPECT_EQ(options->outcomes,
              (std::vector<OptionOutcome>{taken, taken, taken, taken, name, taken, taken}));
    EXPECT_EQ(settings.overwriteMode, OverwriteMode::OverwriteAll);
    EXPECT_FALSE(settings.quiet);
    EXPECT_TRUE(settings.timeFlag);
    EXPECT_EQ(settings.halfBuffer, 1024);

    // /quiet also sets overwriting, while /q above leaves quiet unset.
    auto quiet = takeAll({"/quiet", "/QUIET"});
    EXPECT_EQ(quiet->outcomes, (std::vector<OptionOutcome>{taken, taken}));
    EXPECT_TRUE(quiet->settings.quiet);
    EXPECT_EQ(quiet->settings.overwriteMode, OverwriteMode::OverwriteAll);
    EXPECT_EQ(quiet->settings.halfBuffer, defaultHalfBuffer);
    EXPECT_FALSE(quiet->settings.bufferGiven);
}

// With pieces already named, an @ word is still taken as an option but no longer sets the list
// file.
TEST(Options, LooksLikeAnOptionButIsAName) {
    auto options = takeAll({"/x", "-q", "", "/qq", "/??", "@l"}, true);
    EXPECT_EQ(options->outcomes, (std::vector<OptionOutcome>{name, name, name, name, name, taken}));
    EXPECT_FALSE(options->settings.listFileGiven); // a piece came before the "@"
}

// A lone @ is enough to set the list file, and @other after it is taken without replacing it.
TEST(Options, TheListFileIsTheFirstAtBeforeAnyPiece) {
    auto options = takeAll({"@", "@other"});
    EXPECT_EQ(options->outcomes, (std::vector<OptionOutcome>{taken, taken}));
    EXPECT_TRUE(options->settings.listFileGiven);
    EXPECT_STREQ(options->settings.listPath, "");
}

TEST(Options, HelpIsAskedAndChangesNothing) {
    for (const char* word : {"/?", "--help", "-h"}) {
        auto options = takeAll({word});
        // The string_view makes this a comparison of text; two char pointers would be compared by
        // address.
        const OptionOutcome asked = std::string_view(word) == "/?" ? OptionOutcome::HelpAsked
                                                                   : OptionOutcome::PlainHelpAsked;
        EXPECT_EQ(options->outcomes, std::vector<OptionOutcome>{asked}) << word;
        EXPECT_FALSE(options->settings.timeFlag);
        EXPECT_EQ(options->settings.overwriteMode, OverwriteMode::Ask);
    }
    // Other spellings are names, as they always were.
    for (const char* word : {"-help", "--h", "-H", "--HELP", "--help=x"}) {
        auto options = takeAll({word});
        EXPECT_EQ(options->outcomes, std::vector<OptionOutcome>{OptionOutcome::NotAnOption})
            << word;
    }
}

TEST(ListOutcome, EachCauseHasItsTextAndCode) {
    // Each text is different, so a code mapped to the wrong one shows up.
    const ListTexts texts{"read", "missing", "memory", "no start", "no end", "too few"};
    TempFolder folder;
    struct Row {
        std::string path;
        const char* message;
        ExitCode code;
    };
    // A null message marks the row that succeeds. The list named one has both markers but a single
    // piece, which is too few. /proc/self/mem can be opened, but reading it from address 0 fails,
    // which gives a read error without a damaged disk.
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
        // The setting borrows the row's string, which lives until the loop is over.
        settings.listPath = row.path.c_str();
        PieceList pieces;
        const ExitCode code = reportListOutcome(settings, pieces);
        EXPECT_EQ(code, row.code) << row.path;
        if (row.message != nullptr) {
            EXPECT_STREQ(listFailureText(texts, code), row.message) << row.path;
        }
        // The checks above are EXPECT, not ASSERT, so a failing row still gets here and releases
        // its pieces.
        releasePieceList(pieces);
    }
}

} // namespace
