/*
 * Turns the text files that describe test cases into Case records. readCaseFile loads all the
 * lines, and Parser::parseLine takes them in order: splitWords cuts a line into words and flags
 * the quoted ones, and the first word decides what the line adds. Between lines the parser keeps
 * the open case and the settings gathered for its next run. Lines on the exit code or the output
 * apply to the latest step, so they must follow it. Bad input ends in an exception that names the
 * path and the line.
 */
#include "case_file.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace {

// Gives -1 for a character that is no hex digit, which decodeEscapes checks before it calculates.
// Both letter cases count: 'b' and 'B' are 11.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Deterministic bytes for a "random" fixture, the same on every run.
std::string pseudoRandomBytes(const std::string& seedText, long long size) {
    std::uint64_t state = 1469598103934665603ULL;
    for (char c : seedText) {
        // The cast keeps the result the same whether char is signed or not. The product wraps at
        // 64 bits, which is well defined for an unsigned type.
        state = (state ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (auto& byte : bytes) {
        // Each byte depends on the state left by the one before, so a shorter fixture with the
        // same seed is a prefix of a longer one.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// A quoted word becomes literal bytes, a bare one names a fixture. "in[5:10]" gives offset 5 and
// length 10; "in[5:]" gives length -1, which means up to the end. Whether the fixture exists is
// not checked here.
ContentPart parsePart(const std::string& word, bool quoted) {
    ContentPart part;
    if (quoted) {
        part.literal = decodeEscapes(word);
        return part;
    }
    std::size_t open = word.find('[');
    if (open == std::string::npos) {
        part.fixture = word;
        return part;
    }
    // name[offset:length] or name[offset:]
    part.fixture = word.substr(0, open);
    std::size_t colon = word.find(':', open);
    std::size_t close = word.find(']', open);
    // Both searches start at the bracket, so "]" can come before ":", as in "a[3]:4". The length
    // computed below would then wrap around.
    if (colon == std::string::npos || close == std::string::npos || close < colon) {
        throw std::invalid_argument("bad slice " + word);
    }
    part.offset = std::stoll(word.substr(open + 1, colon - open - 1));
    std::string length = word.substr(colon + 1, close - colon - 1);
    part.length = length.empty() ? -1 : std::stoll(length);
    return part;
}

// An unquoted argument that begins with "*": segments *N"text" (text N times) and
// "text", joined, e.g. *2000"./""src". No blank may stand in it.
std::string expandArgument(const std::string& word) {
    if (word.empty() || word[0] != '*') {
        return word;
    }
    std::string result;
    std::size_t i = 0;
    // Each pass takes one segment and leaves i behind its closing quote: *3"ab""c" adds "ababab"
    // and then "c".
    while (i < word.size()) {
        long long repeat = 1;
        if (word[i] == '*') {
            std::size_t digits = word.find('"', i);
            if (digits == std::string::npos) {
                throw std::invalid_argument("*N needs a quoted text: " + word);
            }
            repeat = std::stoll(word.substr(i + 1, digits - i - 1));
            i = digits;
        }
        if (word[i] != '"') {
            throw std::invalid_argument("expected a quoted text in " + word);
        }
        std::string text;
        // An escaped character is copied together with its backslash, so an escaped quote does not
        // end the text. decodeEscapes removes the backslash afterwards.
        for (++i; i < word.size() && word[i] != '"'; ++i) {
            text += word[i];
            if (word[i] == '\\' && i + 1 < word.size()) {
                text += word[++i];
            }
        }
        // The test also steps over the closing quote, on to the next segment.
        if (i++ >= word.size()) {
            throw std::invalid_argument("unterminated quote in " + word);
        }
        std::string bytes = decodeEscapes(text);
        for (long long n = 0; n < repeat; ++n) {
            result += bytes;
        }
    }
    return result;
}

// The reading of one case file. All lines are loaded before parsing starts, because a console
// block reads on past its own directive. current points into cases and is null outside a case; it
// would dangle when cases grows, so beginCase sets it again after each addition.
struct Parser {
    std::string path;
    std::vector<std::string> lines;
    // Index of the line to read next. It is moved on before a line is parsed, so it equals the
    // number, counted from 1, of the line in hand, and fail prints it as it is.
    std::size_t next = 0;
    std::vector<Case> cases;
    Case* current = nullptr;
    RunStep pending; // stdin, strace, limits and the like gathered for the next run

    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error(path + ":" + std::to_string(next) + ": " + why);
    }

    // Needs an open case, which parseLine has checked. The reference holds only until another step
    // is added.
    RunStep& lastStep() {
        if (current->steps.empty()) {
            fail("no run before this line");
        }
        return current->steps.back();
    }

    // A console expectation: a quoted text on the line, or the block of "|" and "~"
    // lines that follows it.
    ConsoleExpectation readConsole(const std::vector<std::string>& words,
                                   const std::vector<bool>& quoted) {
        ConsoleExpectation expectation;
        expectation.given = true;
        if (words.size() == 2 && quoted[1]) {
            expectation.text = decodeEscapes(words[1]);
            return expectation;
        }
        // What remains is the bare directive, whose block follows. If no block line comes after
        // it, the expected text is empty.
        if (words.size() != 1) {
            fail("expected a quoted text or a block");
        }
        std::vector<std::pair<bool, std::string>> blockLines;
        // Moving next here takes the block lines away from parseLine, which would reject them as
        // unknown directives. An empty line ends the block; an empty line of output is written
        // "|".
        while (next < lines.size() && !lines[next].empty() &&
               (lines[next][0] == '|' || lines[next][0] == '~')) {
            const std::string& line = lines[next++];
            bool pattern = line[0] == '~';
            // Drops the marker and the character after it: "| abc" gives "abc", and "|" alone
            // gives an empty text.
            std::string text = line.size() > 2 ? line.substr(2) : "";
            blockLines.emplace_back(pattern, pattern ? text : decodeEscapes(text));
            expectation.regex = expectation.regex || pattern;
        }
        // One "~" line makes the whole block a pattern, and it may be the last one, so the lines
        // are gathered first. The plain ones are then escaped to match only themselves: "a.b"
        // becomes "a\.b".
        for (const auto& [pattern, text] : blockLines) {
            if (expectation.regex && !pattern) {
                for (char c : text) {
                    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
                        expectation.text += '\\';
                    }
                    expectation.text += c;
                }
            } else {
                expectation.text += text;
            }
            // Each block line ends in a line feed, so output whose last line is not ended needs
            // the quoted form.
            expectation.text += '\n';
        }
        return expectation;
    }

    void beginCase(const std::vector<std::string>& words) {
        if (words.size() != 2) {
            fail("case needs one name");
        }
        for (char c : words[1]) {
            if (!(std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_')) {
                fail("a case name holds letters, digits and underscores only");
            }
        }
        // Adding a case may move the earlier ones in memory, so current is taken from the vector
        // afterwards.
        cases.emplace_back();
        current = &cases.back();
        current->name = words[1];
        current->origin = path + ":" + std::to_string(next);
        // Settings left by a case that ended without a further run must not reach the first run of
        // this one.
        pending = RunStep{};
    }

    // A "*N" word before a content part: N, with `i` moved on to the part; else 1.
    long long takeRepeat(const std::vector<std::string>& words, const std::vector<bool>& quoted,
                         std::size_t& i) const {
        // A quoted "*3" is content and repeats nothing. An unquoted word is never empty, so its
        // first character can be read.
        if (quoted[i] || words[i][0] != '*') {
            return 1;
        }
        long long repeat = std::stoll(words[i].substr(1));
        if (++i == words.size()) {
            fail("*N needs a part after it");
        }
        return repeat;
    }

    // The content of a file fixture: quoted bytes and "random SIZE" parts, each after an
    // optional *N that repeats it.
    std::string fixtureContent(const std::vector<std::string>& words,
                               const std::vector<bool>& quoted) {
        std::string content;
        int randomParts = 0;
        // The parts start after the verb and the path. With none, the file is empty.
        for (std::size_t i = 2; i < words.size(); ++i) {
            long long repeat = takeRepeat(words, quoted, i);
            std::string part;
            if (quoted[i]) {
                part = decodeEscapes(words[i]);
            } else if (words[i] == "random" && i + 1 < words.size()) {
                // The first random part of a file is seeded by its path alone.
                std::string seed = words[1];
                // The second random part of "in" is seeded by "in#2", the third by "in#3". With
                // one seed for all, parts of equal size would hold the same bytes.
                if (randomParts++ > 0) {
                    seed += "#" + std::to_string(randomParts);
                }
                part = pseudoRandomBytes(seed, std::stoll(words[++i]));
            } else {
                fail("file needs quoted contents, 'random SIZE' or 'sparse SIZE'");
            }
            // The part is made once and then repeated, so "*2 random 10" gives the same ten bytes
            // twice.
            for (long long n = 0; n < repeat; ++n) {
                content += part;
            }
        }
        return content;
    }

    void addFixture(const std::vector<std::string>& words, const std::vector<bool>& quoted) {
        Fixture fixture;
        const std::string& verb = words[0];
        if (words.size() < 2) {
            fail(verb + " needs a path");
        }
        fixture.path = quoted[1] ? decodeEscapes(words[1]) : expandArgument(words[1]);
        if (fixture.path[0] == '/') {
            fail("fixture paths are relative to the work folder");
        }
        if (verb == "dir") {
            fixture.kind = Fixture::Kind::Directory;
        } else if (verb == "fifo") {
            fixture.kind = Fixture::Kind::Fifo;
        } else if (verb == "symlink" || verb == "hardlink") {
            if (words.size() != 3) {
                fail(verb + " needs a path and a target");
            }
            fixture.kind = verb == "symlink" ? Fixture::Kind::Symlink : Fixture::Kind::Hardlink;
            // For a link, content holds the target, taken as written without decoding escapes.
            fixture.content = words[2];
        } else if (words.size() == 4 && words[2] == "sparse") {
            // This form has to be caught before fixtureContent, which does not know the word
            // "sparse" and would fail.
            fixture.kind = Fixture::Kind::Sparse;
            fixture.sparseSize = std::stoll(words[3]);
        } else {
            fixture.content = fixtureContent(words, quoted);
        }
        current->fixtures.push_back(fixture);
    }

    void markReadOnly(const std::string& path) {
        // Only fixtures declared so far are found, so "readonly" must come after the line that
        // makes the file.
        for (Fixture& fixture : current->fixtures) {
            if (fixture.path == path) {
                fixture.readOnly = true;
                return;
            }
        }
        fail("readonly names no fixture");
    }

    void addExpectation(const std::vector<std::string>& words, const std::vector<bool>& quoted) {
        FileExpectation expectation;
        const std::string& verb = words[0];
        if (words.size() < 2) {
            fail(verb + " needs a path");
        }
        expectation.path = quoted[1] ? decodeEscapes(words[1]) : expandArgument(words[1]);
        if (verb == "missing") {
            expectation.missing = true;
        } else if (verb == "unchanged") {
            // The single part names the fixture of the same path, so the file is compared with the
            // content it was given.
            expectation.parts.push_back(parsePart(expectation.path, false));
        } else if (words.size() == 3 && words[2] == "dir") {
            expectation.directory = true;
        } else if (words.size() >= 3 && words[2] == "=") {
            // With nothing after "=", no part is added and the file is expected to be empty.
            for (std::size_t i = 3; i < words.size(); ++i) {
                // takeRepeat may move i on to the part, so words[i] is read only after it.
                long long repeat = takeRepeat(words, quoted, i);
                expectation.parts.push_back(parsePart(words[i], quoted[i]));
                expectation.parts.back().repeat = repeat;
            }
        } else {
            fail("expect PATH = PARTS... or expect PATH dir");
        }
        current->files.push_back(expectation);
    }

    void setLimit(const std::vector<std::string>& words) {
        if (words.size() != 3 || words[1] != "fsize") {
            fail("limit fsize SIZE");
        }
        // stoll stores where the digits stop, and the rest is the unit: "64K" gives 64 and "K",
        // then 64 << 10 = 65536.
        std::size_t end = 0;
        long long size = std::stoll(words[2], &end);
        std::string unit = words[2].substr(end);
        if (unit == "K") {
            size <<= 10;
        } else if (unit == "M") {
            size <<= 20;
        } else if (!unit.empty()) {
            fail("a size is in bytes, K or M");
        }
        pending.fileSizeLimit = size;
    }

    // Gives the descriptor number 0, 1 or 2. Standard input is accepted only for "closed", not for
    // "broken-pipe", which concerns output.
    int standardDescriptor(const std::string& name, bool inputToo) const {
        if (name == "stdin" && inputToo) {
            return 0;
        }
        if (name == "stdout" || name == "stderr") {
            return name == "stdout" ? 1 : 2;
        }
        fail("no such stream here: " + name);
    }

    void parseLine(const std::string& line) {
        std::vector<bool> quoted;
        std::vector<std::string> words = splitWords(line, &quoted);
        // Blank lines and comments are passed over before the check for an open case, so they may
        // stand between cases.
        if (words.empty() || words[0][0] == '#') {
            return;
        }
        const std::string& verb = words[0];
        if (verb == "case") {
            beginCase(words);
            return;
        }
        // Below this point current is not null, and the branches and their helpers use it without
        // asking again.
        if (current == nullptr) {
            fail("'" + verb + "' outside a case");
        }
        if (verb == "end") {
            current = nullptr;
        } else if (verb == "posix-only") {
            current->posixOnly = words.size() > 1 ? words[1] : "POSIX only";
        } else if (verb == "file" || verb == "dir" || verb == "fifo" || verb == "symlink" ||
                   verb == "hardlink") {
            addFixture(words, quoted);
        } else if (verb == "readonly") {
            // at() throws when the word is missing, and readCaseFile turns that into a failure
            // that names the line. Other directives below rely on the same.
            markReadOnly(words.at(1));
        } else if (verb == "stdin") {
            pending.standardInput = words.at(1);
        } else if (verb == "strace") {
            pending.straceArguments.assign(words.begin() + 1, words.end());
        } else if (verb == "fault") {
            pending.faultRules = words.at(1);
        } else if (verb == "limit") {
            setLimit(words);
        } else if (verb == "closed" || verb == "broken-pipe") {
            std::vector<int>& list =
                verb == "closed" ? pending.closedDescriptors : pending.brokenPipes;
            for (std::size_t i = 1; i < words.size(); ++i) {
                list.push_back(standardDescriptor(words[i], verb == "closed"));
            }
        } else if (verb == "run") {
            if (words.size() < 2) {
                fail("run needs a program");
            }
            RunStep step = pending;
            // The gathered settings serve this one run; the next starts without them.
            pending = RunStep{};
            step.program = words[1];
            for (std::size_t i = 2; i < words.size(); ++i) {
                step.arguments.push_back(quoted[i] ? decodeEscapes(words[i])
                                                   : expandArgument(words[i]));
            }
            current->steps.push_back(step);
        } else if (verb == "run-line") {
            // The first line of a file as a command, its first word standing for build.
            RunStep step = pending;
            pending = RunStep{};
            step.program = "build";
            step.lineFile = words.at(1);
            current->steps.push_back(step);
        } else if (verb == "remove") {
            // A removal takes nothing from pending, so settings gathered before it wait for the
            // next run.
            RunStep step;
            step.removePath = words.at(1);
            current->steps.push_back(step);
        } else if (verb == "exit") {
            lastStep().exitCode = std::stoi(words.at(1));
        } else if (verb == "stdout") {
            lastStep().standardOutput = readConsole(words, quoted);
        } else if (verb == "stderr") {
            lastStep().standardError = readConsole(words, quoted);
        } else if (verb == "expect" || verb == "unchanged" || verb == "missing") {
            addExpectation(words, quoted);
        } else {
            fail("unknown directive '" + verb + "'");
        }
    }
};

} // namespace

// An unknown escape stands for the character itself, and a lone backslash at the end is kept. "\0"
// is one zero byte and takes no further digits.
std::string decodeEscapes(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        char c = text[++i];
        switch (c) {
        case 'n':
            result += '\n';
            break;
        case 'r':
            result += '\r';
            break;
        case 't':
            result += '\t';
            break;
        case 'a':
            result += '\a';
            break;
        case '0':
            result += '\0';
            break;
        case 'x':
            // Exactly two digits are taken: "\x412" gives "A" and then "2". Fewer than two is an
            // error.
            if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
                result += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
                i += 2;
            } else {
                throw std::invalid_argument("bad \\x escape in " + text);
            }
            break;
        default:
            result += c;
            break; // \\ and \" and any other
        }
    }
    return result;
}

