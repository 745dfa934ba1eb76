#include "piece_size.h"

#include "ascii_case.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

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
        const std::uint64_t share = pieceShare(size, count);
        if (share == 0) {
            return count; // every piece but the last is empty, the last holds size < count
        }
        const std::uint64_t lastOfRange = size / share;
        // The least count of the range whose last piece fits.
        std::uint64_t fitting = count;
        if (lastPieceSize(size, count) > limit) {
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

// The name is counted up in place, as a decimal number of any width: a carry past the
// run's first digit widens it by a leading 1 ("x.99" gives "x.100").
bool appendNumberedNames(PieceList& list, std::string_view first, std::uint64_t count) {
    std::size_t digitsStart = first.size();
    while (digitsStart > 0 && first[digitsStart - 1] >= '0' && first[digitsStart - 1] <= '9') {
        --digitsStart;
    }
    // Counting up to 2^64 names widens the run by at most 20 digits.
    constexpr std::size_t mostWidening = 20;
    const std::unique_ptr<char[]> name(new (std::nothrow) char[first.size() + mostWidening]);
    if (name == nullptr) {
        return false;
    }
    std::copy(first.begin(), first.end(), name.get());
    std::size_t length = first.size();
    for (std::uint64_t k = 1; k < count; ++k) {
        std::size_t at = length;
        while (at > digitsStart && name[at - 1] == '9') {
            name[--at] = '0';
        }
        if (at > digitsStart) {
            ++name[at - 1];
        } else {
            std::memmove(name.get() + digitsStart + 1, name.get() + digitsStart,
                         length - digitsStart);
            name[digitsStart] = '1';
            ++length;
        }
        if (!appendPieceName(list, std::string_view(name.get(), length))) {
            return false;
        }
    }
    return true;
}
