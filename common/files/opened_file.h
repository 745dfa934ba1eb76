// The record of what an open file is: filled by the platform's open, kept by the stream
// on it.
#pragma once

#include "file_system.h"

#include <cstdint>

// What an open file is, as found when it was opened. The identity is known for every
// file that can hold bytes; a device or a pipe may have none to tell (Windows), and a
// stream opened for reading may leave it to be asked when needed (queryStreamIdentity).
struct OpenedFile {
    FileIdentity identity;
    bool identityKnown = false;
    bool kernelCopyable = false; // a regular file whose bytes the kernel can move (Linux)
    bool holdsBytes = false;     // a regular file that is not empty
    bool sizeKnown = false;
    // A stream, whose size no status tells: a pipe, a FIFO, a character device, a socket,
    // a terminal; it is read to its end. A pipe or a FIFO is also `pipe`, which the kernel
    // can move bytes from (splice, Linux).
    bool stream = false;
    bool pipe = false;
    bool created = false;   // the open made the file: nothing stood at its name
    std::uint64_t size = 0; // the bytes it held when opened, when sizeKnown
};
