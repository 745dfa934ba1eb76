#include "piece_size.h"

#include "ascii_case.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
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

namespace {

// The digit run at the end of a name: where it starts.
std::size_t digitRunStart(std::string_view name) {
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
        --start;
    }
    return start;
}

// Counts the number at name[start, length) up by one, in place: a carry past its first
// digit widens it by a leading 1 ("x.99" gives "x.100"). The name has room for that.
void countUp(char* name, std::size_t start, std::size_t& length) {
    std::size_t at = length;
    while (at > start && name[at - 1] == '9') {
        name[--at] = '0';
    }
    if (at > start) {
        ++name[at - 1];
        return;
    }
    std::memmove(name + start + 1, name + start, length - start);
    name[start] = '1';
    ++length;
}

// Counting up to 2^64 names widens a run by at most 20 digits.
constexpr std::size_t mostWidening = 20;

// The width of the number `run` + `amount`, and of `run` itself where it is wider (its
// leading zeros count): the written sum, right-aligned in room of its own.
bool widthAfter(std::string_view run, std::uint64_t amount, std::size_t& width) {
    const std::size_t room = run.size() + mostWidening + 1;
    const std::unique_ptr<char[]> sum(new (std::nothrow) char[room]);
    if (sum == nullptr) {
        return false;
    }
    std::fill(sum.get(), sum.get() + room - run.size(), '0');
    std::copy(run.begin(), run.end(), sum.get() + room - run.size());
    std::uint64_t carry = amount;
    for (std::size_t at = room; carry > 0 && at > 0; --at) {
        const std::uint64_t digit = static_cast<std::uint64_t>(sum[at - 1] - '0') + carry % 10;
        carry = carry / 10 + digit / 10;
        sum[at - 1] = static_cast<char>('0' + digit % 10);
    }
    std::size_t first = 0;
    while (first + 1 < room && sum[first] == '0') {
        ++first;
    }
    width = std::max(run.size(), room - first);
    return true;
}

} // namespace

NextName nameAfter(std::string_view last) {
    NextName after;
    after.name.reset(new (std::nothrow) char[last.size() + 2]);
    if (after.name != nullptr) {
        std::copy(last.begin(), last.end(), after.name.get());
        after.length = last.size();
        countUp(after.name.get(), digitRunStart(last), after.length);
        after.name[after.length] = '\0';
    }
    return after;
}

bool appendNextName(PieceList& list) {
    const NextName next = nameAfter(pieceNameAt(list, pieceCount(list)));
    return next.name != nullptr &&
           appendPieceName(list, std::string_view(next.name.get(), next.length));
}

bool nameSizedPieces(PieceList& list, std::string_view first, std::uint64_t count,
                     NextName* after) {
    const std::size_t start = digitRunStart(first);
    const std::string_view run = first.substr(start);
    std::size_t width = 0;
    if (!widthAfter(run, count - 1, width)) {
        return false;
    }
    // The run padded to the width from the first name on, so that every name sorts in
    // the pieces' order; room for the name after the last, one digit wider, and its end.
    std::unique_ptr<char[]> name(new (std::nothrow) char[start + width + 2]);
    if (name == nullptr) {
        return false;
    }
    char* digits =
        std::copy(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(start), name.get());
    digits = std::fill_n(digits, width - run.size(), '0');
    std::copy(run.begin(), run.end(), digits);
    std::size_t length = start + width;
    for (std::uint64_t k = 0; k < count; ++k) {
        if (k > 0) {
            countUp(name.get(), start, length);
        }
        if (!appendPieceName(list, std::string_view(name.get(), length))) {
            return false;
        }
    }
    if (after != nullptr) {
        countUp(name.get(), start, length);
        name[length] = '\0';
        after->name = std::move(name);
        after->length = length;
    }
    return true;
}
