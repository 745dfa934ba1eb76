// Reads a case file: each line's first word picks its handler from a table.
#include "case_file.h"
#include "case_words.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace {

// Deterministic bytes for a "random" fixture, the same on every run.
std::string pseudoRandomBytes(const std::string& seedText, long long size) {
    // The seed text is hashed byte by byte, xor then multiply, into the 64-bit start state. The
    // bytes thus depend on the seed alone, and the same seed with a larger size gives the shorter
    // text followed by more bytes.
    std::uint64_t state = 1469598103934665603ULL;
    for (char c : seedText) {
        state = (state ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // Three shifts and xors move the state on for each byte, and one byte from its middle is
    // taken. The arithmetic is unsigned, so overflow wraps the same way everywhere and the
    // contents can be repeated exactly.
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// A word of a line, with whether it was one quoted text.
struct Words {
    // The two vectors run in parallel, one entry a word. A quoted text is kept with its escapes
    // undecoded until value() is called.
    std::vector<std::string> text;
    std::vector<bool> quoted;

    std::size_t size() const { return text.size(); }
    // at() is deliberate in effect: handlers ask for words[1] without testing the count, and the
    // std::out_of_range from a missing word becomes a file:line message in readCaseFile.
    const std::string& operator[](std::size_t i) const { return text.at(i); }

    // The value of word i: a quoted text decoded, an unquoted one expanded.
    std::string value(std::size_t i) const {
        return quoted.at(i) ? decodeEscapes(text.at(i)) : expandWord(text.at(i));
    }

    // Whether word i is literal bytes: a quoted text or a *N"text" word.
    bool isLiteral(std::size_t i) const { return quoted.at(i) || text.at(i)[0] == '*'; }
};

// The part of an expected file's content that word i of `words` stands for.
ContentPart parsePart(const Words& words, std::size_t i) {
    ContentPart part;
    if (words.isLiteral(i)) {
        part.literal = words.value(i);
        return part;
    }
    // An unquoted word names a fixture and is kept as written, without expansion. A '[' anywhere
    // in it starts a slice.
    const std::string& word = words[i];
    std::size_t open = word.find('[');
    if (open == std::string::npos) {
        part.fixture = word;
        return part;
    }
    // name[offset:length] or name[offset:]
    part.fixture = word.substr(0, open);
    // For big[10:5] the bracket is at 3, the colon at 6 and the close at 8, so the offset is "10"
    // and the length "5". An empty offset or one that is no number makes stoll throw, which
    // readCaseFile reports with the line.
    std::size_t colon = word.find(':', open);
    std::size_t close = word.find(']', open);
    if (colon == std::string::npos || close == std::string::npos || close < colon) {
        throw std::invalid_argument("bad slice " + word);
    }
    part.offset = std::stoll(word.substr(open + 1, colon - open - 1));
    std::string length = word.substr(colon + 1, close - colon - 1);
    // big[10:] has an empty length, which becomes -1: everything from the offset to the end.
    part.length = length.empty() ? -1 : std::stoll(length);
    return part;
}

// Declared ahead because Handler, a pointer to a member of Parser, is named before the class is
// defined.
struct Parser;
using Handler = void (Parser::*)(const Words& words);

// The state of one file's reading. parseLine picks a handler, which either changes the open case
// through `current` or gathers settings in `pending`; a run directive then turns those settings
// into a step, and the expectations after it go to that step. The order of lines in the file
// therefore matters.
struct Parser {
    std::string path;
    std::vector<std::string> lines;
    // Index of the next line to read. It is advanced before a line is parsed, so meanwhile it
    // equals that line's number counted from 1, which is what fail() and Case::origin print.
    std::size_t next = 0;
    std::vector<Case> cases;
    // Points into `cases`, null outside a case. Growing that vector can move its elements, so
    // beginCase, the one place that adds to it, sets this pointer anew.
    Case* current = nullptr;
    RunStep pending; // stdin, strace, limits and the like gathered for the next run

    // Marked noreturn so that functions with a result, such as standardDescriptor, may end in a
    // call to it.
    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error(path + ":" + std::to_string(next) + ": " + why);
    }

    // The step that exit, stdout and stderr describe. They must come after it in the case, and a
    // case without steps so far is an error.
    RunStep& lastStep() {
        if (current->steps.empty()) {
            fail("no run before this line");
        }
        return current->steps.back();
    }

    // Clearing `pending` here makes stdin, strace, fault, limit, closed and broken-pipe hold for
    // one run only; a later run starts from the defaults again.
    void addStep(RunStep step) {
        current->steps.push_back(std::move(step));
        pending = RunStep{};
    }

    void beginCase(const Words& words) {
        if (words.size() != 2) {
            fail("case needs one name");
        }
        for (char c : words[1]) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') {
                fail("a case name holds letters, digits and underscores only");
            }
        }
        // The case joins the list at once and is filled in place, so endCase has nothing to store.
        cases.emplace_back();
        current = &cases.back();
        current->name = words[1];
        current->origin = path + ":" + std::to_string(next);
        // Settings left over from a previous case with no run after them must not reach this
        // case's first run.
        pending = RunStep{};
    }

    void endCase(const Words& /*words*/) { current = nullptr; }

    void markPosixOnly(const Words& words) {
        // An empty string means that the case runs everywhere, so a directive without a reason
        // stores a default text to keep the mark.
        current->posixOnly = words.size() > 1 ? words[1] : "POSIX only";
    }

    void markWindowsOnly(const Words& words) {
        current->windowsOnly = words.size() > 1 ? words[1] : "Windows only";
    }

    void markKernelCopyOnly(const Words& words) {
        current->kernelCopyOnly = words.size() > 1 ? words[1] : "the copy inside the kernel";
    }

    // Shared by every fixture directive: checks that there is a path, decodes or expands it, and
    // leaves the rest of the fixture to the caller.
    Fixture newFixture(const Words& words, Fixture::Kind kind) const {
        if (words.size() < 2) {
            fail(words[0] + " needs a path");
        }
        Fixture fixture;
        fixture.kind = kind;
        fixture.path = words.value(1);
        if (fixture.path[0] == '/') {
            fail("fixture paths are relative to the work folder");
        }
        return fixture;
    }

    // A file fixture: literal parts and "random SIZE" parts, or "sparse SIZE" alone.
    void addFile(const Words& words) {
        // The parts are joined in the order written. With a path and no parts the loop below does
        // not run and the file is empty.
        Fixture fixture = newFixture(words, Fixture::Kind::File);
        if (words.size() == 4 && words[2] == "sparse") {
            fixture.kind = Fixture::Kind::Sparse;
            fixture.sparseSize = std::stoll(words[3]);
            current->fixtures.push_back(fixture);
            return;
        }
        int randomParts = 0;
        for (std::size_t i = 2; i < words.size(); ++i) {
            if (words.isLiteral(i)) {
                fixture.content += words.value(i);
            } else if (words[i] == "random" && i + 1 < words.size()) {
                // The first random part of a file is seeded by its path alone.
                std::string seed = words[1];
                // For "file a random 10 random 10" the seeds are "a" and then "a#2", so the two
                // stretches come from different seeds. Changing this numbering would change the
                // fixtures of existing cases.
                if (randomParts++ > 0) {
                    seed += "#" + std::to_string(randomParts);
                }
                // The increment also consumes the size word, which the loop would otherwise take
                // for a part and refuse.
                fixture.content += pseudoRandomBytes(seed, std::stoll(words[++i]));
            } else {
                fail("file needs quoted contents, *N\"text\", 'random SIZE' or 'sparse SIZE'");
            }
        }
        current->fixtures.push_back(fixture);
    }

    void addDirectory(const Words& words) {
        current->fixtures.push_back(newFixture(words, Fixture::Kind::Directory));
    }

    void addFifo(const Words& words) {
        current->fixtures.push_back(newFixture(words, Fixture::Kind::Fifo));
    }

    void addLink(const Words& words, Fixture::Kind kind) {
        if (words.size() != 3) {
            fail(words[0] + " needs a path and a target");
        }
        Fixture fixture = newFixture(words, kind);
        // The target is stored as written, neither decoded nor expanded. It travels in `content`,
        // the field that holds the bytes of a plain file.
        fixture.content = words[2];
        current->fixtures.push_back(fixture);
    }

    void addSymlink(const Words& words) { addLink(words, Fixture::Kind::Symlink); }
    void addHardlink(const Words& words) { addLink(words, Fixture::Kind::Hardlink); }

    void markReadOnly(const Words& words) {
        // Only fixtures already read are searched, so readonly must come after the directive that
        // makes its fixture.
        for (Fixture& fixture : current->fixtures) {
            if (fixture.path == words[1]) {
                fixture.readOnly = true;
                return;
            }
        }
        fail("readonly names no fixture");
    }

    void setInput(const Words& words) { pending.standardInput = words[1]; }

    void setStrace(const Words& words) {
        // Everything after the verb is kept as written; commandFor puts the work folder in place
        // of @work@ later. A second strace line before the same run replaces the first.
        pending.straceArguments.assign(words.text.begin() + 1, words.text.end());
    }

    void setFault(const Words& words) { pending.faultRules = words[1]; }

    void setLimit(const Words& words) {
        if (words.size() != 3 || words[1] != "fsize") {
            fail("limit fsize SIZE");
        }
        std::size_t end = 0;
        // stoll stops at the first character that is no digit and leaves its index in `end`. For
        // "64K" that gives 64 and the unit "K", so the limit becomes 64 << 10 = 65536 bytes; no
        // unit means plain bytes.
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

    // Gives 0, 1 or 2. `inputToo` is false for broken-pipe, where only streams that the program
    // writes make sense, so stdin is refused there.
    int standardDescriptor(const std::string& name, bool inputToo) const {
        if (name == "stdin" && inputToo) {
            return 0;
        }
        if (name == "stdout" || name == "stderr") {
            return name == "stdout" ? 1 : 2;
        }
        fail("no such stream here: " + name);
    }

    void closeStreams(const Words& words) {
        // Descriptors are added to the list, so several names on one line, or several lines, add
        // up.
        for (std::size_t i = 1; i < words.size(); ++i) {
            pending.closedDescriptors.push_back(standardDescriptor(words[i], true));
        }
    }

    void breakPipes(const Words& words) {
        for (std::size_t i = 1; i < words.size(); ++i) {
            pending.brokenPipes.push_back(standardDescriptor(words[i], false));
        }
    }

    void addRun(const Words& words) {
        if (words.size() < 2) {
            fail("run needs a program");
        }
        // The step starts as a copy of the gathered settings; addStep then clears them for the
        // next run.
        RunStep step = pending;
        step.program = words[1];
        for (std::size_t i = 2; i < words.size(); ++i) {
            step.arguments.push_back(words.value(i));
        }
        addStep(step);
    }

    // The first line of a file as a command, its first word standing for build.
    void addRunLine(const Words& words) {
        RunStep step = pending;
        step.program = "build";
        // Only the name is kept here. runStep reads the file when the step's turn comes, so an
        // earlier run of the same case may be what writes it.
        step.lineFile = words[1];
        addStep(step);
    }

    void addRemoval(const Words& words) {
        RunStep step;
        step.removePath = words[1];
        // Pushed directly and not through addStep, so settings given before a removal stay pending
        // for the run that follows it.
        current->steps.push_back(step);
    }

    void expectExit(const Words& words) { lastStep().exitCode = std::stoi(words[1]); }

    // A console expectation: a quoted text on the line, or the block of "|" and "~"
    // lines that follows it.
    ConsoleExpectation readConsole(const Words& words) {
        ConsoleExpectation expectation;
        // Set even when nothing follows, so a bare "stdout" with no block is an explicit
        // expectation of no output.
        expectation.given = true;
        if (words.size() == 2 && words.quoted[1]) {
            expectation.text = decodeEscapes(words[1]);
            return expectation;
        }
        if (words.size() != 1) {
            fail("expected a quoted text or a block");
        }
        std::vector<std::pair<bool, std::string>> blockLines;
        // The block is read ahead by moving `next`, so its lines never reach parseLine, where they
        // would be unknown directives. The first line with another start, an empty one included,
        // ends it.
        while (next < lines.size() && !lines[next].empty() &&
               (lines[next][0] == '|' || lines[next][0] == '~')) {
            const std::string& line = lines[next++];
            bool pattern = line[0] == '~';
            // Drops the mark and the blank after it: "| abc" gives "abc", and a lone "|" gives an
            // empty line.
            std::string text = line.size() > 2 ? line.substr(2) : "";
            // Escapes are decoded in literal lines only. A pattern keeps its backslashes, which
            // belong to the regular expression.
            blockLines.emplace_back(pattern, pattern ? text : decodeEscapes(text));
            expectation.regex = expectation.regex || pattern;
        }
        // One "~" line makes the whole block a pattern, and it may come after literal lines, hence
        // a second pass once all are known. Literal lines then have their special characters
        // escaped: "a.b" becomes "a\.b" and still matches only itself.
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
            expectation.text += '\n';
        }
        return expectation;
    }

    void expectStdout(const Words& words) { lastStep().standardOutput = readConsole(words); }
    void expectStderr(const Words& words) { lastStep().standardError = readConsole(words); }

    FileExpectation newExpectation(const Words& words) const {
        if (words.size() < 2) {
            fail(words[0] + " needs a path");
        }
        FileExpectation expectation;
        expectation.path = words.value(1);
        return expectation;
    }

    void expectFile(const Words& words) {
        FileExpectation expectation = newExpectation(words);
        // "dir" counts only as the last of three words; after "=" every further word is a part,
        // and their order is the order of the content.
        if (words.size() == 3 && words[2] == "dir") {
            expectation.directory = true;
        } else if (words.size() >= 3 && words[2] == "=") {
            for (std::size_t i = 3; i < words.size(); ++i) {
                expectation.parts.push_back(parsePart(words, i));
            }
        } else {
            fail("expect PATH = PARTS... or expect PATH dir");
        }
        current->files.push_back(expectation);
    }

    void expectUnchanged(const Words& words) {
        FileExpectation expectation = newExpectation(words);
        // The default offset 0 and length -1 select all of the fixture with the same path, so this
        // is short for "expect PATH = PATH".
        ContentPart whole;
        whole.fixture = expectation.path;
        expectation.parts.push_back(whole);
        current->files.push_back(expectation);
    }

    void expectMissing(const Words& words) {
        FileExpectation expectation = newExpectation(words);
        expectation.missing = true;
        current->files.push_back(expectation);
    }

    void parseLine(const std::string& line);
};

