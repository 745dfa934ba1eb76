// Stands in for OpenSSL's libcrypto under the fault library's hash=fail rule: the
// programs open this library in its place and look up their functions in it. Its own
// EVP_DigestUpdate fails, as a hash library that cannot compute; every other function is
// found in libcrypto, which it links.
#include <cstddef>

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int EVP_DigestUpdate(void* /*context*/, const void* /*data*/, std::size_t /*count*/) {
    return 0;
}
