/*
 * Checks that a position below 1 reads the first name and one past the count reads the last, that
 * an empty name still counts as a piece, and that an empty or released list gives null.
 */
#include "piece_list.h"

#include <gtest/gtest.h>

namespace {

TEST(PieceList, PositionsAreClampedToTheList) {
    PieceList list;
    EXPECT_EQ(pieceNameAt(list, 1), nullptr);
    ASSERT_TRUE(appendPieceName(list, "first"));
    ASSERT_TRUE(appendPieceName(list, ""));
    ASSERT_TRUE(appendPieceName(list, "last"));
    EXPECT_EQ(pieceCount(list), 3);
    EXPECT_STREQ(pieceNameAt(list, -5), "first");
    EXPECT_STREQ(pieceNameAt(list, 0), "first");
    EXPECT_STREQ(pieceNameAt(list, 1), "first");
    EXPECT_STREQ(pieceNameAt(list, 2), "");
    EXPECT_STREQ(pieceNameAt(list, 3), "last");
    EXPECT_STREQ(pieceNameAt(list, 4), "last");
    EXPECT_STREQ(pieceNameAt(list, INT64_MAX), "last");
    releasePieceList(list);
    EXPECT_EQ(pieceCount(list), 0);
    EXPECT_EQ(pieceNameAt(list, 1), nullptr);
}

} // namespace
