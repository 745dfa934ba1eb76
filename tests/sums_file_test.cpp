#include "sums_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A piece as named from the sums file's folder: by its last part beside it, by a relative
// path elsewhere, by its absolute path when the two share no part (another drive).
TEST(SumsFile, NamesSeenFromTheSumsFilesFolder) {
    struct Row {
        const char* from;
        const char* folder;
        const char* name;
    };
    const Row rows[] = {
        {"/media/usb", "/media/usb", "film.001"},
        {"/media/usb", "/media/usb/sub", "sub/film.001"},
        {"/media/usb", "/media/other", "../other/film.001"},
        {"/media/usb/a/b", "/media/usb", "../../film.001"},
        {"/", "/tmp", "tmp/film.001"},
        {"/tmp", "/", "../film.001"},
        {"/media/usb", "/media/usbkey", "../usbkey/film.001"},
        {"E:/stick", "D:/work", "D:/work/film.001"},
        {"E:/", "E:/", "film.001"},
        {"E:/stick", "E:/", "../film.001"},
    };
    for (const Row& row : rows) {
        const auto seen = nameSeenFrom(row.from, row.folder, "film.001");
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(std::string(seen.get()), std::string(row.name))
            << row.from << " / " << row.folder;
    }
}

} // namespace
