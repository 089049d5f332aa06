#include "contacts/stores/BookLock.hpp"

#include "contacts/stores/SafeFile.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quillaby {

namespace {

// How often a waiting opener tries the lock again.
constexpr std::chrono::milliseconds kRetry{25};

// A folder of our own: made private when missing; refused when it is a
// link, not a folder, or someone else's.
Status ownFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return Status::ioError("Cannot make the folder " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0) {
        return Status::denied("The folder " + path + " is not private to this user.");
    }
    return Status::okStatus();
}

} // namespace

Status BookLock::fileFor(const std::string& folder, std::string_view leaf, std::string& out) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        return Status::ioError("Cannot read the address book folder " + folder + ": " +
                               std::strerror(errno));
    }
    // The runtime folder, named by the environment or, where a session left
    // it unset (a cron job, some ssh logins), the one the login manager
    // makes for the user; else one of our own in /tmp.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string userRuntime = "/run/user/" + std::to_string(::getuid());
    std::string base;
    Status status = Status::notFound("no runtime folder");
    if (runtime != nullptr && runtime[0] == '/') {
        base = std::string(runtime) + "/quillaby";
        status = ownFolder(base);
    } else if (::access(userRuntime.c_str(), W_OK) == 0) {
        base = userRuntime + "/quillaby";
        status = ownFolder(base);
    }
    if (!status.ok()) {
        base = "/tmp/quillaby-" + std::to_string(::getuid());
        status = ownFolder(base);
    }
    if (!status.ok()) {
        return status;
    }
    out = base + "/book-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
    if (!leaf.empty()) {
        out += "-" + SafeFile::digest(leaf);
    }
    out += ".lock";
    return Status::okStatus();
}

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
