// Hashes computed beside a copy, each on a thread of its own: the copy hands over the
// bytes it moves, which the line copies into blocks of its own, and each lane adds them
// to its SHA-256 in order. The copy waits only when no block is free, and then for half of
// them; a lane that has caught up sleeps until three blocks wait for it, or the copy
// waits.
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
// `digest`, and starts again, empty; the copy goes on at once. Returns the finish's
// number in its lane, counted from 1: the digest is there once laneFinished tells so
// for that number, or awaitHashLine has returned. The finish is a mark among the bytes:
// it wakes no lane, and a piece's end costs no block of its own.
std::size_t finishLane(HashLine& line, std::size_t lane, Sha256Digest* digest);

// Whether lane `lane` has put out its digest number `finish`; never waits.
bool laneFinished(const HashLine& line, std::size_t lane, std::size_t finish);

// Whether a hash has failed so far, which makes the digests put out worth nothing.
bool hashLineFailed(const HashLine& line);

// Waits until every lane has hashed what it was handed; false when a hash failed.
bool awaitHashLine(HashLine& line);