// Adds one flag to quoted for each word, so both lists share their indexes; quoted may be null. A
// quote opens a quoted word only at the word's start: a"b c" gives the two words a"b and c". That
// is why an unquoted argument can hold no blank.
std::vector<std::string> splitWords(const std::string& line, std::vector<bool>* quoted) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        bool inQuotes = line[i] == '"';
        if (inQuotes) {
            // Kept escaped; the caller decodes.
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                word += line[i];
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word += line[++i];
                }
            }
            if (i >= line.size()) {
                throw std::invalid_argument("unterminated quote: " + line);
            }
            ++i;
        } else {
            for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i) {
                word += line[i];
            }
        }
        words.push_back(word);
        if (quoted != nullptr) {
            quoted->push_back(inQuotes);
        }
    }
    return words;
}

// Other rules than in splitWords: a quote may open or close inside a word, and a backslash is an
// ordinary character. a"b c"d is the one word "ab cd", and "" is an empty word. A quote left open
// runs to the end of the line.
std::vector<std::string> commandLineWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool inQuotes = false;
    for (char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (inWord) {
                words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

std::vector<Case> readCaseFile(const std::string& path, const std::string& suite) {
    std::ifstream input(path);
    if (!input) {
        throw std::runtime_error("cannot read " + path);
    }
    Parser parser;
    parser.path = path;
    for (std::string line; std::getline(input, line);) {
        parser.lines.push_back(line);
    }
    while (parser.next < parser.lines.size()) {
        // Parsing does not change lines, so the reference stays good even when a console block
        // moves next on.
        const std::string& line = parser.lines[parser.next++];
        // What fail throws already carries the place and is neither of the types caught here, so
        // it passes through. The handlers add the place to errors from number conversion, at() and
        // the helpers.
        try {
            parser.parseLine(line);
        } catch (const std::invalid_argument& error) {
            parser.fail(error.what());
        } catch (const std::out_of_range& error) {
            parser.fail(std::string("missing or bad value: ") + error.what());
        }
    }
    // Still set after the last line: the final case lacks its "end".
    if (parser.current != nullptr) {
        parser.fail("case without end");
    }
    for (Case& each : parser.cases) {
        each.suite = suite;
    }
    return parser.cases;
}
