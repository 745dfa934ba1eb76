// RICORDA.SHA256: the SHA-256 of every piece and of the source, beside the first piece,
// in the format that `sha256sum -c` and 7-Zip read: one line a file, 64 lowercase hex
// digits, two blanks, the name, CR LF.
#pragma once

#include "byte_stream.h"
#include "piece_list.h"
#include "sha256.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

constexpr char sumsFileName[] = "RICORDA.SHA256";

// The path of the file `name` in the folder of `firstPiece` (`name` alone when that
// folder is the current one), in memory of its own; nullptr only when memory lacks, so
// that a lack of memory never reads or writes a file of another folder.
std::unique_ptr<char[]> pathBesideFirstPiece(std::string_view firstPiece, std::string_view name);

// Writes one line. A name holding a backslash, a line feed or a carriage return is
// written as sha256sum writes it: the line begins with a backslash, and those three are
// written \\, \n and \r.
bool writeSumsLine(ByteStream* file, const Sha256Digest& digest, std::string_view name);

// The name of a file as seen from the folder `from`: its folder `folder` and its last part
// `last`, both folders absolute with '/' between their parts (absoluteFolderOf). A file
// beside it is named by its last part alone, one elsewhere by its path relative to it,
// "../" where it must climb; one with no relative path from it (another drive on
// Windows) by its absolute path. nullptr when memory lacks.
std::unique_ptr<char[]> nameSeenFrom(std::string_view from, std::string_view folder,
                                     std::string_view last);

// The lines of a sums file: the names, read back from their escaped form, and the digests,
// in the order of the file.
struct SumsLines {
    PieceList names;
    std::unique_ptr<Sha256Digest[]> digests;
    std::size_t capacity = 0;

    SumsLines() = default;
    SumsLines(const SumsLines&) = delete;
    SumsLines& operator=(const SumsLines&) = delete;
    ~SumsLines() { releasePieceList(names); }
};

// What the reading of a sums file found.
enum class SumsRead {
    Ok,
    Missing,     // no such file, or it cannot be read
    BadLine,     // a line that is no digest and name
    OutOfMemory, // no room for a line
};

// Reads the sums file at `path` through `buffer` into `lines`. What other tools and
// editors leave is read too: lines ending in LF, CR LF or CR, the last one in nothing; a
// UTF-8 byte-order mark at the start; empty lines and a Ctrl-Z at the end; a digest in
// capitals and a name marked binary ('*').
SumsRead readSumsFile(const char* path, SumsLines& lines, std::span<unsigned char> buffer);

// Whether the lines of the sums file at `sumsPath` name the first `count` pieces of
// `pieces`, in order, then have one line more (the source's). A line's name is resolved
// from the sums file's folder, and, where it denotes nothing there, as given from the
// current folder (the sums files of earlier versions); it names the piece given at its
// place when both denote the same file, or, for a piece that is not there, when both
// stand at one place (the same folder, the same last part). Other names, another order
// or another count of lines: OtherPieces, and `first` is the position of the first line
// that differs, counted from 1 (count + 1 when the lines are too few or too many).
enum class SumsMatch { Match, OtherPieces, OutOfMemory };
SumsMatch matchSumsLines(const char* sumsPath, const SumsLines& lines, const PieceList& pieces,
                         std::int64_t count, std::int64_t& first);
