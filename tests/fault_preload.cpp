// A library preloaded (LD_PRELOAD) into the programs by the integration cases, to
// provoke the faults that strace cannot fake faithfully. FAULT_INJECT holds a list of
// rules separated by commas:
//
//   new=SIZE        the first request of exactly SIZE bytes through operator new,
//   new=SIZE#N      or the N-th one, fails (bad_alloc, or nullptr for nothrow forms);
//   write=COUNT     every write() moves at most COUNT bytes, as a full disk or a pipe
//   read=COUNT      may; every read() and pread() returns at most COUNT bytes.
//   slow=MS         every write() to a regular file other than the standard streams,
//                   and every copy_file_range(), first waits MS milliseconds, as slow
//                   removable media do.
//   copy=COUNT      every copy_file_range() moves at most COUNT bytes;
//   copyfail=N      the N-th copy_file_range() and every one after it fail with EIO, as
//                   a copy inside the kernel that meets a bad block: the calls before
//                   it moved their bytes.
//   hash=fail       every EVP_DigestUpdate() of OpenSSL's libcrypto fails, as a hash
//                   library that cannot compute: dlopen() of libcrypto opens instead
//                   libfailing_crypto.so, beside this library, whose EVP_DigestUpdate
//                   fails and which takes the rest from libcrypto.
//   dlopen=fail     dlopen() of OpenSSL's libcrypto fails, as where it is not installed.
//   thread=fail     every pthread_create() fails with EAGAIN, as when the system has
//                   no room for one more thread.
//   ino=NAME:PATH   fstat() of a file open under a name whose last part is NAME, and
//                   stat() of such a name, report the device and inode number of PATH,
//                   as a file system whose numbers collide would: the programs must then
//                   take it for that file.
//
// Everything else is passed to the next definition (the C++ runtime's, or the
// sanitizer's when the programs are built with one).
#include <cerrno>
#include <ctime>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct Rules {
    std::size_t failSize = 0; // 0: no allocation fails
    long failOrdinal = 1;
    std::size_t writeLimit = 0; // 0: writes are not cut
    std::size_t readLimit = 0;
    long slowMs = 0; // 0: writes are not delayed
    std::size_t copyLimit = 0;
    long copyFailOrdinal = 0; // 0: kernel copies do not fail
    bool hashFails = false;
    bool cryptoMissing = false;
    bool threadFails = false;
    char identityOf[256] = {}; // ino=: the name whose fstat() is faked, "" for none
    char identityFrom[256] = {};
};

// Copies `text` up to the first of `stops` (or its end) into `field`; moves past it.
void copyField(const char*& text, char* field, std::size_t size, const char* stops) {
    std::size_t length = std::strcspn(text, stops);
    std::size_t kept = length < size - 1 ? length : size - 1;
    std::memcpy(field, text, kept);
    field[kept] = '\0';
    text += length;
}

std::size_t parseNumber(const char*& text) {
    std::size_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + static_cast<std::size_t>(*text++ - '0');
    }
    return value;
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Read on first use; no allocation is made while reading it.
const Rules& rules() {
    static const Rules parsed = [] {
        Rules result;
        const char* text = std::getenv("FAULT_INJECT");
        while (text != nullptr && *text != '\0') {
            if (startsWith(text, "new=")) {
                text += 4;
                result.failSize = parseNumber(text);
                if (*text == '#') {
                    ++text;
                    result.failOrdinal = static_cast<long>(parseNumber(text));
                }
            } else if (startsWith(text, "write=")) {
                text += 6;
                result.writeLimit = parseNumber(text);
            } else if (startsWith(text, "read=")) {
                text += 5;
                result.readLimit = parseNumber(text);
            } else if (startsWith(text, "copy=")) {
                text += 5;
                result.copyLimit = parseNumber(text);
            } else if (startsWith(text, "copyfail=")) {
                text += 9;
                result.copyFailOrdinal = static_cast<long>(parseNumber(text));
            } else if (startsWith(text, "ino=")) {
                text += 4;
                copyField(text, result.identityOf, sizeof result.identityOf, ":,");
                if (*text == ':') {
                    ++text;
                    copyField(text, result.identityFrom, sizeof result.identityFrom, ",");
                }
            } else if (startsWith(text, "hash=fail")) {
                result.hashFails = true;
            } else if (startsWith(text, "dlopen=fail")) {
                result.cryptoMissing = true;
            } else if (startsWith(text, "thread=fail")) {
                result.threadFails = true;
            } else if (startsWith(text, "slow=")) {
                text += 5;
                result.slowMs = static_cast<long>(parseNumber(text));
            }
            text = std::strchr(text, ',');
            if (text != nullptr) {
                ++text;
            }
        }
        return result;
    }();
    return parsed;
}

std::atomic<long> matchingRequests{0};

// libstdc++'s nothrow forms call the plain ones, and its new[] calls new; under the
// sanitizers they do not. So that one request counts once in any build, only the
// outermost of these calls judges it.
thread_local int allocationDepth = 0;

struct AllocationCall {
    AllocationCall() { ++allocationDepth; }
    ~AllocationCall() { --allocationDepth; }
    AllocationCall(const AllocationCall&) = delete;
    AllocationCall& operator=(const AllocationCall&) = delete;
};

bool allocationFails(std::size_t size) {
    const Rules& r = rules();
    return allocationDepth == 1 && r.failSize != 0 && size == r.failSize &&
           ++matchingRequests == r.failOrdinal;
}

template <typename Function> Function next(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) {
        std::abort();
    }
    return reinterpret_cast<Function>(symbol); // NOLINT: the symbol is a function
}

using Allocate = void* (*)(std::size_t);
using AllocateNothrow = void* (*)(std::size_t, const std::nothrow_t&);

