// Runs the option loop over words typed after the program's name, into a state of the
// test's own.
#pragma once

#include "command_line.h"

#include <memory>
#include <string>
#include <vector>

// The state and the arguments it points into, released together.
struct ParsedLine {
    std::vector<std::string> words;
    std::vector<char*> argv;
    RunState state;
    ParseOutcome outcome = ParseOutcome::Done;

    ParsedLine() = default;
    ParsedLine(const ParsedLine&) = delete;
    ParsedLine& operator=(const ParsedLine&) = delete;
    ~ParsedLine() { releasePieceList(state.pieces); }
};

inline std::unique_ptr<ParsedLine> parseLine(PositionalRule rule, std::vector<std::string> words) {
    auto line = std::make_unique<ParsedLine>();
    line->words = std::move(words);
    line->words.insert(line->words.begin(), "prog");
    for (std::string& word : line->words) {
        line->argv.push_back(word.data());
    }
    line->outcome =
        parseCommandLine(static_cast<int>(line->argv.size()), line->argv.data(), rule, line->state);
    return line;
}
