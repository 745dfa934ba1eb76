// Windows only: the programs hold names in UTF-8, the wide API takes UTF-16. Conversions
// between the two, and paths in the form the wide API opens whatever their length.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

// A path for the wide API: the name converted to UTF-16 and, when its full form does not
// fit the classic limit of 260 characters, that full form behind \\?\ (\\?\UNC\ for a
// UNC path), which the wide API opens at any length. A short path stays as it was given.
struct WidePath {
    const wchar_t* text = nullptr; // nullptr: the name could not be converted
    wchar_t shortForm[260];
    std::unique_ptr<wchar_t[]> longForm;
};

// Fills `path` from a UTF-8 name; false when the name is no UTF-8 or memory lacks.
bool makeWidePath(const char* name, WidePath& path);

// The UTF-16 form of UTF-8 text into `out` (with a terminating NUL, room for `room`
// characters); its length, or -1 when it does not fit or is no UTF-8.
int utf8ToWide(std::string_view text, wchar_t* out, int room);

// UTF-16 text in UTF-8, in memory of its own; nullptr when memory lacks.
std::unique_ptr<char[]> wideToUtf8(const wchar_t* text);

// Whether NUL-ended UTF-16 text is valid: every surrogate in a pair.
bool isValidUtf16(const wchar_t* text);
