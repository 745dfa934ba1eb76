// Hashes computed beside a copy, each on a thread of its own: the copy hands over the
// bytes it moves, which the line copies into blocks of its own, and each lane adds them
// to its SHA-256 in order. The copy waits only while every block is still being hashed.
//
// A line is owned by one handle, OwnedHashLine, and its threads are stopped and joined
// in one place, when the handle lets it go. The programs keep theirs in the run's state:
// fatalExit lets it go before it prints its text, so no lane is hashing while a run that
// failed ends; a signal ends the threads with the process, which is safe, since the hash
// library is started without its own clean-up at exit (sha256_posix.cpp).
#pragma once

#include "sha256.h"

#include <cstddef>
#include <memory>
#include <span>

struct HashLine;

// Stops the lanes' threads, joins them, and frees the line.
struct HashLineStop {
    void operator()(HashLine* line) const;
};
using OwnedHashLine = std::unique_ptr<HashLine, HashLineStop>;

// Starts a line of `lanes` hashes (1 or 2) into `line`, which stays empty unless
// Started: memory lacks, or the hash library or a thread cannot start (Failed).
enum class HashStart { Started, OutOfMemory, Failed };
HashStart startHashLine(std::size_t lanes, OwnedHashLine& line);

// Hands bytes to every lane.
void feedHashLine(HashLine& line, std::span<const unsigned char> bytes);

// Lane `lane` puts the digest of the bytes handed to it since its last finish into
// `digest`, and starts again, empty. The digest is there once awaitHashLine returns.
// Each finish hands a block over: it suits the end of a piece, not of every run of bytes.
void finishLane(HashLine& line, std::size_t lane, Sha256Digest* digest);

// Waits until every lane has hashed what it was handed; false when a hash failed.
bool awaitHashLine(HashLine& line);
