#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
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

const int endingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr std::size_t endingSignalCount = sizeof endingSignals / sizeof endingSignals[0];
struct sigaction previousActions[endingSignalCount];
void (*volatile endingRoutine)() = nullptr;
bool watching = false;

void endBySignal(int number) {
    void (*routine)() = endingRoutine;
    if (routine != nullptr) {
        routine();
    }
    // Delivered once this handler returns, now with the default action: the process
    // ends by the signal, as its caller expects.
    signal(number, SIG_DFL);
    raise(number);
}

} // namespace

void setEndingSignalRoutine(void (*routine)()) {
    if (routine != nullptr) {
        endingRoutine = routine;
        if (watching) {
            return;
        }
        struct sigaction action {};
        action.sa_handler = endBySignal;
        sigemptyset(&action.sa_mask);
        for (int number : endingSignals) {
            sigaddset(&action.sa_mask, number);
        }
        for (std::size_t i = 0; i < endingSignalCount; ++i) {
            sigaction(endingSignals[i], nullptr, &previousActions[i]);
            // A signal that the caller ignores (nohup, trap '' HUP) stays ignored: it
            // would otherwise end a process that was meant to live through it.
            if (previousActions[i].sa_handler != SIG_IGN) {
                sigaction(endingSignals[i], &action, nullptr);
            }
        }
        watching = true;
    } else if (watching) {
        for (std::size_t i = 0; i < endingSignalCount; ++i) {
            sigaction(endingSignals[i], &previousActions[i], nullptr);
        }
        watching = false;
        endingRoutine = nullptr;
    }
}

void prepareProcess() {
    occupyClosedStandardDescriptors();
    // The failing write then reports EPIPE or EFBIG, which the callers handle.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool argumentsAsTyped(int& /*argc*/, char**& /*argv*/) {
    return true;
}
