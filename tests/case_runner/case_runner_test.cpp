// The case runner's own checks: what it shows for pasting reads back as what came, and
// the one form of repetition.
#include "case_checks.h"
#include "case_file.h"
#include "case_words.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(CaseRunner, OutputShownForPastingReadsBackAsItCame) {
    // One sample for each difficulty: an empty line inside the output, control characters with
    // quotes and a byte above ASCII, text without a line end, and a CR that is not followed by LF.
    const std::string outputs[] = {
        "creazione pezzo 'p1'\r\nO.K.\r\n\r\n",
        "\aerrore: \"x\" \\ gi\x85 (E5)\r\n",
        "no \"line\" end",
        "lone\rcr\r\n",
    };
    TempFolder folder;
    for (const std::string& actual : outputs) {
        // The run line is needed because stdout attaches to the last step; the case is only
        // parsed, and no program is started.
        const std::string cases =
            "case pasted\nrun split\n" + consoleDirective("stdout", actual) + "end\n";
        const std::string path = folder.file("pasted.cases", cases);
        const std::vector<Case> read = readCaseFile(path, "pasted");
        ASSERT_EQ(read.size(), 1U) << cases;
        ASSERT_EQ(read[0].steps.size(), 1U) << cases;
        checkConsole("stdout", read[0].steps[0].standardOutput, actual);
    }
}

TEST(CaseRunner, RepetitionIsOneWordEvenWithBlanksInside) {
    std::vector<bool> quoted;
    const std::vector<std::string> words = splitWords(R"(expect *3"a b""!" "c d" x)", &quoted);
    ASSERT_EQ(words.size(), 4U);
    // The count applies to the text right after it: "a b" three times, then "!" once.
    EXPECT_EQ(expandWord(words[1]), "a ba ba b!");
    EXPECT_EQ(quoted, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(expandWord("plain"), "plain");
    // A count must be followed by a quoted text. In a case file this exception turns into a
    // message with the line.
    EXPECT_THROW(expandWord("*2x"), std::invalid_argument);
}

} // namespace
