// Windows sleeps on the word itself: WaitOnAddress (Windows 8 and later).
#include "word_wait.h"

#include <windows.h>

void sleepWhileWordIs(std::atomic<std::uint32_t>& word, std::uint32_t value) {
    WaitOnAddress(&word, &value, sizeof value, INFINITE);
}

void wakeAllOnWord(std::atomic<std::uint32_t>& word) {
    WakeByAddressAll(&word);
}

void wakeOneOnWord(std::atomic<std::uint32_t>& word) {
    WakeByAddressSingle(&word);
}
