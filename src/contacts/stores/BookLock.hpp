// BookLock: an advisory lock (flock) on a lock file of an address book, so
// that two processes never change one book at once and a merge journal is
// recovered only when the process that wrote it is gone. A merge and a
// recovery hold it exclusively; a reader holds it shared. The lock file lives
// in the user's runtime folder, not beside the book, so that reading a book
// writes nothing into it (sync programs would upload a file there); it is
// named after the book's device and inode, so two spellings of one path
// meet. It is never removed (removing a lock file races with the next
// locker).
//
// Owns a file descriptor; the lock ends when the object is destroyed. Use
// from one thread.
#pragma once

#include "core/Status.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace quillaby {

class BookLock {
public:
    enum class Mode { shared, exclusive };

    // The status of a book another process is changing right now.
    static Status busy();
    static bool isBusy(const Status& status) { return status == busy(); }

    // The lock file of the book `leaf` in `folder` (a vdir: the folder
    // itself, `leaf` empty): in $XDG_RUNTIME_DIR/quillaby (without the
    // variable /run/user/UID/quillaby, else a private folder in /tmp), which
    // is made when missing. Fails when the folder
    // cannot be looked at or the runtime folder is not the user's own.
    static Status fileFor(const std::string& folder, std::string_view leaf, std::string& out);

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
