/*
 * Writes small list files into a temporary folder, reads each back with readListFile, and compares
 * the returned status and the names the list then holds. Two tests run tables of Row through the
 * same loop; the others cover paths that cannot be read and a list that already holds a name.
 * Reading appends to the list it is given, so the table loops start each row with a new PieceList
 * and release it at the end. The names are compared even when the end marker is missing, because
 * those read up to that point stay in the list.
 */
#include "list_file.h"

#include "piece_list.h"
#include "piece_names.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Row {
    const char* what;
    // A std::string rather than a C string, because some rows hold a NUL inside the text.
    std::string content;
    ListReadStatus status;
    // Expected names in file order, without their line ends; a lone CR that belongs to a name is
    // kept.
    std::vector<std::string> names;
};

TEST(ListFile, SectionsMarkersAndLineEnds) {
    // Markers match by prefix from the first byte of a line, in any case: "@finestra" ends the
    // section, while " @fine" with a blank before it is a name. A CR is dropped only right before
    // a line feed, so "c\r\r\n" gives "c\r". Where a byte-order mark precedes "a", the literal is
    // split in two, since "\xBFa" would be read as one longer hex escape.
    const Row rows[] = {
        {"lf", "intro\n@split\na\nb\n@fine\nafter\n", ListReadStatus::Ok, {"a", "b"}},
        {"crlf", "intro\r\n@split\r\na\r\nb\r\n@fine\r\n", ListReadStatus::Ok, {"a", "b"}},
        {"markers in any case, rest of line ignored",
         "@SPLIT x\na\n@Fine y\n",
         ListReadStatus::Ok,
         {"a"}},
        {"no final line feed", "@split\na\n@fine", ListReadStatus::Ok, {"a"}},
        {"lone cr is a byte", "@split\na\rb\nc\r\r\n@fine\n", ListReadStatus::Ok, {"a\rb", "c\r"}},
        {"empty lines and blanks kept", "@split\n\n a \n@fine\n", ListReadStatus::Ok, {"", " a "}},
        {"blank before a marker",
         " @split\n@split\n @fine\n@fine\n",
         ListReadStatus::Ok,
         {" @fine"}},
        {"end before start is ignored", "@fine\n@split\na\n@fine\n", ListReadStatus::Ok, {"a"}},
        {"second start is skipped",
         "@split\na\n@split\nb\n@fine\n",
         ListReadStatus::Ok,
         {"a", "b"}},
        {"@finestra ends it", "@split\na\n@finestra\nb\n", ListReadStatus::Ok, {"a"}},
        {"nul ends the text",
         std::string("@split\nab\0cd\n@fine\n", 18),
         ListReadStatus::Ok,
         {"ab"}},
        {"crlf counts as one byte",
         "@split\n" + std::string(126, 'z') + "\r\n@fine\n",
         ListReadStatus::Ok,
         {std::string(126, 'z')}},
        {"ctrl-z ends the file", "@split\na\x1a\n@fine\n", ListReadStatus::NoEndMarker, {"a"}},
        {"ctrl-z after a cr", "@split\na\r\x1a@fine\n", ListReadStatus::NoEndMarker, {"a\r"}},
        {"empty file", "", ListReadStatus::NoStartMarker, {}},
        {"no start line", "a\nb\n@fine\n", ListReadStatus::NoStartMarker, {}},
        {"no end line", "@split\na\nb\n", ListReadStatus::NoEndMarker, {"a", "b"}},
        {"byte-order mark at the start",
         "\xEF\xBB\xBF@split\r\na\r\n@fine\r\n",
         ListReadStatus::Ok,
         {"a"}},
        {"byte-order mark and a name at once",
         "\xEF\xBB\xBFintro\n@split\nb\n@fine\n",
         ListReadStatus::Ok,
         {"b"}},
        {"byte-order mark alone", "\xEF\xBB\xBF", ListReadStatus::NoStartMarker, {}},
        {"byte-order mark elsewhere is part of its line",
         "@split\n\xEF\xBB\xBF"
         "a\n\xEF\xBB\xBF@fine\n@fine\n",
         ListReadStatus::Ok,
         {"\xEF\xBB\xBF"
          "a",
          "\xEF\xBB\xBF@fine"}},
        {"two marks: the second is text",
         "\xEF\xBB\xBF\xEF\xBB\xBF@split\n@fine\n",
         ListReadStatus::NoStartMarker,
         {}},
        {"start of a mark that is none",
         "\xEF\xBB@x\n@split\n\xEF\n@fine\n",
         ListReadStatus::Ok,
         {"\xEF"}},
        {"start of a mark, then a line end", "\xEF\r\n@split\na\n@fine", ListReadStatus::Ok, {"a"}},
        {"start of a mark before the start line is no start line",
         "\xEF@split\na\n@fine\n",
         ListReadStatus::NoStartMarker,
         {}},
    };
    TempFolder folder;
    for (const Row& row : rows) {
        PieceList list;
        std::string path = folder.file("list", row.content);
        // EXPECT rather than ASSERT, so that a failing row still releases its list and the later
        // rows run.
        EXPECT_EQ(readListFile(path.c_str(), list), row.status) << row.what;
        EXPECT_EQ(pieceNames(list), row.names) << row.what;
        releasePieceList(list);
    }
}

