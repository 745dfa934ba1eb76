/*
 * Checks that one changed character fails the checksum, and that a record lacking the blank after
 * "$VER:" is refused even with its own sum.
 */
#include "start_up.h"

#include <gtest/gtest.h>

namespace {

TEST(Banner, AlteredRecordIsFound) {
    static const char record[] = "$VER: Prog 1.0 - credits";
    const std::uint32_t sum = textChecksum(record);
    EXPECT_TRUE(bannerIntact(record, sum));
    EXPECT_FALSE(bannerIntact("$VER: Prog 1.1 - credits", sum));
    EXPECT_FALSE(bannerIntact("$VER:Prog 1.0 - credits", textChecksum("$VER:Prog 1.0 - credits")));
}

} // namespace
