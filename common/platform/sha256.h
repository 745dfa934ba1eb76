// SHA-256 from the system's library: OpenSSL's libcrypto on POSIX, CNG on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>

constexpr std::size_t sha256Size = 32;
using Sha256Digest = std::array<unsigned char, sha256Size>;

// Opens the library that computes the hash, once the run knows it needs it ("/verifica"),
// before anything is written: POSIX opens OpenSSL's libcrypto on demand, so that no other
// run loads it; Windows has CNG always. False when it cannot be opened (it is not
// installed); sha256LibraryName names it for the message.
bool openSha256Library();
const char* sha256LibraryName();

// A hash being computed; its record belongs to the platform.
struct Sha256;

// A new, empty hash; nullptr when the library cannot make one (memory, or the library
// was not opened).
Sha256* startSha256();

// Adds bytes to the hash.
void addToSha256(Sha256* hash, std::span<const unsigned char> bytes);

// The digest of the bytes added since the start or the last finish; the hash then
// starts again, empty. False when the library failed at any step since.
bool finishSha256(Sha256* hash, Sha256Digest& digest);

void freeSha256(Sha256* hash);

// Owns a hash: frees it when it goes.
struct Sha256Free {
    void operator()(Sha256* hash) const { freeSha256(hash); }
};
using OwnedSha256 = std::unique_ptr<Sha256, Sha256Free>;
