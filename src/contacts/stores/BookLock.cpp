#include "contacts/stores/BookLock.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace quillaby {

namespace {

// How often a waiting opener tries the lock again.
constexpr std::chrono::milliseconds kRetry{25};

} // namespace

Status BookLock::busy() {
    return Status::failed(
        "The address book is being changed by another program. Try again in a moment.");
}

BookLock::~BookLock() {
    release();
}

void BookLock::release() {
    if (fd_ >= 0) {
        ::close(fd_); // closing the descriptor ends the lock
        fd_ = -1;
    }
}

Status BookLock::take(const std::string& lockFile, Mode mode, std::chrono::milliseconds wait) {
    release();
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A read-only book: an existing lock file still serves shared and
        // exclusive locks when opened for reading.
        fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            return Status::okStatus();
        }
    }
    if (fd < 0) {
        return Status::ioError("Cannot open the lock file " + lockFile + ": " +
                               std::strerror(errno));
    }
    const int operation = (mode == Mode::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, operation) == 0) {
            fd_ = fd;
            return Status::okStatus();
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int error = errno;
            ::close(fd);
            return Status::ioError("Cannot lock " + lockFile + ": " + std::strerror(error));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return busy();
        }
        std::this_thread::sleep_for(kRetry);
    }
}

} // namespace quillaby
