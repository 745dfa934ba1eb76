/*
 * Drives the byte streams through real files in a temporary folder and checks both what each call
 * returns and which bytes end up on disk. Most tests follow one path: open a stream, optionally
 * hand it a buffer, move bytes by copy or one at a time, close it, then read the file back.
 * Closing comes before the final comparison because written bytes may wait in the buffer until
 * then. ASSERT guards the pointers and set-up calls that later lines depend on, while EXPECT lets
 * a test go on. The failure and device cases need a system that has /dev/full and /dev/null.
 */
#include "byte_stream.h"

// The test of the blocks looks into the stream's record: where each call left the file.
#include "byte_stream_platform.h"
#include "writing_streams.h"

#include "source_bytes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ByteStream, CopyOverBufferBoundaries) {
    TempFolder folder;
    const std::string source = sourceBytes(100003);
    std::string path = folder.file("in", source);
    struct Row {
        std::size_t inSize;
        std::size_t outSize;
        std::uint64_t count;
    };
    // The lengths leave a partial last block: 100003 is 195 blocks of 512 plus 163 bytes, or 4
    // blocks of 25000 plus 3. The 99999 row stops 4 bytes before the end of the source, and the
    // last two rows cover a single byte and an empty copy.
    const Row rows[] = {{512, 512, 100003},
                        {25000, 25000, 100003},
                        {28000, 512, 99999},
                        {512, 28000, 1},
                        {1000, 999, 0}};
    int run = 0;
    for (const Row& row : rows) {
        // The streams work in this memory, so both vectors are declared before the streams open
        // and outlive their closing at the end of the pass.
        std::vector<unsigned char> inBuffer(row.inSize);
        std::vector<unsigned char> outBuffer(row.outSize);
        ByteStream* in = openForReading(path.c_str());
        const std::string outName = "out" + std::to_string(++run);
        ByteStream* out = openForWriting((folder.path() + "/" + outName).c_str());
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(setStreamBuffer(in, inBuffer.data(), inBuffer.size()));
        ASSERT_TRUE(setStreamBuffer(out, outBuffer.data(), outBuffer.size()));
        EXPECT_EQ(copyBytes(in, out, row.count), CopyOutcome::Ok);
        // The rest of the input is still there to read.
        int next = readByte(in);
        // The cast keeps a byte of 0x80 or more from turning negative where char is signed, as
        // readByte gives bytes as 0 to 255 and keeps -1 for the end.
        EXPECT_EQ(next,
                  row.count < source.size() ? static_cast<unsigned char>(source[row.count]) : -1);
        EXPECT_TRUE(closeStream(in));
        EXPECT_TRUE(closeStream(out));
        EXPECT_EQ(folder.read(outName), source.substr(0, row.count)) << row.inSize;
    }
}

TEST(ByteStream, InputEndingEarlyIsAReadErrorAfterTheBytesThatWereThere) {
    TempFolder folder;
    std::string path = folder.file("in", "abcde");
    ByteStream* in = openForReading(path.c_str());
    ByteStream* out = openForWriting((folder.path() + "/out").c_str());
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    // Asks for 9 bytes where 5 exist: the result is an error, yet the 5 are still written.
    EXPECT_EQ(copyBytes(in, out, 9), CopyOutcome::ReadError);
    EXPECT_FALSE(streamFailed(in)); // the end, not a failure
    EXPECT_TRUE(closeStream(in));
    EXPECT_TRUE(closeStream(out));
    EXPECT_EQ(folder.read("out"), "abcde");
}

TEST(ByteStream, WriteFailureShowsAtTheFlushAndAtClose) {
    std::vector<unsigned char> buffer(512);
    // /dev/full opens normally but refuses every write for lack of space, so an error can appear
    // only when the buffer is really written out.
    ByteStream* full = openForWriting("/dev/full");
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(setStreamBuffer(full, buffer.data(), buffer.size()));
    for (int i = 0; i < 512; ++i) {
        ASSERT_TRUE(writeByte(full, 'x')); // still in the buffer
    }
    // The 512 bytes before filled the buffer exactly; the 513th needs room, which forces the write
    // that fails. The failure stays with the stream, so closing reports it too.
    EXPECT_FALSE(writeByte(full, 'y'));
    EXPECT_TRUE(streamFailed(full));
    EXPECT_FALSE(closeStream(full));

    ByteStream* small = openForWriting("/dev/full");
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(writeByte(small, 'z'));
    EXPECT_FALSE(closeStream(small)); // the last byte does not fit
}

TEST(ByteStream, TextLineFeedsBecomeCrLf) {
    TempFolder folder;
    ByteStream* out = openForWriting((folder.path() + "/t").c_str());
    ASSERT_NE(out, nullptr);
    // Each line feed gains a carriage return whatever stands before it, so the "\r\n" in the input
    // comes out as "\r\r\n".
    EXPECT_TRUE(writeText(out, "a\nb\r\n\n"));
    EXPECT_TRUE(closeStream(out));
    EXPECT_EQ(folder.read("t"), "a\r\nb\r\r\n\r\n");
}

TEST(ByteStream, DirectoriesAndMissingFilesCannotBeOpened) {
    TempFolder folder;
    EXPECT_EQ(openForReading(folder.path().c_str()), nullptr);
    EXPECT_EQ(openForReading((folder.path() + "/missing").c_str()), nullptr);
    EXPECT_EQ(openForWriting(folder.path().c_str()), nullptr);
}

