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

// The name in the code page, into `converted`; false when the code page cannot hold it
// whole, or memory lacks for the conversion.
bool convertName(std::string_view name, UINT codePage, std::unique_ptr<char[]>& converted,
                 int& bytes) {
    const int size = static_cast<int>(name.size());
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    std::unique_ptr<wchar_t[]> wide(units > 0 ? new (std::nothrow) wchar_t[units] : nullptr);
    if (wide == nullptr) {
        return false;
    }
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, wide.get(), units);
    BOOL lacking = FALSE;
    bytes = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.get(), units, nullptr, 0,
                                nullptr, &lacking);
    converted.reset(bytes > 0 && lacking == FALSE ? new (std::nothrow) char[bytes] : nullptr);
    if (converted == nullptr) {
        return false;
    }
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.get(), units, converted.get(), bytes,
                        nullptr, &lacking);
    return lacking == FALSE;
}

} // namespace

bool nameFitsReminderPart(std::string_view name, ReminderPart part) {
    const UINT codePage = codePageOf(part);
    std::unique_ptr<char[]> converted;
    int bytes = 0;
    return isAscii(name) || codePage == CP_UTF8 || convertName(name, codePage, converted, bytes);
}

// A name the code page cannot hold whole is written in UTF-8, which a console in code
// page 65001 runs and the list form always reads; so is a name when memory lacks for its
// conversion.
bool writeReminderName(ByteStream* file, std::string_view name, ReminderPart part, bool inUtf8) {
    const UINT codePage = codePageOf(part);
    std::unique_ptr<char[]> converted;
    int bytes = 0;
    if (inUtf8 || isAscii(name) || codePage == CP_UTF8 ||
        !convertName(name, codePage, converted, bytes)) {
        return writeText(file, name);
    }
    return writeText(file, std::string_view(converted.get(), static_cast<std::size_t>(bytes)));
}

namespace {

// A line that is valid UTF-8 and not plain ASCII is seldom anything else: it is taken as
// it is; any other is converted from `codePage`.
bool lineInUtf8(std::string_view line, UINT codePage, char* out, std::size_t room,
                std::size_t& length) {
    const int size = static_cast<int>(line.size());
    const bool utf8 = isAscii(line) || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                                           line.data(), size, nullptr, 0) > 0;
    if (utf8 || size == 0) {
        length = line.size() < room ? line.size() : room;
        std::memcpy(out, line.data(), length);
        return true;
    }
    // One UTF-16 unit a byte of the line is enough.
    std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[line.size()]);
    if (wide == nullptr) {
        return false;
    }
    const int units = MultiByteToWideChar(codePage, 0, line.data(), size, wide.get(), size);
    const int bytes = units <= 0 ? 0
                                 : WideCharToMultiByte(CP_UTF8, 0, wide.get(), units, out,
                                                       static_cast<int>(room), nullptr, nullptr);
    length = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
    return true;
}

} // namespace

// Editors save lists in UTF-8 today, in the ANSI code page before.
bool nameOfListLine(std::string_view line, char* out, std::size_t room, std::size_t& length) {
    return lineInUtf8(line, GetACP(), out, room, length);
}

// split wrote the line in the code page of its console (the OEM one without a console)
// when every name had a form there, else in UTF-8; the console here is taken for it.
bool textOfCommandLine(std::string_view line, char* out, std::size_t room, std::size_t& length) {
    return lineInUtf8(line, codePageOf(ReminderPart::CommandLine), out, room, length);
}
