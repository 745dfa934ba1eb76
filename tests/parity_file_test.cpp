#include "parity_file.h"
#include "temp_folder.h"
#include "writing_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Three files of other sizes (one empty), their parity written as split writes it.
struct ParityFixture {
    TempFolder folder{"parity"};
    std::vector<std::string> contents{"abcdefghij", "", "0123"};
    std::vector<std::string> paths;
    std::string parityPath;
    std::string parity; // the XOR, padded to the longest

    ParityFixture() {
        EXPECT_TRUE(openSha256Library());
        parity.assign(contents[0].size(), '\0');
        for (std::size_t i = 0; i < contents.size(); ++i) {
            paths.push_back(folder.file("p" + std::to_string(i + 1), contents[i]));
            for (std::size_t b = 0; b < contents[i].size(); ++b) {
                parity[b] = static_cast<char>(parity[b] ^ contents[i][b]);
            }
        }
        parityPath = folder.path() + "/RICORDA.PAR";
        ByteStream* file = nullptr;
        EXPECT_EQ(createForWriting(parityPath.c_str(), file), CreateOutcome::Created);
        ParityHeaderWriter writer;
        writer.file = file;
        const std::string names = "srcp1p2p3";
        EXPECT_TRUE(
            writeParityHeaderStart(writer, 3, parityHeaderLength(3, names.size()), parity.size()));
        EXPECT_TRUE(writeParityEntry(writer, 14, digest('s'), "src"));
        for (std::size_t i = 0; i < contents.size(); ++i) {
            EXPECT_TRUE(writeParityEntry(writer, contents[i].size(),
                                         digest(static_cast<unsigned char>(i)),
                                         "p" + std::to_string(i + 1)));
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(parity.data());
        EXPECT_TRUE(writeParityBytes(file, {bytes, parity.size()}));
        EXPECT_TRUE(writeParityTrailer(writer, digestOf(parity)));
        EXPECT_TRUE(closeStream(file));
    }

    static Sha256Digest digest(unsigned char fill) {
        Sha256Digest d{};
        d.fill(fill);
        return d;
    }

    static Sha256Digest digestOf(const std::string& bytes) {
        const OwnedSha256 hash(startSha256());
        addToSha256(hash.get(),
                    {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
        Sha256Digest d{};
        EXPECT_TRUE(finishSha256(hash.get(), d));
        return d;
    }

    ParityRead read(ParitySet& set) const {
        std::vector<unsigned char> buffer(512);
        return readParityFile(parityPath.c_str(), set, buffer);
    }
};

TEST(ParityFile, HeaderReadsBackAsWritten) {
    ASSERT_TRUE(openSha256Library());
    const ParityFixture fixture;
    ParitySet set;
    ASSERT_EQ(fixture.read(set), ParityRead::Ok);
    EXPECT_EQ(set.pieces, 3);
    EXPECT_EQ(set.parityLength, 10U);
    EXPECT_EQ(set.headerLength, parityHeaderLength(3, 9));
    ASSERT_EQ(pieceCount(set.lines.names), 4);
    EXPECT_STREQ(pieceNameAt(set.lines.names, 1), "p1");
    EXPECT_STREQ(pieceNameAt(set.lines.names, 3), "p3");
    EXPECT_STREQ(pieceNameAt(set.lines.names, 4), "src");
    EXPECT_EQ(set.sizes[1], 0U);
    EXPECT_EQ(set.sizes[3], 14U);
    EXPECT_EQ(set.lines.digests[2], ParityFixture::digest(2));
    EXPECT_EQ(set.lines.digests[3], ParityFixture::digest('s'));
    std::vector<unsigned char> buffer(3); // smaller than the parity bytes
    EXPECT_EQ(checkParityBytes(fixture.parityPath.c_str(), set, buffer), ParityBytes::Intact);
}

// Any byte of the header or the trailer changed, or the file cut or grown, is a damaged
// parity piece, never a crash or a header taken on trust; a byte of the parity, or of the
// trailer's digest of it, changed leaves the header whole and fails the check of the
// parity bytes.
TEST(ParityFile, EveryChangedByteIsFound) {
    ASSERT_TRUE(openSha256Library());
    const ParityFixture fixture;
    const std::string whole = readWholeFile(fixture.parityPath);
    ParitySet intact;
    ASSERT_EQ(fixture.read(intact), ParityRead::Ok);
    const auto parityStart = static_cast<std::size_t>(intact.headerLength);
    for (std::size_t at = 0; at < whole.size(); ++at) {
        SCOPED_TRACE(at);
        std::string changed = whole;
        changed[at] = static_cast<char>(changed[at] ^ 0x40);
        ASSERT_TRUE(writeWholeFile(fixture.parityPath, changed));
        ParitySet set;
        const ParityRead read = fixture.read(set);
        // The parity bytes, or the trailer's digest of them.
        const std::size_t trailer = whole.size() - parityTrailerSize;
        if ((at >= parityStart && at < trailer) ||
            (at >= trailer + sha256Size && at < trailer + 2 * sha256Size)) {
            ASSERT_EQ(read, ParityRead::Ok);
            std::vector<unsigned char> buffer(64);
            EXPECT_EQ(checkParityBytes(fixture.parityPath.c_str(), set, buffer),
                      ParityBytes::Damaged);
        } else {
            EXPECT_EQ(read, ParityRead::Damaged);
        }
    }
    for (const std::string& changed :
         {whole.substr(0, whole.size() - 1), whole + "x", whole.substr(0, 40), std::string()}) {
        ASSERT_TRUE(writeWholeFile(fixture.parityPath, changed));
        ParitySet set;
        EXPECT_EQ(fixture.read(set), ParityRead::Damaged) << changed.size();
    }
}

// The XOR of files of other sizes, each taken as padded with zeros, in bands of any size
// and from any offset; a file that cannot be read is named.
TEST(ParityFile, BandsAreTheXorOfTheFilesPadded) {
    const ParityFixture fixture;
    std::vector<ParitySource> sources;
    for (std::size_t i = 0; i < fixture.paths.size(); ++i) {
        sources.push_back({fixture.paths[i].c_str(), fixture.contents[i].size(), 0});
    }
    for (std::size_t scratch : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
        for (std::size_t band : {std::size_t{1}, std::size_t{4}, std::size_t{10}}) {
            SCOPED_TRACE(std::to_string(scratch) + " " + std::to_string(band));
            ParityInputs inputs;
            ASSERT_TRUE(startParityInputs(inputs, sources, scratch));
            std::string made;
            std::vector<unsigned char> bytes(band);
            for (std::size_t offset = 0; offset < 10; offset += band) {
                const std::size_t part = std::min(band, 10 - offset);
                ASSERT_EQ(xorBand(inputs, offset, {bytes.data(), part}), sources.size());
                made.append(reinterpret_cast<const char*>(bytes.data()), part);
            }
            stopParityInputs(inputs);
            EXPECT_EQ(made, fixture.parity);
        }
    }
    // The parity piece itself, read at its offset, gives back the bytes of a lost file.
    ParitySet set;
    ASSERT_TRUE(openSha256Library());
    ASSERT_EQ(fixture.read(set), ParityRead::Ok);
    const ParitySource rebuild[] = {
        sources[1], sources[2], {fixture.parityPath.c_str(), set.parityLength, set.headerLength}};
    ParityInputs inputs;
    ASSERT_TRUE(startParityInputs(inputs, rebuild, 4));
    std::vector<unsigned char> bytes(10);
    ASSERT_EQ(xorBand(inputs, 0, bytes), 3U);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), fixture.contents[0]);
    stopParityInputs(inputs);
    // A file shorter than its size is one that cannot be read whole.
    std::vector<ParitySource> shortOne = sources;
    shortOne[2].size = 5;
    ASSERT_TRUE(startParityInputs(inputs, shortOne, 4));
    EXPECT_EQ(xorBand(inputs, 0, bytes), 2U);
    stopParityInputs(inputs);
}

} // namespace
