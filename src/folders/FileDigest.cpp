#include "FileDigest.hpp"

#include "folders/FileDuplicateFinder.hpp"
#include "media/SharedLibrary.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace quillaby {

namespace {

// libcrypto is opened at the first SHA-256 rather than linked: resolving it
// was most of quillaby-cli's start, and most runs never need it.
struct Crypto {
    decltype(&EVP_MD_fetch) mdFetch = nullptr;
    decltype(&EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&EVP_DigestInit_ex2) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    // Fetched once: the implicit fetch inside EVP_sha256() costs a lookup
    // per file, which shows on trees of many small files.
    EVP_MD* sha256 = nullptr;
};

// Null when libcrypto or one of its functions is missing.
const Crypto* crypto() {
    static const Crypto* loaded = []() -> const Crypto* {
        static Crypto c;
        void* library = SharedLibrary::open("crypto", 3);
        if (!SharedLibrary::symbol(library, "EVP_MD_fetch", c.mdFetch) ||
            !SharedLibrary::symbol(library, "EVP_MD_CTX_new", c.contextNew) ||
            !SharedLibrary::symbol(library, "EVP_MD_CTX_free", c.contextFree) ||
            !SharedLibrary::symbol(library, "EVP_DigestInit_ex2", c.init) ||
            !SharedLibrary::symbol(library, "EVP_DigestUpdate", c.update) ||
            !SharedLibrary::symbol(library, "EVP_DigestFinal_ex", c.final)) {
            return nullptr;
        }
        c.sha256 = c.mdFetch(nullptr, "SHA256", nullptr);
        return c.sha256 != nullptr ? &c : nullptr;
    }();
    return loaded;
}

struct ContextFree {
    void operator()(EVP_MD_CTX* c) const { crypto()->contextFree(c); }
};

// The thread's context started for a new digest; null when SHA-256 is not
// available.
EVP_MD_CTX* startSha256() {
    const Crypto* c = crypto();
    if (c == nullptr) {
        return nullptr;
    }
    thread_local std::unique_ptr<EVP_MD_CTX, ContextFree> context(c->contextNew());
    if (!context || c->init(context.get(), c->sha256, nullptr) != 1) {
        return nullptr;
    }
    return context.get();
}

bool updateSha256(EVP_MD_CTX* context, const void* data, std::size_t size) {
    return crypto()->update(context, data, size) == 1;
}

bool finishSha256(EVP_MD_CTX* context, FileDigest& out) {
    unsigned int length = 0;
    return crypto()->final(context, out.value.data(), &length) == 1 && length == out.value.size();
}

// A regular file open for reading, as media/FileBytes.hpp's ReadOnlyFile
// opens one (without blocking, links not followed, checked on the open
// descriptor) but one system call cheaper for each of the many small files:
// O_NONBLOCK is left set, which reads of a regular file ignore; should a file
// system answer EAGAIN all the same, it is cleared and the read repeated.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path) : OpenFile(AT_FDCWD, path.c_str()) {}
    OpenFile(int folder, const char* name) {
        do {
            fd_ = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        } while (fd_ < 0 && errno == EINTR);
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ >= 0) {
            identity_.sizeAtOpen = static_cast<std::int64_t>(st.st_size);
            identity_.device = st.st_dev;
            identity_.inode = st.st_ino;
        }
    }
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    std::int64_t size() const { return identity_.sizeAtOpen; }
    // A digest record holding the open file's size and identity.
    FileDigest identity() const { return identity_; }

    // One read(2): bytes read, 0 at the end, -1 on an error.
    ssize_t readSome(unsigned char* into, std::size_t n) {
        for (;;) {
            const ssize_t got = ::read(fd_, into, n);
            if (got >= 0) {
                return got;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN && !blocking_) {
                const int flags = ::fcntl(fd_, F_GETFL);
                if (flags >= 0 && ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0) {
                    blocking_ = true;
                    continue;
                }
            }
            return -1;
        }
    }

    // Up to n bytes; fewer at the end of the file or on an error (the bytes
    // before it count).
    std::int64_t readUpTo(unsigned char* into, std::size_t n) {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got = readSome(into + done, n - done);
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        return static_cast<std::int64_t>(done);
    }

private:
    int fd_ = -1;
    bool blocking_ = false;
    FileDigest identity_;
};

} // namespace

std::optional<FileDigest> FileDigest::of(const std::filesystem::path& path,
                                         std::optional<std::int64_t> limit,
                                         std::vector<unsigned char>& buffer) {
    OpenFile file(path);
    if (!file.isOpen()) {
        return std::nullopt; // a fifo or device swapped in is never read
    }
    EVP_MD_CTX* context = startSha256();
    if (!context) {
        return std::nullopt;
    }
    FileDigest out = file.identity();
    std::int64_t remaining = limit ? std::max<std::int64_t>(*limit, 0) : INT64_MAX;
    const std::int64_t want = std::min<std::int64_t>(remaining, file.size());
    if (want > static_cast<std::int64_t>(FileDuplicateFinder::kReadChunk) / 2) {
        ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    if (buffer.size() < FileDuplicateFinder::kReadChunk) {
        buffer.resize(FileDuplicateFinder::kReadChunk);
    }
    while (remaining > 0) {
        const auto size = static_cast<std::size_t>(
            std::min<std::int64_t>(remaining, FileDuplicateFinder::kReadChunk));
        const ssize_t n = file.readSome(buffer.data(), size);
        if (n <= 0) {
            break; // end of file, or a read error: digest what was read
        }
        updateSha256(context, buffer.data(), static_cast<std::size_t>(n));
        out.bytesRead += n;
        remaining -= n;
    }
    if (!finishSha256(context, out)) {
        return std::nullopt;
    }
    return out;
}

std::optional<FileDigest> FileDigest::prefix(const std::filesystem::path& path, std::int64_t bytes,
                                             std::vector<unsigned char>& buffer) {
    return prefix(AT_FDCWD, path.c_str(), bytes, buffer);
}

std::optional<FileDigest> FileDigest::prefix(int folder, const char* name, std::int64_t bytes,
                                             std::vector<unsigned char>& buffer) {
    OpenFile file(folder, name);
    if (!file.isOpen()) {
        return std::nullopt;
    }
    FileDigest out = file.identity();
    const auto want = static_cast<std::size_t>(std::max<std::int64_t>(bytes, 0));
    if (buffer.size() < want) {
        buffer.resize(want);
    }
    // Not asking past the size just learnt saves a read that would only
    // find the end of a small file.
    out.bytesRead = file.readUpTo(
        buffer.data(), std::min<std::size_t>(want, static_cast<std::size_t>(file.size())));
    const auto read = static_cast<std::size_t>(out.bytesRead);
    if (file.size() <= bytes) {
        // The whole file: its exact digest, so it need not be read again.
        EVP_MD_CTX* context = startSha256();
        if (!context || !updateSha256(context, buffer.data(), read) ||
            !finishSha256(context, out)) {
            return std::nullopt;
        }
        return out;
    }
    const XXH128_hash_t h = XXH3_128bits(buffer.data(), read);
    std::memcpy(out.value.data(), &h.low64, sizeof h.low64);
    std::memcpy(out.value.data() + sizeof h.low64, &h.high64, sizeof h.high64);
    return out;
}

std::string FileDigest::hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(value.size() * 2);
    for (const unsigned char b : value) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0f]);
    }
    return text;
}

} // namespace quillaby
