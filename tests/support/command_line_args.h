// Runs a program's loop over words typed after the program's name, into records of the
// test's own.
#pragma once

#include "command_line.h"

#include <memory>
#include <string>
#include <vector>

// The records and the arguments they point into, released together.
template <typename Arguments> struct ParsedLine {
    std::vector<std::string> words;
    std::vector<char*> argv;
    RunSettings settings;
    PieceList pieces;
    Arguments arguments;
    ParseOutcome outcome = ParseOutcome::Done;

    ParsedLine() = default;
    ParsedLine(const ParsedLine&) = delete;
    ParsedLine& operator=(const ParsedLine&) = delete;
    ~ParsedLine() { releasePieceList(pieces); }
};

template <typename Arguments>
using ProgramLoop = ParseOutcome (*)(int, char**, RunSettings&, PieceList&, Arguments&);

template <typename Arguments>
std::unique_ptr<ParsedLine<Arguments>> parseLine(ProgramLoop<Arguments> loop,
                                                 const std::vector<std::string>& words) {
    auto line = std::make_unique<ParsedLine<Arguments>>();
    line->words = words;
    line->words.insert(line->words.begin(), "prog");
    for (std::string& word : line->words) {
        line->argv.push_back(word.data());
    }
    line->outcome = loop(static_cast<int>(line->argv.size()), line->argv.data(), line->settings,
                         line->pieces, line->arguments);
    return line;
}
