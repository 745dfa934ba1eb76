// SHA-256 by the system's CNG (bcrypt.dll).
#include "sha256.h"

#include <new>

#include <windows.h>

#include <bcrypt.h>

struct Sha256 {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool failed = false;
};

namespace {

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

// A hash object of its own memory, which CNG allocates.
bool createHash(Sha256* hash) {
    return succeeded(BCryptCreateHash(hash->algorithm, &hash->hash, nullptr, 0, nullptr, 0, 0));
}

} // namespace

// CNG is part of every Windows.
bool openSha256Library() {
    return true;
}

const char* sha256LibraryName() {
    return "bcrypt.dll";
}

Sha256* startSha256() {
    auto* hash = new (std::nothrow) Sha256;
    if (hash == nullptr) {
        return nullptr;
    }
    if (!succeeded(
            BCryptOpenAlgorithmProvider(&hash->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !createHash(hash)) {
        freeSha256(hash);
        return nullptr;
    }
    return hash;
}

void addToSha256(Sha256* hash, std::span<const unsigned char> bytes) {
    // One call takes at most 4 GiB - 1 bytes; the copies hand over a buffer at a time.
    if (hash->hash == nullptr ||
        !succeeded(BCryptHashData(hash->hash, const_cast<PUCHAR>(bytes.data()),
                                  static_cast<ULONG>(bytes.size()), 0))) {
        hash->failed = true;
    }
}

bool finishSha256(Sha256* hash, Sha256Digest& digest) {
    bool ok = hash->hash != nullptr && !hash->failed &&
              succeeded(BCryptFinishHash(hash->hash, digest.data(),
                                         static_cast<ULONG>(digest.size()), 0));
    // A finished hash object cannot be used again: the next one is a new object.
    if (hash->hash != nullptr) {
        BCryptDestroyHash(hash->hash);
        hash->hash = nullptr;
    }
    hash->failed = !createHash(hash);
    return ok;
}

void freeSha256(Sha256* hash) {
    if (hash == nullptr) {
        return;
    }
    if (hash->hash != nullptr) {
        BCryptDestroyHash(hash->hash);
    }
    if (hash->algorithm != nullptr) {
        BCryptCloseAlgorithmProvider(hash->algorithm, 0);
    }
    delete hash;
}