// One row of the table that parseLine searches. A new directive needs a Parser method taking the
// words and a row here.
struct Directive {
    const char* verb;
    Handler handler;
};

// Every directive but "case", which may stand outside a case.
const Directive directives[] = {
    {"end", &Parser::endCase},
    {"posix-only", &Parser::markPosixOnly},
    {"windows-only", &Parser::markWindowsOnly},
    {"kernel-copy-only", &Parser::markKernelCopyOnly},
    {"file", &Parser::addFile},
    {"dir", &Parser::addDirectory},
    {"fifo", &Parser::addFifo},
    {"symlink", &Parser::addSymlink},
    {"hardlink", &Parser::addHardlink},
    {"readonly", &Parser::markReadOnly},
    {"stdin", &Parser::setInput},
    {"strace", &Parser::setStrace},
    {"fault", &Parser::setFault},
    {"limit", &Parser::setLimit},
    {"closed", &Parser::closeStreams},
    {"broken-pipe", &Parser::breakPipes},
    {"run", &Parser::addRun},
    {"run-line", &Parser::addRunLine},
    {"remove", &Parser::addRemoval},
    {"exit", &Parser::expectExit},
    {"stdout", &Parser::expectStdout},
    {"stderr", &Parser::expectStderr},
    {"expect", &Parser::expectFile},
    {"unchanged", &Parser::expectUnchanged},
    {"missing", &Parser::expectMissing},
};