void waitAsSlowMedia() {
    struct timespec pause {
        rules().slowMs / 1000, rules().slowMs % 1000 * 1000000
    };
    nanosleep(&pause, nullptr);
}

std::atomic<long> kernelCopies{0};

} // namespace

// Memory obtained here is freed by the runtime's own operator delete, unchanged.
// NOLINTNEXTLINE(misc-new-delete-overloads)
void* operator new(std::size_t size) {
    static const auto real = next<Allocate>("_Znwm");
    AllocationCall call;
    if (allocationFails(size)) {
        throw std::bad_alloc();
    }
    return real(size);
}

// NOLINTNEXTLINE(misc-new-delete-overloads)
void* operator new[](std::size_t size) {
    static const auto real = next<Allocate>("_Znam");
    AllocationCall call;
    if (allocationFails(size)) {
        throw std::bad_alloc();
    }
    return real(size);
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
    static const auto real = next<AllocateNothrow>("_ZnwmRKSt9nothrow_t");
    AllocationCall call;
    return allocationFails(size) ? nullptr : real(size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    static const auto real = next<AllocateNothrow>("_ZnamRKSt9nothrow_t");
    AllocationCall call;
    return allocationFails(size) ? nullptr : real(size, tag);
}

// The C library names the parameters with reserved identifiers.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t write(int fd, const void* buffer, std::size_t count) {
    using Write = ssize_t (*)(int, const void*, std::size_t);
    static const auto real = next<Write>("write");
    struct stat file {};
    if (rules().slowMs != 0 && fd > 2 && fstat(fd, &file) == 0 && S_ISREG(file.st_mode)) {
        waitAsSlowMedia();
    }
    std::size_t limit = rules().writeLimit;
    return real(fd, buffer, limit != 0 && count > limit ? limit : count);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
    using Read = ssize_t (*)(int, void*, std::size_t);
    static const auto real = next<Read>("read");
    std::size_t limit = rules().readLimit;
    return real(fd, buffer, limit != 0 && count > limit ? limit : count);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
    using Read = ssize_t (*)(int, void*, std::size_t, off_t);
    static const auto real = next<Read>("pread");
    std::size_t limit = rules().readLimit;
    return real(fd, buffer, limit != 0 && count > limit ? limit : count, offset);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset,
                                   std::size_t count, unsigned int flags) {
    using Copy = ssize_t (*)(int, off64_t*, int, off64_t*, std::size_t, unsigned int);
    static const auto real = next<Copy>("copy_file_range");
    const Rules& r = rules();
    if (r.copyFailOrdinal != 0 && ++kernelCopies >= r.copyFailOrdinal) {
        errno = EIO;
        return -1;
    }
    if (r.slowMs != 0) {
        waitAsSlowMedia();
    }
    std::size_t limit = r.copyLimit;
    return real(in, inOffset, out, outOffset, limit != 0 && count > limit ? limit : count, flags);
}

namespace {

// The library that stands in for libcrypto under hash=fail: it lies beside this one.
const char* failingCryptoPath() {
    static char path[4096];
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&failingCryptoPath), &self) == 0 || // NOLINT: an address
        self.dli_fname == nullptr) {
        return nullptr;
    }
    const char* slash = std::strrchr(self.dli_fname, '/');
    const std::size_t folder =
        slash != nullptr ? static_cast<std::size_t>(slash - self.dli_fname) + 1 : 0;
    constexpr char name[] = "libfailing_crypto.so";
    if (folder + sizeof name > sizeof path) {
        return nullptr;
    }
    std::memcpy(path, self.dli_fname, folder);
    std::memcpy(path + folder, name, sizeof name);
    return path;
}

} // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" void* dlopen(const char* file, int mode) noexcept {
    using Open = void* (*)(const char*, int);
    static const auto real = next<Open>("dlopen");
    if (file != nullptr && std::strstr(file, "libcrypto") != nullptr) {
        if (rules().cryptoMissing) {
            return nullptr;
        }
        if (rules().hashFails) {
            return real(failingCryptoPath(), mode);
        }
    }
    return real(file, mode);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = next<Create>("pthread_create");
    return rules().threadFails ? EAGAIN : real(thread, attributes, routine, argument);
}

namespace {

// Whether `path` ends in the name of the ino= rule, as a whole last part.
bool hasFakedName(const char* path, std::size_t length) {
    const char* name = rules().identityOf;
    const std::size_t nameLength = std::strlen(name);
    return nameLength != 0 && length >= nameLength &&
           (length == nameLength || path[length - nameLength - 1] == '/') &&
           std::memcmp(path + length - nameLength, name, nameLength) == 0;
}

using Stat = int (*)(const char*, struct stat*);

// Gives `info` the identity of the rule's PATH.
void fakeIdentity(struct stat* info) {
    static const auto realStat = next<Stat>("stat");
    struct stat other {};
    if (realStat(rules().identityFrom, &other) == 0) {
        info->st_dev = other.st_dev;
        info->st_ino = other.st_ino;
    }
}

} // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int stat(const char* path, struct stat* info) {
    static const auto real = next<Stat>("stat");
    const int result = real(path, info);
    if (result == 0 && hasFakedName(path, std::strlen(path))) {
        fakeIdentity(info);
    }
    return result;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int fstat(int fd, struct stat* info) {
    using Fstat = int (*)(int, struct stat*);
    static const auto real = next<Fstat>("fstat");
    const int result = real(fd, info);
    if (result != 0 || rules().identityOf[0] == '\0') {
        return result;
    }
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length > 0 && hasFakedName(target, static_cast<std::size_t>(length))) {
        fakeIdentity(info);
    }
    return result;
}
