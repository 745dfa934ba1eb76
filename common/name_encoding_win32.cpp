#include "name_encoding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <windows.h>

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The code page whose reader takes the part: cmd.exe reads a batch file in the console's
// output code page (the OEM one when no console is attached), build's list in the ANSI one.
UINT codePageOf(ReminderPart part) {
    if (part == ReminderPart::ListSection) {
        return GetACP();
    }
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetOEMCP();
}

} // namespace

// A name the code page cannot hold whole is written in UTF-8, which a console in code
// page 65001 runs and the list form always reads; so is a name when memory lacks for its
// conversion.
bool writeReminderName(ByteStream* file, std::string_view name, ReminderPart part) {
    const UINT codePage = codePageOf(part);
    if (isAscii(name) || codePage == CP_UTF8) {
        return writeText(file, name);
    }
    const int size = static_cast<int>(name.size());
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    std::unique_ptr<wchar_t[]> wide(units > 0 ? new (std::nothrow) wchar_t[units] : nullptr);
    if (wide == nullptr) {
        return writeText(file, name);
    }
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, wide.get(), units);
    BOOL lacking = FALSE;
    const int bytes = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.get(), units,
                                          nullptr, 0, nullptr, &lacking);
    std::unique_ptr<char[]> converted(bytes > 0 ? new (std::nothrow) char[bytes] : nullptr);
    if (converted == nullptr || lacking != FALSE) {
        return writeText(file, name);
    }
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.get(), units, converted.get(), bytes,
                        nullptr, &lacking);
    if (lacking != FALSE) {
        return writeText(file, name);
    }
    return writeText(file, std::string_view(converted.get(), static_cast<std::size_t>(bytes)));
}

// Editors save lists in UTF-8 today, in the ANSI code page before; a line that is valid
// UTF-8 and not plain ASCII is seldom anything else.
std::size_t nameOfListLine(std::string_view line, char* out, std::size_t room) {
    const int size = static_cast<int>(line.size());
    wchar_t wide[128];
    const bool utf8 = isAscii(line) || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                                           line.data(), size, nullptr, 0) > 0;
    const int units = utf8 || size == 0 || size > 128
                          ? 0
                          : MultiByteToWideChar(CP_ACP, 0, line.data(), size, wide, 128);
    if (utf8 || units <= 0) {
        const std::size_t length = line.size() < room ? line.size() : room;
        std::memcpy(out, line.data(), length);
        return length;
    }
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide, units, out, static_cast<int>(room), nullptr, nullptr);
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}
