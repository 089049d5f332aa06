// BookLock: an advisory lock (flock) on a lock file beside an address book,
// so that two processes never change one book at once and a merge journal is
// recovered only when the process that wrote it is gone. A merge and a
// recovery hold it exclusively; a reader holds it shared. The lock file is
// never removed (removing a lock file races with the next locker).
//
// Owns a file descriptor; the lock ends when the object is destroyed. Use
// from one thread.
#pragma once

#include "core/Status.hpp"

#include <chrono>
#include <string>

namespace quillaby {

class BookLock {
public:
    enum class Mode { shared, exclusive };

    // The status of a book another process is changing right now.
    static Status busy();
    static bool isBusy(const Status& status) { return status == busy(); }

    BookLock() = default;
    ~BookLock();
    BookLock(const BookLock&) = delete;
    BookLock& operator=(const BookLock&) = delete;

    // Locks `lockFile`, creating it when it is missing and the folder is
    // writable, and waits up to `wait` for another holder to let go: ok when
    // locked; ok and !held() when the folder is read-only and has no lock
    // file (nobody can change the book through us then); busy() when the
    // wait ran out.
    Status take(const std::string& lockFile, Mode mode, std::chrono::milliseconds wait);
    bool held() const { return fd_ >= 0; }
    void release();

private:
    int fd_ = -1;
};

} // namespace quillaby
