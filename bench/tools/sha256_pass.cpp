// One SHA-256 pass over files, each read in 128 KiB reads and hashed by OpenSSL's EVP
// interface: the cost of the hash alone, which split and build /verifica hide behind
// their copy. Prints each digest, as sha256sum does.
//
//   sha256_pass FILE...
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    std::vector<unsigned char> buffer(std::size_t{128} * 1024);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    for (int i = 1; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY);
        if (fd < 0 || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
            std::perror(argv[i]);
            return 1;
        }
        ssize_t got = 0;
        while ((got = read(fd, buffer.data(), buffer.size())) > 0) {
            EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(got));
        }
        close(fd);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (got < 0 || EVP_DigestFinal_ex(context, digest, &length) != 1) {
            std::perror(argv[i]);
            return 1;
        }
        for (unsigned int k = 0; k < length; ++k) {
            std::printf("%02x", digest[k]);
        }
        std::printf("  %s\n", argv[i]);
    }
    EVP_MD_CTX_free(context);
    return 0;
}
