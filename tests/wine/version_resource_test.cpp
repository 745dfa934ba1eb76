// The version resource of the Windows programs, read back from the .exe files: the
// portable executable's resource section, its RT_VERSION entry, the fixed file info and
// the strings of its StringFileInfo.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace {

// Walks a PE image loaded in memory down to its version data and compares that with the version
// macros and literal texts in the test. Every read goes through a bounds-checked little-endian
// accessor that gives 0 past the end, and the parsers lean on that zero to fail a signature check,
// empty a count or end a loop. readVersionResource turns headers and three directory levels into
// one file offset; readBlock then recurses from there, filling a single VersionInfo passed by
// reference.
class Bytes {
  public:
    explicit Bytes(std::string data) : data_(std::move(data)) {}
    bool has(std::size_t at, std::size_t count) const {
        // Subtracting only after the first test keeps a huge offset from wrapping, as at + count
        // could.
        return at <= data_.size() && count <= data_.size() - at;
    }
    std::uint32_t u16(std::size_t at) const {
        return has(at, 2) ? byte(at) | byte(at + 1) << 8 : 0;
    }
    // All four bytes are checked first, so a value cut by the end reads as 0, not as its lower
    // half.
    std::uint32_t u32(std::size_t at) const { return has(at, 4) ? u16(at) | u16(at + 2) << 16 : 0; }
    std::size_t size() const { return data_.size(); }

  private:
    // Without the unsigned cast a byte such as 0xBD could sign-extend and spoil the bits joined
    // above it. Callers check the range.
    std::uint32_t byte(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }
    std::string data_;
};

struct VersionInfo {
    // The major number sits in the high 16 bits, the minor in the low: 1.2 is 0x00010002.
    std::uint32_t fileVersionMs = 0;
    std::uint32_t fileVersionLs = 0;
    std::uint32_t productVersionMs = 0;
    std::map<std::string, std::string> strings;
};

