#include "text_streams.h"

#include <windows.h>

namespace {

HANDLE handleFor(int handle) {
    return GetStdHandle(handle == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

} // namespace

// The bytes are written as they are: line ends are already CR LF, texts already CP850.
void writeStandardHandle(int handle, const char* bytes, std::size_t count) {
    HANDLE target = handleFor(handle);
    if (target == nullptr || target == INVALID_HANDLE_VALUE) {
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
    HANDLE target = handleFor(handle);
    DWORD mode = 0;
    return GetFileType(target) == FILE_TYPE_CHAR && GetConsoleMode(target, &mode) != FALSE;
}

// The console shows the programs' code page 850 bytes itself.
bool standardHandleShowsUtf8(int /*handle*/) {
    return false;
}
