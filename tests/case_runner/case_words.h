// The words of a case file's lines, and the texts in them, both ways: read from a line,
// and written back as a case file writes them.
#pragma once

#include <string>
#include <vector>

// Decodes \n \r \t \a \\ \" \0 and \xHH; throws std::invalid_argument on a bad \x.
std::string decodeEscapes(const std::string& text);

// Splits a line into words at blanks and tabs; a quoted stretch, at the start of a word
// or within it, may hold blanks and is kept as it stands, escapes undecoded. `quoted`
// tells, word by word, whether the word is one quoted text.
std::vector<std::string> splitWords(const std::string& line, std::vector<bool>* quoted = nullptr);

// The value of an unquoted word: the word itself, or, for a word written *N"text""more"
// (one or more quoted texts, each after an optional *N), the texts decoded and joined,
// each N times. The one form of repetition in a case file.
std::string expandWord(const std::string& word);

// Splits a command line as a program started by cmd.exe or a shell reads it: blanks and
// tabs part the words, and a double quote anywhere begins or ends a stretch in which
// they do not, e.g. @"my list" is the one word @my list. No escapes.
std::vector<std::string> commandLineWords(const std::string& line);

// Bytes as a case file's quoted text writes them, without the quotes: the reverse of
// decodeEscapes.
std::string escapeText(const std::string& bytes);

// Bytes shown for a reader, as escapeText writes them, with a line break after each \n.
std::string visible(const std::string& bytes);
