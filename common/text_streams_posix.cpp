#include "text_streams.h"

#include <cerrno>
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
