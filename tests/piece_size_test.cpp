#include "piece_size.h"

#include "piece_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(PieceLimit, SizesAndMediaNames) {
    struct Row {
        const char* text;
        SizeParse parse;
        std::uint64_t bytes;
    };
    // The range is passed in two ways: by the digits alone, 2^64, and through the suffix, as
    // 17179869184 is 2^34 and G multiplies it by 2^30.
    const Row rows[] = {
        {"10", SizeParse::Ok, 10},
        {"1", SizeParse::Ok, 1},
        {"1k", SizeParse::Ok, 1024},
        {"25M", SizeParse::Ok, 25 * 1048576ULL},
        {"4g", SizeParse::Ok, 4ULL << 30},
        {"2T", SizeParse::Ok, 2ULL << 40},
        {"fat32", SizeParse::Ok, 4294967295ULL},
        {"FAT32", SizeParse::Ok, 4294967295ULL},
        {"cd", SizeParse::Ok, 700 * 1048576ULL},
        {"DVD", SizeParse::Ok, 4480 * 1048576ULL},
        {"Bd", SizeParse::Ok, 23040 * 1048576ULL},
        {"18446744073709551615", SizeParse::Ok, std::numeric_limits<std::uint64_t>::max()},
        {"", SizeParse::Empty, 0},
        {"0", SizeParse::Zero, 0},
        {"0k", SizeParse::Zero, 0},
        {"k", SizeParse::NotANumber, 0},
        {"-5", SizeParse::NotANumber, 0},
        {"1.5G", SizeParse::NotANumber, 0},
        {"10 ", SizeParse::NotANumber, 0},
        {"10kb", SizeParse::NotANumber, 0},
        {"floppy", SizeParse::NotANumber, 0},
        {"18446744073709551616", SizeParse::TooLarge, 0},
        {"17179869184G", SizeParse::TooLarge, 0},
    };
    for (const Row& row : rows) {
        std::uint64_t bytes = 0;
        EXPECT_EQ(parsePieceLimit(row.text, bytes), row.parse) << row.text;
        // The 0 in the refused rows is a filler: what a refusal leaves in bytes is not checked.
        if (row.parse == SizeParse::Ok) {
            EXPECT_EQ(bytes, row.bytes) << row.text;
        }
    }
}

TEST(PieceLimit, TheLeastCountThatFits) {
    struct Row {
        std::uint64_t size;
        std::uint64_t limit;
        std::uint64_t count;
    };
    const std::uint64_t fat32 = 4294967295ULL;
    const Row rows[] = {
        {29, 10, 4}, // 3 would make a last piece of 11
        {30, 10, 3}, // the even split fits
        {5, 100, 2}, // a limit larger than the file
        {0, 1, 2},   // an empty source: two empty pieces
        {1, 1, 2},   // 0 and 1 bytes
        {7, 1, 7},   // one byte each
        {6ULL << 30, fat32, 2},
        {8ULL << 30, fat32, 3}, // 2 pieces of 4 GiB do not fit FAT32
        {1000000000, 25 * 1048576ULL, 39},
    };
    for (const Row& row : rows) {
        const std::uint64_t count = piecesForLimit(row.size, row.limit);
        EXPECT_EQ(count, row.count) << row.size << " / " << row.limit;
        EXPECT_LE(lastPieceSize(row.size, count), row.limit) << row.size << " / " << row.limit;
    }
    // Against the definition, on a range of small cases.
    for (std::uint64_t size = 0; size <= 300; ++size) {
        for (std::uint64_t limit = 1; limit <= 40; ++limit) {
            std::uint64_t least = 2;
            while (lastPieceSize(size, least) > limit) {
                ++least;
            }
            ASSERT_EQ(piecesForLimit(size, limit), least) << size << " / " << limit;
        }
    }
}

// Every name is as wide as the last number needs, from the first on, so that the names
// sort in the pieces' order; a first name wide enough stays as typed.
TEST(PieceLimit, NumberedNames) {
    struct Row {
        const char* first;
        std::uint64_t count;
        std::vector<std::string> names;
        const char* after;
    };
    const Row rows[] = {
        {"film.001", 3, {"film.001", "film.002", "film.003"}, "film.004"},
        {"film.9", 3, {"film.09", "film.10", "film.11"}, "film.12"},
        {"x.8", 3, {"x.08", "x.09", "x.10"}, "x.11"},
        {"x.8", 2, {"x.8", "x.9"}, "x.10"},
        {"parte0", 3, {"parte0", "parte1", "parte2"}, "parte3"},
        {"x.98", 3, {"x.098", "x.099", "x.100"}, "x.101"},
        {"x.97", 3, {"x.97", "x.98", "x.99"}, "x.100"},
        {"d1/p.07", 2, {"d1/p.07", "d1/p.08"}, "d1/p.09"},
        {"7", 2, {"7", "8"}, "9"},
        // Runs wider than any machine number count up all the same.
        {"x.99999999999999999999999999",
         2,
         {"x.099999999999999999999999999", "x.100000000000000000000000000"},
         "x.100000000000000000000000001"},
        {"x.00000000000000000000000009",
         2,
         {"x.00000000000000000000000009", "x.00000000000000000000000010"},
         "x.00000000000000000000000011"},
    };
    for (const Row& row : rows) {
        PieceList list;
        NextName after;
        ASSERT_TRUE(nameSizedPieces(list, row.first, row.count, &after));
        EXPECT_EQ(pieceNames(list), row.names) << row.first;
        EXPECT_STREQ(after.name.get(), row.after) << row.first;
        releasePieceList(list);
    }
    // 171 pieces from t.01: three digits for every name.
    PieceList many;
    ASSERT_TRUE(nameSizedPieces(many, "t.01", 171, nullptr));
    const std::vector<std::string> names = pieceNames(many);
    EXPECT_EQ(names.front(), "t.001");
    EXPECT_EQ(names[98], "t.099");
    EXPECT_EQ(names.back(), "t.171");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    releasePieceList(many);
    // The first name has no length limit of its own.
    const std::string longFirst = std::string(5000, 'n') + ".9";
    PieceList list;
    ASSERT_TRUE(nameSizedPieces(list, longFirst, 2, nullptr));
    EXPECT_EQ(pieceNames(list), (std::vector<std::string>{std::string(5000, 'n') + ".09",
                                                          std::string(5000, 'n') + ".10"}));
    releasePieceList(list);
    EXPECT_TRUE(endsInDigits("film.001"));
    EXPECT_FALSE(endsInDigits("film.mkv"));
    EXPECT_FALSE(endsInDigits(""));
}

} // namespace
