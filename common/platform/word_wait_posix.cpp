// Linux sleeps on the word itself (a private futex); elsewhere the C++ library's own
// wait on an atomic does the same, with its spinning.
#include "word_wait.h"

#if defined(SPLIT_BUILD_FUTEX)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The word as the kernel sees it: an atomic of 32 bits is the plain word in memory.
std::uint32_t* addressOf(std::atomic<std::uint32_t>& word) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    return reinterpret_cast<std::uint32_t*>(&word); // NOLINT: the futex word
}

long futexCall(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value) {
    return syscall(SYS_futex, addressOf(word), operation, value, nullptr, nullptr, 0);
}

} // namespace

void sleepWhileWordIs(std::atomic<std::uint32_t>& word, std::uint32_t value) {
    // The kernel sleeps only while the word still holds the value: a change made before
    // the call is never slept through.
    futexCall(word, FUTEX_WAIT_PRIVATE, value);
}

void wakeAllOnWord(std::atomic<std::uint32_t>& word) {
    futexCall(word, FUTEX_WAKE_PRIVATE, 0x7FFFFFFF);
}

void wakeOneOnWord(std::atomic<std::uint32_t>& word) {
    futexCall(word, FUTEX_WAKE_PRIVATE, 1);
}
#else
void sleepWhileWordIs(std::atomic<std::uint32_t>& word, std::uint32_t value) {
    word.wait(value);
}

void wakeAllOnWord(std::atomic<std::uint32_t>& word) {
    word.notify_all();
}

void wakeOneOnWord(std::atomic<std::uint32_t>& word) {
    word.notify_one();
}
#endif