TEST(ByteStream, BufferCannotChangeOnceBytesMoved) {
    TempFolder folder;
    std::string path = folder.file("in", "abc");
    std::vector<unsigned char> buffer(512);
    ByteStream* in = openForReading(path.c_str());
    ASSERT_NE(in, nullptr);
    EXPECT_FALSE(setStreamBuffer(in, nullptr, 512));
    EXPECT_FALSE(setStreamBuffer(in, buffer.data(), 0));
    EXPECT_EQ(readByte(in), 'a');
    // Pointer and size are valid here, so the refusal comes from the byte already read. The reads
    // that follow show that a refused buffer loses nothing: 'b' and 'c' still arrive in order.
    EXPECT_FALSE(setStreamBuffer(in, buffer.data(), buffer.size()));
    EXPECT_EQ(readByte(in), 'b');
    EXPECT_EQ(readByte(in), 'c');
    EXPECT_EQ(readByte(in), -1);
    EXPECT_TRUE(closeStream(in));
}

} // namespace

namespace {

// Each call moves at most the buffer and, when the buffer spans two pages or more,
// ends on a page boundary of the file. Runs of 97 bytes need at most one read each.
TEST(ByteStream, BlocksEndOnPageBoundaries) {
    TempFolder folder;
    const std::string source = sourceBytes(200000);
    std::string path = folder.file("in", source);
    // The first three sizes span two pages or more and must keep to boundaries; 8191 and 512 fall
    // short of that and are held only to the size limit. From a boundary, a 25000-byte buffer can
    // take at most 24576 bytes, six pages of 4096.
    for (std::size_t size : {25000U, 28000U, 8192U, 8191U, 512U}) {
        std::vector<unsigned char> inBuffer(size);
        std::vector<unsigned char> outBuffer(size);
        ByteStream* in = openForReading(path.c_str());
        ByteStream* out = openForWriting((folder.path() + "/out").c_str());
        ASSERT_TRUE(setStreamBuffer(in, inBuffer.data(), size));
        ASSERT_TRUE(setStreamBuffer(out, outBuffer.data(), size));
        ASSERT_EQ(copyBytes(in, out, 7), CopyOutcome::Ok); // an odd start for the writes
        std::uint64_t lastRead = in->position;
        // The loop ends once the last block is read, because 200000 is no multiple of 4096 and
        // that block cannot end on a boundary.
        while (copyBytes(in, out, 97) == CopyOutcome::Ok && in->position < source.size()) {
            // The position moves by whole blocks, not by bytes copied, so it is checked only after
            // a run that caused a read.
            if (in->position != lastRead) {
                EXPECT_LE(in->position - lastRead, size);
                EXPECT_TRUE(size < 8192 || in->position % 4096 == 0) << size;
                lastRead = in->position;
            }
            // After the first 7 bytes, boundaries fall inside runs: 253 runs reach 24548 and the
            // next reaches 24645, passing 24576. The stream must split such a run between two
            // blocks.
            EXPECT_TRUE(size < 8192 || out->position % 4096 == 0) << size;
            EXPECT_LE(out->end, size);
        }
        EXPECT_TRUE(closeStream(in));
        EXPECT_TRUE(closeStream(out));
        // Bytes still unread from the input buffer when the loop stops are not copied, so the file
        // is compared with a source prefix of its own length.
        EXPECT_EQ(folder.read("out"), source.substr(0, folder.read("out").size()));
    }
}

// A file opened for writing keeps its bytes until it is emptied, so that it can be told
// first; only a regular file that holds bytes is emptied, a device is left as it is.
TEST(ByteStream, OpenedForWritingKeepsItsBytesUntilEmptied) {
    TempFolder folder;
    const std::string path = folder.file("old", "old bytes");
    ByteStream* out = openForWriting(path.c_str());
    ASSERT_NE(out, nullptr);
    const OpenedFile& opened = openedFileOf(out);
    EXPECT_TRUE(opened.identityKnown);
    EXPECT_TRUE(opened.holdsBytes);
    FileIdentity byName;
    // Asks for the identity a second way, by name, to show that the open stream and the path lead
    // to the same file.
    ASSERT_TRUE(queryFileIdentity(path.c_str(), byName));
    EXPECT_TRUE(sameFile(opened.identity, byName));
    EXPECT_EQ(folder.read("old"), "old bytes");
    // Emptying comes before the first write, so the three new bytes do not leave the tail of the
    // nine old ones behind.
    ASSERT_TRUE(emptyStream(out));
    EXPECT_EQ(folder.read("old"), "");
    EXPECT_TRUE(writeText(out, "new"));
    EXPECT_TRUE(closeStream(out));
    EXPECT_EQ(folder.read("old"), "new");

    ByteStream* created = openForWriting((folder.path() + "/new").c_str());
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(openedFileOf(created).holdsBytes);
    EXPECT_TRUE(closeStream(created));

    ByteStream* device = openForWriting("/dev/null");
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(openedFileOf(device).holdsBytes);
    // Succeeds with nothing to empty, so a caller need not treat devices apart.
    EXPECT_TRUE(emptyStream(device));
    EXPECT_TRUE(closeStream(device));
}

} // namespace
