#include "piece_size.h"

#include "ascii_case.h"

#include <charconv>
#include <limits>

namespace {

constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;

struct Medium {
    const char* name;
    std::uint64_t bytes;
};

// 7-Zip's figures for the optical media, which leave room for their file systems.
constexpr Medium media[] = {
    {"fat32", 4294967295U},
    {"cd", 700 * mebibyte},
    {"dvd", 4480 * mebibyte},
    {"bd", 23040 * mebibyte},
};

} // namespace

SizeParse parsePieceLimit(std::string_view text, std::uint64_t& bytes) {
    if (text.empty()) {
        return SizeParse::Empty;
    }
    for (const Medium& medium : media) {
        if (equalsIgnoringCase(text, medium.name)) {
            bytes = medium.bytes;
            return SizeParse::Ok;
        }
    }
    std::uint64_t unit = 1;
    const char last = lowerAscii(text.back());
    const std::string_view units = "kmgt";
    if (const std::size_t power = units.find(last); power != std::string_view::npos) {
        unit = std::uint64_t{1} << (10 * (power + 1));
        text.remove_suffix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return SizeParse::NotANumber;
    }
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error == std::errc::result_out_of_range ||
        count > std::numeric_limits<std::uint64_t>::max() / unit) {
        return SizeParse::TooLarge;
    }
    if (error != std::errc() || end != text.data() + text.size()) {
        return SizeParse::NotANumber;
    }
    if (count == 0) {
        return SizeParse::Zero;
    }
    bytes = count * unit;
    return SizeParse::Ok;
}

// The last piece of `count` takes size / count plus the rest. Counts with the same
// share form a range, in which the last piece shrinks as the count grows: the search
// goes from one range to the next, from the least count that could fit.
std::uint64_t piecesForLimit(std::uint64_t size, std::uint64_t limit) {
    std::uint64_t count = size / limit + (size % limit != 0 ? 1 : 0);
    if (count < 2) {
        count = 2;
    }
    for (;;) {
        const std::uint64_t share = size / count;
        if (share == 0) {
            return count; // every piece but the last is empty, the last holds size < count
        }
        const std::uint64_t lastOfRange = size / share;
        // The least count of the range whose last piece, size - (count - 1) * share, fits.
        std::uint64_t fitting = count;
        if (size - (count - 1) * share > limit) {
            fitting = (size - limit + share - 1) / share + 1;
        }
        if (fitting <= lastOfRange) {
            return fitting < count ? count : fitting;
        }
        count = lastOfRange + 1;
    }
}

bool endsInDigits(std::string_view name) {
    return !name.empty() && name.back() >= '0' && name.back() <= '9';
}

bool appendNumberedNames(PieceList& list, std::string_view first, std::uint64_t count) {
    std::size_t digitsStart = first.size();
    while (digitsStart > 0 && first[digitsStart - 1] >= '0' && first[digitsStart - 1] <= '9') {
        --digitsStart;
    }
    const std::string_view stem = first.substr(0, digitsStart);
    const std::string_view run = first.substr(digitsStart);
    // The run may be wider than any number: its leading digits are kept as they stand.
    std::size_t kept = 0;
    constexpr std::size_t widest = 19;
    if (run.size() > widest) {
        kept = run.size() - widest;
    }
    std::uint64_t start = 0;
    std::from_chars(run.data() + kept, run.data() + run.size(), start);
    char name[4096];
    for (std::uint64_t k = 1; k < count; ++k) {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, start + k).ptr;
        const auto length = static_cast<std::size_t>(end - digits);
        const std::size_t width = run.size() - kept;
        const std::size_t padding = length < width ? width - length : 0;
        if (stem.size() + kept + padding + length > sizeof name) {
            return false;
        }
        std::size_t at = 0;
        for (char c : first.substr(0, stem.size() + kept)) {
            name[at++] = c;
        }
        for (std::size_t i = 0; i < padding; ++i) {
            name[at++] = '0';
        }
        for (std::size_t i = 0; i < length; ++i) {
            name[at++] = digits[i];
        }
        if (!appendPieceName(list, std::string_view(name, at))) {
            return false;
        }
    }
    return true;
}
