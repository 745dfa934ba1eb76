// SHA-256 by OpenSSL's EVP interface, from libcrypto opened on demand: a run without
// "/verifica" loads nothing of it. Its headers give the types; the few functions used are
// looked up once, and the library stays open to the end of the process.
#include "sha256.h"

#include <cstdint>
#include <new>

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

// The library's versioned name, which its ABI is: OpenSSL 3 (Debian: libssl3).
constexpr char libraryName[] = "libcrypto.so.3";

// The note that tells packagers and tools the library this program opens on demand (the
// systemd convention for .note.dlopen: owner "FDO", type 0x407c0c0a, a JSON array).
constexpr char noteText[] = R"([{"feature":"verifica","description":"SHA-256 of /verifica",)"
                            R"("priority":"recommended","soname":["libcrypto.so.3"]}])";
constexpr std::uint32_t paddedTo4(std::uint32_t size) {
    return (size + 3) / 4 * 4;
}
struct DlopenNote {
    std::uint32_t nameSize;
    std::uint32_t descriptionSize;
    std::uint32_t type;
    char name[4];
    char description[paddedTo4(sizeof noteText)];
};
constexpr DlopenNote makeNote() {
    DlopenNote note{4, paddedTo4(sizeof noteText), 0x407c0c0a, {'F', 'D', 'O', '\0'}, {}};
    for (std::uint32_t i = 0; i < sizeof noteText; ++i) {
        note.description[i] = noteText[i];
    }
    return note;
}
[[gnu::section(".note.dlopen"), gnu::used, gnu::aligned(4)]] constexpr DlopenNote dlopenNote =
    makeNote();

// The functions of the library that the hash needs.
struct Crypto {
    decltype(&OPENSSL_init_crypto) initialise = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) begin = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) end = nullptr;
};
Crypto crypto;
bool opened = false;

template <typename Function> bool lookUp(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name)); // NOLINT: a function's address
    return function != nullptr;
}

} // namespace

bool openSha256Library() {
    if (opened) {
        return true;
    }
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    Crypto found;
    if (!lookUp(library, "OPENSSL_init_crypto", found.initialise) ||
        !lookUp(library, "EVP_MD_CTX_new", found.newContext) ||
        !lookUp(library, "EVP_MD_CTX_free", found.freeContext) ||
        !lookUp(library, "EVP_sha256", found.sha256) ||
        !lookUp(library, "EVP_DigestInit_ex", found.begin) ||
        !lookUp(library, "EVP_DigestUpdate", found.update) ||
        !lookUp(library, "EVP_DigestFinal_ex", found.end)) {
        dlclose(library);
        return false;
    }
    // The library cleans up after itself at exit unless told not to; a thread may still
    // be hashing then, when a run ends by a signal. The system's OpenSSL configuration is
    // not read: it can load other providers and modules, none of which a hash of the
    // built-in provider needs, and reading it costs 0.6 MiB.
    if (found.initialise(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) != 1) {
        return false;
    }
    crypto = found;
    opened = true;
    return true;
}

const char* sha256LibraryName() {
    return libraryName;
}

struct Sha256 {
    EVP_MD_CTX* context = nullptr;
    bool failed = false;
};

Sha256* startSha256() {
    if (!opened) {
        return nullptr;
    }
    auto* hash = new (std::nothrow) Sha256;
    if (hash == nullptr) {
        return nullptr;
    }
    hash->context = crypto.newContext();
    if (hash->context == nullptr || crypto.begin(hash->context, crypto.sha256(), nullptr) != 1) {
        freeSha256(hash);
        return nullptr;
    }
    return hash;
}

void addToSha256(Sha256* hash, std::span<const unsigned char> bytes) {
    if (crypto.update(hash->context, bytes.data(), bytes.size()) != 1) {
        hash->failed = true;
    }
}

bool finishSha256(Sha256* hash, Sha256Digest& digest) {
    unsigned int length = 0;
    bool ok = crypto.end(hash->context, digest.data(), &length) == 1 && length == digest.size() &&
              !hash->failed;
    hash->failed = crypto.begin(hash->context, crypto.sha256(), nullptr) != 1;
    return ok;
}

void freeSha256(Sha256* hash) {
    if (hash != nullptr) {
        if (hash->context != nullptr) {
            crypto.freeContext(hash->context);
        }
        delete hash;
    }
}
