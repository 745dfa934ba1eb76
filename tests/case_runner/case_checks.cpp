/*
 * Compares what the programs of a case printed and left on disk with what the case expects, and
 * reports each difference as a test failure. checkConsole matches one output as exact text or as a
 * pattern, and consoleDirective rewrites the actual output in the notation of the case files.
 * checkFiles goes through the expected files, then lists the whole work folder, so that a file
 * nobody mentioned fails the case too.
 */
#include "case_checks.h"

#include "case_words.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

namespace {

// The programs write each line end as CR LF; the cases write it as a line feed.
std::string withCrLf(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

// The text whose withCrLf is `bytes`; false when a line feed stands without its CR.
bool withoutCrLf(const std::string& bytes, std::string& text) {
    text.clear();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A line feed that follows its CR is reached through the step below and never seen here,
        // so one met here stands alone. In "a\r\nb" the CR is skipped and the line feed kept; a CR
        // without a line feed stays in the text.
        if (bytes[i] == '\n') {
            return false;
        }
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
        }
        text += bytes[i];
    }
    return true;
}

// Every path below `root`, relative to it, without following links.
void listTree(const std::string& root, const std::string& relative, std::set<std::string>& paths) {
    DIR* folder = opendir((root + "/" + relative).c_str());
    if (folder == nullptr) {
        return;
    }
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        std::string path = relative.empty() ? name : relative + "/" + name;
        paths.insert(path);
        struct stat info {};
        // lstat looks at the link itself, so a link to a folder is listed but not entered.
        // Following it could lead back to a parent and never end.
        if (lstat((root + "/" + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            listTree(root, path, paths);
        }
    }
    closedir(folder);
}

std::string expectedContent(const FileExpectation& expectation, const Case& testCase) {
    std::string content;
    for (const ContentPart& part : expectation.parts) {
        if (part.fixture.empty()) {
            content += part.literal;
            continue;
        }
        auto fixture = std::find_if(testCase.fixtures.begin(), testCase.fixtures.end(),
                                    [&](const Fixture& f) { return f.path == part.fixture; });
        if (fixture == testCase.fixtures.end()) {
            ADD_FAILURE() << "no fixture named " << part.fixture;
            // The content gathered so far is returned, since the failure is already recorded.
            return content;
        }
        auto offset = static_cast<std::size_t>(part.offset);
        // A negative length takes the rest. substr shortens a length that runs past the end, but
        // throws when the offset itself lies beyond it.
        content += part.length < 0
                       ? fixture->content.substr(offset)
                       : fixture->content.substr(offset, static_cast<std::size_t>(part.length));
    }
    return content;
}

// A path as a case writes it: bare when that is unambiguous, else quoted.
std::string casePath(const std::string& path) {
    // These characters stand for themselves in an unquoted word, whereas a blank would end it.
    const bool bare =
        !path.empty() && path[0] != '*' && std::all_of(path.begin(), path.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                   std::string("._/-").find(c) != std::string::npos;
        });
    return bare ? path : "\"" + escapeText(path) + "\"";
}

// Compares one expected file with what is on disk.
void checkFile(const FileExpectation& expectation, const Case& testCase, const std::string& path,
               const struct stat& info) {
    if (expectation.directory) {
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << expectation.path << " should be a folder";
        return;
    }
    std::string wanted = expectedContent(expectation, testCase);
    std::string actual = readWholeFile(path);
    // For long contents only the sizes are reported, since the message below prints both in full.
    if (wanted.size() > 4096 || actual.size() > 4096) {
        EXPECT_TRUE(wanted == actual) << expectation.path << " differs: " << actual.size()
                                      << " bytes, expected " << wanted.size();
        return;
    }
    EXPECT_EQ(wanted, actual) << expectation.path << " differs\n--- expected\n"
                              << visible(wanted) << "\n--- actual\n"
                              << visible(actual) << "\n--- as a case expects it:\nexpect "
                              << casePath(expectation.path) << " = \"" << escapeText(actual)
                              << "\"\n";
}

} // namespace

// Picks the form that reads back as the same text. "a\nb\n" becomes the directive with the lines
// "| a" and "| b"; "a\nb" has to be quoted, because a block ends each of its lines with a line
// feed.
std::string consoleDirective(const std::string& directive, const std::string& actual) {
    std::string text;
    if (!withoutCrLf(actual, text)) {
        return "# a line feed without CR, which no case text expects:\n# " + directive + " \"" +
               escapeText(actual) + "\"\n";
    }
    if (text.empty()) {
        return "# (empty: no " + directive + " directive)\n";
    }
    if (text.back() != '\n') {
        return directive + " \"" + escapeText(text) + "\"\n";
    }
    std::string block = directive + "\n";
    // The text is known to end in a line feed, so the search always finds one. For "a\nb\n" start
    // runs 0, 2, 4, and 4 is the size, which ends the loop.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        std::string line = escapeText(text.substr(start, end - start));
        block += line.empty() ? "|\n" : "| " + line + "\n";
        start = end + 1;
    }
    return block;
}

void checkConsole(const std::string& directive, const ConsoleExpectation& expected,
                  const std::string& actual) {
    // The CR goes into a pattern as well, so its line ends fit those of the programs. regex_match
    // requires the pattern to cover the whole output, not just a part of it.
    std::string wanted = withCrLf(expected.text);
    const bool matches =
        expected.regex ? std::regex_match(actual, std::regex(wanted)) : wanted == actual;
    EXPECT_TRUE(matches) << directive
                         << (expected.regex ? " does not match the pattern" : " differs")
                         << "\n--- expected\n"
                         << visible(wanted) << "\n--- actual\n"
                         << visible(actual) << "\n--- as a case expects it:\n"
                         << consoleDirective(directive, actual);
}

void checkFiles(const Case& testCase, const std::string& work) {
    std::set<std::string> accounted;
    // Enters the path with its parent folders, since listTree reports folders too: "a/b/c" enters
    // "a", "a/b" and "a/b/c".
    auto account = [&](const std::string& path) {
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            accounted.insert(path.substr(0, slash));
        }
        accounted.insert(path);
    };
    // A fixture may stay behind without being mentioned again. If it is gone, that fails only when
    // an expectation names it.
    for (const Fixture& fixture : testCase.fixtures) {
        account(fixture.path);
    }
    for (const FileExpectation& expectation : testCase.files) {
        std::string path = work + "/" + expectation.path;
        struct stat info {};
        // A link counts as existing even when its target does not.
        bool exists = lstat(path.c_str(), &info) == 0;
        if (expectation.missing) {
            EXPECT_FALSE(exists) << expectation.path << " should not exist";
            continue;
        }
        account(expectation.path);
        if (!exists) {
            ADD_FAILURE() << expectation.path << " is missing";
            continue;
        }
        checkFile(expectation, testCase, path, info);
    }
    std::set<std::string> present;
    listTree(work, "", present);
    // The reverse check: whatever lies in the folder must be a fixture, an expected path or a
    // parent of one.
    for (const std::string& path : present) {
        EXPECT_TRUE(accounted.contains(path)) << "unexpected file left: " << path;
    }
}
