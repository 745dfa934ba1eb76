// SHA-256 by OpenSSL's EVP interface.
#include "sha256.h"

#include <new>

#include <openssl/crypto.h>
#include <openssl/evp.h>

struct Sha256 {
    EVP_MD_CTX* context = nullptr;
    bool failed = false;
};

Sha256* startSha256() {
    // The library cleans up after itself at exit unless told not to; a thread may still be
    // hashing then, when a run ends on an error. The system's OpenSSL configuration is not
    // read: it can load other providers and modules, none of which a hash of the built-in
    // provider needs, and reading it costs 0.6 MiB.
    if (OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) != 1) {
        return nullptr;
    }
    auto* hash = new (std::nothrow) Sha256;
    if (hash == nullptr) {
        return nullptr;
    }
    hash->context = EVP_MD_CTX_new();
    if (hash->context == nullptr || EVP_DigestInit_ex(hash->context, EVP_sha256(), nullptr) != 1) {
        freeSha256(hash);
        return nullptr;
    }
    return hash;
}

void addToSha256(Sha256* hash, std::span<const unsigned char> bytes) {
    if (EVP_DigestUpdate(hash->context, bytes.data(), bytes.size()) != 1) {
        hash->failed = true;
    }
}

bool finishSha256(Sha256* hash, Sha256Digest& digest) {
    unsigned int length = 0;
    bool ok = EVP_DigestFinal_ex(hash->context, digest.data(), &length) == 1 &&
              length == digest.size() && !hash->failed;
    hash->failed = EVP_DigestInit_ex(hash->context, EVP_sha256(), nullptr) != 1;
    return ok;
}

void freeSha256(Sha256* hash) {
    if (hash != nullptr) {
        EVP_MD_CTX_free(hash->context);
        delete hash;
    }
}
