#include "text_streams_platform.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

void writeStandardHandle(int handle, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = write(handle, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // a console stream that cannot be written is given up silently
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

bool standardHandleIsTerminal(int handle) {
    return isatty(handle) == 1;
}

std::size_t standardHandleColumns(int handle) {
    struct winsize size {};
    if (ioctl(handle, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

const char* eraseToLineEnd() {
    return "\x1b[K";
}

// The character set of the user's locale, asked without leaving the process in that
// locale (nothing else here depends on it) and without allocating.
bool standardHandleShowsUtf8(int handle) {
    if (!standardHandleIsTerminal(handle)) {
        return false;
    }
    const char* current = setlocale(LC_CTYPE, nullptr);
    char saved[256] = "C";
    if (current != nullptr) {
        const std::size_t length = std::strlen(current);
        if (length >= sizeof saved) {
            return false;
        }
        std::memcpy(saved, current, length + 1);
    }
    bool utf8 = false;
    if (setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    }
    setlocale(LC_CTYPE, saved);
    return utf8;
}

// A POSIX name is bytes, written as they are.
std::size_t redirectedNameCharacter(const char* name, std::size_t& taken, char* out) {
    out[0] = name[0];
    taken = 1;
    return 1;
}