// A line is one name, however long: no part of it is taken for a name or a marker of its
// own.
TEST(ListFile, LongLinesAreOneNameEach) {
    TempFolder folder;
    // The lengths sit on both sides of 127 and 255 bytes, and 40000 goes far beyond them.
    for (std::size_t length : {126, 127, 128, 255, 256, 300, 40000}) {
        // The last byte differs from the rest, so a name that loses its end cannot pass for a
        // whole one.
        const std::string name = std::string(length - 1, 'n') + "!";
        for (const char* end : {"\n", "\r\n"}) {
            PieceList list;
            // The name stands twice, so a remainder of the first line would show up as an extra
            // entry before the second.
            std::string path =
                folder.file("list", "@split\n" + name + end + name + end + "@fine" + end);
            EXPECT_EQ(readListFile(path.c_str(), list), ListReadStatus::Ok) << length;
            EXPECT_EQ(pieceNames(list), (std::vector<std::string>{name, name})) << length;
            releasePieceList(list);
        }
    }
    // These rows put a marker, a Ctrl-Z, a line end or a NUL at or past byte 127 of a line. In the
    // first, "@fine" follows 127 bytes of text, so it stays part of the name and the section has
    // no end. In the third, 126 bytes and the CR make 127, which leaves the line feed as byte 128.
    const Row rows[] = {
        {"a marker past 127 bytes is text",
         "@split\n" + std::string(127, 'x') + "@fine\n" + std::string(127, 'x') + "@split\n",
         ListReadStatus::NoEndMarker,
         {std::string(127, 'x') + "@fine", std::string(127, 'x') + "@split"}},
        {"ctrl-z inside a long line ends it and the file",
         "@split\n" + std::string(200, 'z') + "\x1a" + std::string(100, 'z') + "\n@fine\n",
         ListReadStatus::NoEndMarker,
         {std::string(200, 'z')}},
        {"cr lf across 127 bytes",
         "@split\n" + std::string(126, 'c') + "\r\n" + std::string(127, 'c') + "\r\n@fine\n",
         ListReadStatus::Ok,
         {std::string(126, 'c'), std::string(127, 'c')}},
        {"nul in a long line ends its text",
         "@split\n" + std::string(150, 'u') + std::string(1, '\0') + "rest\n@fine\n",
         ListReadStatus::Ok,
         {std::string(150, 'u')}},
    };
    for (const Row& row : rows) {
        PieceList list;
        std::string path = folder.file("list", row.content);
        EXPECT_EQ(readListFile(path.c_str(), list), row.status) << row.what;
        EXPECT_EQ(pieceNames(list), row.names) << row.what;
        releasePieceList(list);
    }
}

TEST(ListFile, UnreadablePaths) {
    TempFolder folder;
    PieceList list;
    EXPECT_EQ(readListFile("", list), ListReadStatus::NotFound);
    EXPECT_EQ(readListFile((folder.path() + "/missing").c_str(), list), ListReadStatus::NotFound);
    // A folder counts as not found, not as a read error.
    EXPECT_EQ(readListFile(folder.path().c_str(), list), ListReadStatus::NotFound);
    // On Linux this file opens, but reading at offset 0 fails because nothing is mapped there,
    // which reaches the error path after a successful open.
    EXPECT_EQ(readListFile("/proc/self/mem", list), ListReadStatus::ReadError);
    EXPECT_TRUE(pieceNames(list).empty());
}

TEST(ListFile, NamesAreAddedAfterThoseAlreadyThere) {
    TempFolder folder;
    PieceList list;
    // ASSERT, because the order checked below means nothing without this first name.
    ASSERT_TRUE(appendPieceName(list, "before"));
    std::string path = folder.file("list", "@split\nx\n@fine\n");
    EXPECT_EQ(readListFile(path.c_str(), list), ListReadStatus::Ok);
    EXPECT_EQ(pieceNames(list), (std::vector<std::string>{"before", "x"}));
    releasePieceList(list);
}

} // namespace
