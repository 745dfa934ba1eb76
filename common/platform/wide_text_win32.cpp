#include "wide_text.h"

#include <iterator>
#include <new>
#include <utility>

#include <windows.h>

namespace {

// The full form of a path past this length takes the long form; a little below the
// limit of 260, since a folder's own limit is 248.
constexpr DWORD longPathFrom = 248;

bool startsWith(const wchar_t* text, const wchar_t* prefix) {
    for (; *prefix != L'\0'; ++text, ++prefix) {
        if (*text != *prefix) {
            return false;
        }
    }
    return true;
}

} // namespace

int utf8ToWide(std::string_view text, wchar_t* out, int room) {
    if (text.empty()) {
        if (room < 1) {
            return -1;
        }
        out[0] = L'\0';
        return 0;
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), out, room - 1);
    if (length <= 0) {
        return -1;
    }
    out[length] = L'\0';
    return length;
}

std::unique_ptr<char[]> wideToUtf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[size > 0 ? size : 1]);
    if (bytes == nullptr) {
        return nullptr;
    }
    bytes[0] = '\0';
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.get(), size, nullptr, nullptr);
    }
    return bytes;
}

bool isValidUtf16(const wchar_t* text) {
    for (; *text != L'\0'; ++text) {
        const auto unit = static_cast<unsigned>(*text);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const auto next = static_cast<unsigned>(text[1]);
            if (next < 0xDC00 || next > 0xDFFF) {
                return false;
            }
            ++text;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

bool makeWidePath(const char* name, WidePath& path) {
    path.text = nullptr;
    const std::string_view text(name);
    const int length = text.empty()
                           ? 0
                           : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                 static_cast<int>(text.size()), nullptr, 0);
    if (!text.empty() && length <= 0) {
        return false;
    }
    // The name itself, in the short buffer when it fits there.
    std::unique_ptr<wchar_t[]> converted;
    wchar_t* wide = path.shortForm;
    if (length + 1 > static_cast<int>(std::size(path.shortForm))) {
        converted.reset(new (std::nothrow) wchar_t[length + 1]);
        if (converted == nullptr) {
            return false;
        }
        wide = converted.get();
    }
    if (utf8ToWide(text, wide, length + 1) < 0) {
        return false;
    }
    // Already a long form or a device path: taken as it is.
    if (startsWith(wide, L"\\\\?\\") || startsWith(wide, L"\\\\.\\")) {
        path.longForm = std::move(converted);
        path.text = wide;
        return true;
    }
    // A full form that cannot be made (size 0) leaves the name as it was given, too.
    const DWORD fullSize = GetFullPathNameW(wide, 0, nullptr, nullptr);
    if (fullSize < longPathFrom) {
        path.longForm = std::move(converted);
        path.text = wide;
        return true;
    }
    // \\?\ and the full path; a UNC path \\server\share\... becomes \\?\UNC\server\share\...
    constexpr DWORD prefixRoom = 8;
    std::unique_ptr<wchar_t[]> full(new (std::nothrow) wchar_t[fullSize + prefixRoom]);
    if (full == nullptr) {
        return false;
    }
    const DWORD fullLength = GetFullPathNameW(wide, fullSize, full.get() + prefixRoom, nullptr);
    if (fullLength == 0 || fullLength >= fullSize) {
        return false;
    }
    wchar_t* fullPath = full.get() + prefixRoom;
    const bool unc = startsWith(fullPath, L"\\\\");
    const wchar_t* prefix = unc ? L"\\\\?\\UNC" : L"\\\\?\\";
    const std::size_t prefixLength = unc ? 7 : 4;
    // The UNC form keeps one of the two leading backslashes.
    wchar_t* start = unc ? fullPath + 1 - prefixLength : fullPath - prefixLength;
    for (std::size_t i = 0; i < prefixLength; ++i) {
        start[i] = prefix[i];
    }
    path.longForm = std::move(full);
    path.text = start;
    return true;
}
