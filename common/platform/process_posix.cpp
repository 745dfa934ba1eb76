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

// Every signal whose default action ends the process: the ones a user or the system
// sends, those of a fault (a bad address, a bad instruction, an abort) and the real-time
// ones. SIGPIPE and SIGXFSZ are ignored from the start (prepareProcess).
const int endingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
};
constexpr std::size_t namedSignalCount = sizeof endingSignals / sizeof endingSignals[0];
// Room for the named ones and the real-time ones, whose numbers are known only at run
// time (SIGRTMIN and SIGRTMAX).
constexpr std::size_t signalRoom = namedSignalCount + 64;
int watchedSignals[signalRoom];
std::size_t watchedCount = 0;
struct sigaction previousActions[signalRoom];
void (*volatile endingRoutine)() = nullptr;
const char* volatile removedAtSignal = nullptr;
bool watching = false;

void listEndingSignals() {
    watchedCount = 0;
    for (int number : endingSignals) {
        watchedSignals[watchedCount++] = number;
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX && watchedCount < signalRoom; ++number) {
        watchedSignals[watchedCount++] = number;
    }
}

const struct sigaction* previousActionOf(int number) {
    for (std::size_t i = 0; i < watchedCount; ++i) {
        if (watchedSignals[i] == number) {
            return &previousActions[i];
        }
    }
    return nullptr;
}

void endBySignal(int number, siginfo_t* info, void* context) {
    void (*routine)() = endingRoutine;
    if (routine != nullptr) {
        routine();
    }
    const char* removed = removedAtSignal;
    if (removed != nullptr) {
        unlink(removed);
    }
    // A handler that was there before (a sanitizer's, for a fault) takes the signal on.
    const struct sigaction* previous = previousActionOf(number);
    if (previous != nullptr && (previous->sa_flags & SA_SIGINFO) != 0 &&
        previous->sa_sigaction != nullptr) {
        previous->sa_sigaction(number, info, context);
    } else if (previous != nullptr && previous->sa_handler != SIG_DFL &&
               previous->sa_handler != SIG_IGN) {
        previous->sa_handler(number);
    }
    // Delivered once this handler returns, now with the default action: the process
    // ends by the signal, as its caller expects. A fault (SIGSEGV and the like) comes
    // again at the instruction that caused it, with the same end.
    signal(number, SIG_DFL);
    raise(number);
}

void watchEndingSignals() {
    if (watching) {
        return;
    }
    listEndingSignals();
    struct sigaction action {};
    action.sa_sigaction = endBySignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < watchedCount; ++i) {
        sigaddset(&action.sa_mask, watchedSignals[i]);
    }
    for (std::size_t i = 0; i < watchedCount; ++i) {
        sigaction(watchedSignals[i], nullptr, &previousActions[i]);
        // A signal that the caller ignores (nohup, trap '' HUP) stays ignored: it would
        // otherwise end a process that was meant to live through it.
        if ((previousActions[i].sa_flags & SA_SIGINFO) != 0 ||
            previousActions[i].sa_handler != SIG_IGN) {
            sigaction(watchedSignals[i], &action, nullptr);
        }
    }
    watching = true;
}

// What was there before is put back once nothing is left to do at a signal.
void unwatchWhenIdle() {
    if (!watching || endingRoutine != nullptr || removedAtSignal != nullptr) {
        return;
    }
    for (std::size_t i = 0; i < watchedCount; ++i) {
        sigaction(watchedSignals[i], &previousActions[i], nullptr);
    }
    watching = false;
}

} // namespace

void setEndingSignalRoutine(void (*routine)()) {
    endingRoutine = routine;
    if (routine != nullptr) {
        watchEndingSignals();
    } else {
        unwatchWhenIdle();
    }
}

void setRemovedAtSignal(const char* path) {
    removedAtSignal = path;
    if (path != nullptr) {
        watchEndingSignals();
    } else {
        unwatchWhenIdle();
    }
}

void prepareProcess() {
    occupyClosedStandardDescriptors();
    // The failing write then reports EPIPE or EFBIG, which the callers handle.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

ArgumentsOutcome argumentsAsTyped(int& /*argc*/, char**& /*argv*/) {
    return ArgumentsOutcome::Taken;
}
