#include "process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Descriptors 0, 1 and 2 that are closed get the null device, or, where there is none,
// the root folder, on which every write fails: either way the next file opened takes a
// higher number.
void occupyClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        int placeholder = open("/dev/null", O_RDWR);
        if (placeholder < 0) {
            placeholder = open("/", O_RDONLY | O_DIRECTORY);
        }
        if (placeholder >= 0 && placeholder != fd) {
            dup2(placeholder, fd);
            close(placeholder);
        }
    }
}

} // namespace

void prepareProcess() {
    occupyClosedStandardDescriptors();
    // The failing write then reports EPIPE or EFBIG, which the callers handle.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool argumentsAsTyped(int& /*argc*/, char**& /*argv*/) {
    return true;
}
