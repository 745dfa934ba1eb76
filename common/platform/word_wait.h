// Threads that sleep on a 32-bit word until another changes it and wakes them, as a
// futex (Linux) or WaitOnAddress (Windows) has them: no lock, and no spinning first, so
// that a sleep costs one call and a wake one call, and a wake is asked only by the side
// that knows someone sleeps.
#pragma once

#include <atomic>
#include <cstdint>

// Sleeps while `word` holds `value`; may return early (a signal, a spurious wake): the
// caller looks at the word again.
void sleepWhileWordIs(std::atomic<std::uint32_t>& word, std::uint32_t value);

// Wakes every thread, or one, asleep on `word`.
void wakeAllOnWord(std::atomic<std::uint32_t>& word);
void wakeOneOnWord(std::atomic<std::uint32_t>& word);
