#include "text_streams_platform.h"

#include <windows.h>

namespace {

HANDLE handleFor(int handle) {
    return GetStdHandle(handle == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool isConsole(HANDLE target) {
    DWORD mode = 0;
    return GetFileType(target) == FILE_TYPE_CHAR && GetConsoleMode(target, &mode) != FALSE;
}

// The length of the UTF-8 sequence that `lead` begins; 1 for a byte that begins none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead <= 0xEF ? 3 : 1;
    }
    return lead >= 0xC2 ? 2 : 1;
}

// The bytes at the end of `bytes` that begin a UTF-8 sequence not yet complete.
std::size_t incompleteTail(const char* bytes, std::size_t count) {
    for (std::size_t back = 1; back <= 3 && back <= count; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[count - back]);
        if ((byte & 0xC0) != 0x80) {
            return sequenceLength(byte) > back ? back : 0;
        }
    }
    return 0;
}

// A console is written characters, so that it shows them whatever its code page: the
// text is UTF-8 here (see standardHandleShowsUtf8), and a sequence cut at the end of one
// write is completed by the next.
void writeConsoleText(int handle, HANDLE target, const char* bytes, std::size_t count) {
    static char carried[2][4];
    static std::size_t carriedCount[2];
    const int slot = handle == 1 ? 0 : 1;
    while (count > 0) {
        char chunk[1024];
        std::size_t used = carriedCount[slot];
        for (std::size_t i = 0; i < used; ++i) {
            chunk[i] = carried[slot][i];
        }
        const std::size_t taken = count < sizeof chunk - used ? count : sizeof chunk - used;
        for (std::size_t i = 0; i < taken; ++i) {
            chunk[used + i] = bytes[i];
        }
        used += taken;
        bytes += taken;
        count -= taken;
        carriedCount[slot] = incompleteTail(chunk, used);
        used -= carriedCount[slot];
        for (std::size_t i = 0; i < carriedCount[slot]; ++i) {
            carried[slot][i] = chunk[used + i];
        }
        wchar_t characters[1024];
        const int length =
            used == 0
                ? 0
                : MultiByteToWideChar(CP_UTF8, 0, chunk, static_cast<int>(used), characters, 1024);
        for (int done = 0; done < length;) {
            DWORD written = 0;
            if (WriteConsoleW(target, characters + done, static_cast<DWORD>(length - done),
                              &written, nullptr) == FALSE ||
                written == 0) {
                return; // a console stream that cannot be written is given up silently
            }
            done += static_cast<int>(written);
        }
    }
}

} // namespace

// Redirected, the bytes are written as they are: line ends are already CR LF, the own
// texts CP850, names in the ANSI code page.
void writeStandardHandle(int handle, const char* bytes, std::size_t count) {
    HANDLE target = handleFor(handle);
    if (target == nullptr || target == INVALID_HANDLE_VALUE) {
        return;
    }
    if (standardHandleIsTerminal(handle)) {
        writeConsoleText(handle, target, bytes, count);
        return;
    }
    while (count > 0) {
        DWORD chunk = count > 65536 ? 65536 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (WriteFile(target, bytes, chunk, &written, nullptr) == FALSE || written == 0) {
            return; // a console stream that cannot be written is given up silently
        }
        bytes += written;
        count -= written;
    }
}

bool standardHandleIsTerminal(int handle) {
    static const bool output = isConsole(handleFor(1));
    static const bool error = isConsole(handleFor(2));
    return handle == 1 ? output : error;
}

std::size_t standardHandleColumns(int handle) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!standardHandleIsTerminal(handle) ||
        GetConsoleScreenBufferInfo(handleFor(handle), &info) == FALSE || info.dwSize.X <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(info.dwSize.X);
}

// A console is written characters (writeConsoleText), from UTF-8.
bool standardHandleShowsUtf8(int handle) {
    return standardHandleIsTerminal(handle);
}

// Names are UTF-8; redirected output has them in the ANSI code page, as the programs
// have always written them there. A character it lacks, or a byte that is no UTF-8,
// stands as '?'.
std::size_t redirectedNameCharacter(const char* name, std::size_t& taken, char* out) {
    const auto lead = static_cast<unsigned char>(name[0]);
    taken = 1;
    if (lead < 0x80) {
        out[0] = name[0];
        return 1;
    }
    std::size_t length = sequenceLength(lead);
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) {
            length = 1; // also stops at the name's end
        }
    }
    wchar_t character[2];
    const int units = length == 1 ? 0
                                  : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name,
                                                        static_cast<int>(length), character, 2);
    if (units <= 0) {
        out[0] = '?';
        return 1;
    }
    taken = length;
    BOOL lacking = FALSE;
    const int count =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, character, units, out, 4, "?", &lacking);
    if (count <= 0 || lacking != FALSE) {
        out[0] = '?';
        return 1;
    }
    return static_cast<std::size_t>(count);
}

const char* eraseToLineEnd() {
    return nullptr;
}