// Splits a line into words and hands them to the handler of the first one. Blank lines and lines
// starting with '#' are skipped, also between cases.
void Parser::parseLine(const std::string& line) {
    Words words;
    words.text = splitWords(line, &words.quoted);
    if (words.size() == 0 || words[0][0] == '#') {
        return;
    }
    const std::string& verb = words[0];
    if (verb == "case") {
        beginCase(words);
        return;
    }
    // Handlers use `current` without testing it, so this check has to stand before the table is
    // searched. "case" is dealt with earlier because it is what sets the pointer.
    if (current == nullptr) {
        fail("'" + verb + "' outside a case");
    }
    for (const Directive& directive : directives) {
        if (verb == directive.verb) {
            (this->*directive.handler)(words);
            return;
        }
    }
    fail("unknown directive '" + verb + "'");
}

} // namespace

std::vector<Case> readCaseFile(const std::string& path, const std::string& suite) {
    std::ifstream input(path);
    if (!input) {
        throw std::runtime_error("cannot read " + path);
    }
    // All lines are loaded first, since a console block needs to look at the lines after its
    // directive.
    Parser parser;
    parser.path = path;
    for (std::string line; std::getline(input, line);) {
        parser.lines.push_back(line);
    }
    while (parser.next < parser.lines.size()) {
        const std::string& line = parser.lines[parser.next++];
        // Errors from number conversion, word lookup and bad slices carry no position, so they are
        // rethrown through fail(). The std::runtime_error that fail() throws is of neither caught
        // type and passes through unchanged.
        try {
            parser.parseLine(line);
        } catch (const std::invalid_argument& error) {
            parser.fail(error.what());
        } catch (const std::out_of_range& error) {
            parser.fail(std::string("missing or bad value: ") + error.what());
        }
    }
    // Reported at the last line of the file, as all lines are used up by then.
    if (parser.current != nullptr) {
        parser.fail("case without end");
    }
    for (Case& each : parser.cases) {
        each.suite = suite;
    }
    return parser.cases;
}