// A UTF-16 text up to its terminating zero; letters outside ASCII become '?'.
std::string utf16At(const Bytes& bytes, std::size_t& at, std::size_t end) {
    std::string text;
    for (; at + 2 <= end; at += 2) {
        const std::uint32_t unit = bytes.u16(at);
        if (unit == 0) {
            // Steps past the terminator, so the caller's offset lands where the value's padding
            // begins.
            at += 2;
            break;
        }
        text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return text;
}

std::size_t aligned(std::size_t at) {
    // Rounds up to a multiple of four: 5 gives 8, 8 stays 8. Offsets count from the start of the
    // file, so block padding matches only if the resource data starts on such a multiple.
    return (at + 3) & ~std::size_t{3};
}

// One block of the version resource: length, value length, type, key, value, children.
void readBlock(const Bytes& bytes, std::size_t at, const std::string& parent, VersionInfo& info) {
    const std::size_t length = bytes.u16(at);
    const std::size_t valueLength = bytes.u16(at + 2);
    const bool text = bytes.u16(at + 4) == 1;
    const std::size_t end = at + length;
    if (length < 6 || !bytes.has(at, length)) {
        return;
    }
    std::size_t p = at + 6;
    const std::string key = utf16At(bytes, p, end);
    p = aligned(p);
    // 52 bytes is the size of the fixed info, and the signature confirms it before its fields are
    // read.
    if (key == "VS_VERSION_INFO" && valueLength >= 52 && bytes.u32(p) == 0xFEEF04BD) {
        info.fileVersionMs = bytes.u32(p + 8);
        info.fileVersionLs = bytes.u32(p + 12);
        info.productVersionMs = bytes.u32(p + 16);
    }
    if (parent == "string table" && text) {
        std::size_t v = p;
        info.strings[key] = utf16At(bytes, v, end);
        return;
    }
    // Text values are counted in UTF-16 units, others in bytes: a text length of 5 skips 10 bytes.
    p = aligned(p + (text ? valueLength * 2 : valueLength));
    // A string table's own key names a language and code page, so it is recognised by its parent
    // instead. Other blocks pass on their key, which keeps their children out of the strings.
    const std::string role = key == "StringFileInfo"        ? "string file info"
                             : parent == "string file info" ? "string table"
                                                            : key;
    while (p + 6 <= end) {
        const std::size_t childLength = bytes.u16(p);
        // A zero length would leave p where it is and loop forever.
        if (childLength == 0) {
            break;
        }
        readBlock(bytes, p, role, info);
        p = aligned(p + childLength);
    }
}

std::optional<VersionInfo> readVersionResource(const Bytes& bytes) {
    const std::size_t pe = bytes.u32(0x3C);
    if (bytes.u32(pe) != 0x00004550) { // "PE\0\0"
        return std::nullopt;
    }
    const std::size_t coff = pe + 4;
    const std::size_t sections = bytes.u16(coff + 2);
    const std::size_t optional = coff + 20;
    const bool plus = bytes.u16(optional) == 0x20B;
    // The 64-bit optional header (0x20B) is 16 bytes longer before its directories.
    const std::size_t directories = optional + (plus ? 112 : 96);
    constexpr std::size_t resourceDirectory = 2; // each directory entry: RVA and size
    const std::uint32_t resourceRva = bytes.u32(directories + resourceDirectory * 8);
    const std::size_t table = optional + bytes.u16(coff + 16);
    // Maps a memory address to a file offset through the section holding it: 0x5010, in a section
    // at 0x5000 stored at 0x1C00, gives 0x1C10.
    auto offsetOf = [&](std::uint32_t rva) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < sections; ++i) {
            const std::size_t section = table + i * 40;
            const std::uint32_t start = bytes.u32(section + 12);
            const std::uint32_t size = bytes.u32(section + 16);
            if (rva >= start && rva < start + size) {
                return bytes.u32(section + 20) + (rva - start);
            }
        }
        return std::nullopt;
    };
    const std::optional<std::size_t> root = offsetOf(resourceRva);
    if (!root.has_value()) {
        return std::nullopt;
    }
    // Type RT_VERSION (16), then its first name, then its first language.
    std::size_t directory = *root;
    std::optional<std::uint32_t> wanted = 16;
    for (int level = 0; level < 3; ++level) {
        // Named entries and numbered ones are counted separately but stored in one run.
        const std::size_t entries = bytes.u16(directory + 12) + bytes.u16(directory + 14);
        std::optional<std::uint32_t> target;
        for (std::size_t i = 0; i < entries; ++i) {
            const std::size_t entry = directory + 16 + i * 8;
            if (!wanted.has_value() || bytes.u32(entry) == *wanted) {
                target = bytes.u32(entry + 4);
                break;
            }
        }
        if (!target.has_value()) {
            return std::nullopt;
        }
        const bool subdirectory = (*target & 0x80000000U) != 0;
        // The high bit marks a subdirectory: required at the first two levels, refused at the
        // last, which must point to data.
        if (subdirectory != (level < 2)) {
            return std::nullopt;
        }
        // Directory offsets count from the resource root, not from the current directory.
        directory = *root + (*target & 0x7FFFFFFFU);
        wanted.reset();
    }
    // Unlike those offsets, the data entry holds a memory address, so it needs mapping again.
    const std::optional<std::size_t> data = offsetOf(bytes.u32(directory));
    if (!data.has_value()) {
        return std::nullopt;
    }
    VersionInfo info;
    readBlock(bytes, *data, "", info);
    return info;
}

TEST(VersionResource, EachProgramSaysWhatItIs) {
    struct Row {
        const char* file;
        const char* title;
        const char* version;
        const char* description;
    };
    const Row rows[] = {
        {"split.exe", "Split", SPLIT_VERSION, "Split - divide un file in pezzi di ugual taglia"},
        {"build.exe", "Build", BUILD_VERSION, "Build - unisce i pezzi in un unico file"},
    };
    for (const Row& row : rows) {
        const Bytes bytes(readWholeFile(std::string(WINDOWS_BIN_DIR) + "/" + row.file));
        ASSERT_GT(bytes.size(), 0U) << row.file;
        const std::optional<VersionInfo> info = readVersionResource(bytes);
        ASSERT_TRUE(info.has_value()) << row.file << ": no version resource";
        const std::string version = row.version;
        // "2.1" splits into 2 and 1, expected as 0x00020001.
        const std::uint32_t major = std::stoul(version.substr(0, version.find('.')));
        const std::uint32_t minor = std::stoul(version.substr(version.find('.') + 1));
        EXPECT_EQ(info->fileVersionMs, major << 16 | minor) << row.file;
        EXPECT_EQ(info->fileVersionLs, 0U) << row.file;
        EXPECT_EQ(info->productVersionMs, major << 16 | minor) << row.file;
        const std::map<std::string, std::string> expected = {
            {"FileDescription", row.description}, {"FileVersion", version},
            {"InternalName", row.title},          {"OriginalFilename", row.file},
            {"ProductName", row.title},           {"ProductVersion", version},
        };
        // Comparing whole maps makes an extra string fail as well as a missing one.
        EXPECT_EQ(info->strings, expected) << row.file;
    }
}

} // namespace
