#include "piece_list.h"

#include <gtest/gtest.h>

namespace {

TEST(PieceList, PositionsAreClampedToTheList) {
    releasePieceList();
    EXPECT_EQ(pieceNameAt(1), nullptr);
    ASSERT_TRUE(appendPieceName("first"));
    ASSERT_TRUE(appendPieceName(""));
    ASSERT_TRUE(appendPieceName("last"));
    EXPECT_EQ(pieceCount(), 3);
    EXPECT_STREQ(pieceNameAt(-5), "first");
    EXPECT_STREQ(pieceNameAt(0), "first");
    EXPECT_STREQ(pieceNameAt(1), "first");
    EXPECT_STREQ(pieceNameAt(2), "");
    EXPECT_STREQ(pieceNameAt(3), "last");
    EXPECT_STREQ(pieceNameAt(4), "last");
    EXPECT_STREQ(pieceNameAt(INT64_MAX), "last");
    releasePieceList();
    EXPECT_EQ(pieceCount(), 0);
    EXPECT_EQ(pieceNameAt(1), nullptr);
}

} // namespace
