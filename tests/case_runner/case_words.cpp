/*
 * Turns the lines of a case file into words and bytes, and bytes back into the notation of a case
 * file. splitWords cuts a line but leaves the escapes as written; expandWord and decodeEscapes do
 * the decoding afterwards. takeQuoted finds the end of a quoted stretch for both splitWords and
 * expandWord, so the two agree on where a text ends. commandLineWords stands apart, with quoting
 * that knows no escapes. No function keeps state between calls, and a malformed quote or \x escape
 * is reported as std::invalid_argument.
 */
#include "case_words.h"

#include <stdexcept>

namespace {

// Gives -1 for anything but a hex digit, so decodeEscapes can test both digits before it combines
// them.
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

// Moves `i` from an opening quote of `text` to past its closing one, copying what stands
// between into `into`, escapes kept; false when the quote is not closed.
bool takeQuoted(const std::string& text, std::size_t& i, std::string& into) {
    for (++i; i < text.size() && text[i] != '"'; ++i) {
        into += text[i];
        // The character after a backslash is copied without being looked at, so \" does not end
        // the stretch.
        if (text[i] == '\\' && i + 1 < text.size()) {
            into += text[++i];
        }
    }
    if (i >= text.size()) {
        return false;
    }
    ++i;
    return true;
}

} // namespace

std::string decodeEscapes(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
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
            // Both digits must be there: \x41 gives 4 * 16 + 1 = 65, the letter A. `i` is left on
            // the last digit, and the loop steps past it.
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

std::vector<std::string> splitWords(const std::string& line, std::vector<bool>* quoted) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        // Only the first character decides this. A word that opens with a quote ends at its
        // closing quote, so "a"b gives two words, a (quoted) and b.
        const bool wholeQuoted = line[i] == '"';
        if (wholeQuoted) {
            if (!takeQuoted(line, i, word)) {
                throw std::invalid_argument("unterminated quote: " + line);
            }
        } else {
            // A quoted stretch inside the word stays in it, quotes and all.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                if (line[i] != '"') {
                    word += line[i++];
                    continue;
                }
                std::string stretch;
                if (!takeQuoted(line, i, stretch)) {
                    throw std::invalid_argument("unterminated quote: " + line);
                }
                word += '"' + stretch + '"';
            }
        }
        words.push_back(word);
        if (quoted != nullptr) {
            quoted->push_back(wholeQuoted);
        }
    }
    return words;
}

std::string expandWord(const std::string& word) {
    if (word.empty() || word[0] != '*') {
        return word;
    }
    std::string result;
    std::size_t i = 0;
    while (i < word.size()) {
        long long repeat = 1;
        if (word[i] == '*') {
            std::size_t digits = word.find('"', i);
            if (digits == std::string::npos) {
                throw std::invalid_argument("*N needs a quoted text: " + word);
            }
            // The count lies between the star and the next quote, and std::stoll throws when no
            // number stands there. A text without its own count is taken once: *3"ab""c" gives
            // abababc. A count of zero or less adds nothing.
            repeat = std::stoll(word.substr(i + 1, digits - i - 1));
            i = digits;
        }
        if (word[i] != '"') {
            throw std::invalid_argument("expected a quoted text in " + word);
        }
        std::string text;
        if (!takeQuoted(word, i, text)) {
            throw std::invalid_argument("unterminated quote in " + word);
        }
        const std::string bytes = decodeEscapes(text);
        for (long long n = 0; n < repeat; ++n) {
            result += bytes;
        }
    }
    return result;
}

std::vector<std::string> commandLineWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool inQuotes = false;
    for (char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            // A quote starts a word even if nothing follows inside it, so "" yields an empty word
            // instead of being dropped.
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
    // The last word has no blank after it to push it.
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

std::string escapeText(const std::string& bytes) {
    std::string result;
    // Read as unsigned, or bytes from 0x80 up could be negative and index outside `digits`.
    for (unsigned char c : bytes) {
        switch (c) {
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\a':
            result += "\\a";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '"':
            result += "\\\"";
            break;
        default:
            // The two halves of the byte pick the digits: 0xE9 becomes \xe9. A zero byte comes out
            // as \x00, which decodeEscapes reads back as the same byte.
            if (c < 0x20 || c >= 0x7F) {
                static const char digits[] = "0123456789abcdef";
                result += "\\x";
                result += digits[c >> 4];
                result += digits[c & 15];
            } else {
                result += static_cast<char>(c);
            }
        }
    }
    return result;
}

std::string visible(const std::string& bytes) {
    std::string result;
    for (char c : bytes) {
        result += escapeText(std::string(1, c));
        if (c == '\n') {
            result += '\n';
        }
    }
    return result;
}
