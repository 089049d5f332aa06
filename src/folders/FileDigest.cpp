#include "FileDigest.hpp"

#include "folders/FileDuplicateFinder.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillaby {

namespace {

// Fetched once: the implicit fetch inside EVP_sha256() costs a lookup per file,
// which shows on trees of many small files.
const EVP_MD* sha256() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

struct ContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); } // a failure to close changes nothing we read
};

} // namespace

std::optional<FileDigest> FileDigest::of(const std::filesystem::path& path,
                                         std::optional<std::int64_t> limit,
                                         std::vector<unsigned char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    FileCloser closer{fd};
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return std::nullopt; // a fifo or device swapped in is never read
    }
    thread_local std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    const EVP_MD* md = sha256();
    if (!context || !md || EVP_DigestInit_ex2(context.get(), md, nullptr) != 1) {
        return std::nullopt;
    }
    FileDigest out;
    out.sizeAtOpen = st.st_size;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    std::int64_t remaining = limit ? std::max<std::int64_t>(*limit, 0) : INT64_MAX;
    const std::int64_t want = std::min<std::int64_t>(remaining, st.st_size);
    if (want > static_cast<std::int64_t>(FileDuplicateFinder::kReadChunk) / 2) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    if (buffer.size() < FileDuplicateFinder::kReadChunk) {
        buffer.resize(FileDuplicateFinder::kReadChunk);
    }
    while (remaining > 0) {
        const auto size = static_cast<std::size_t>(
            std::min<std::int64_t>(remaining, FileDuplicateFinder::kReadChunk));
        const ssize_t n = ::read(fd, buffer.data(), size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break; // end of file, or a read error: digest what was read
        }
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(n));
        out.bytesRead += n;
        remaining -= n;
    }
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), out.sha.data(), &length) != 1 ||
        length != out.sha.size()) {
        return std::nullopt;
    }
    return out;
}

std::string FileDigest::hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(sha.size() * 2);
    for (const unsigned char b : sha) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0f]);
    }
    return text;
}

} // namespace quillaby
