// The real TrashCan. Qt's QFile::moveToTrash follows the freedesktop.org
// Trash layout for plain names, but Qt 6.4 writes the original path into the
// .trashinfo without the %-escaping that format requires (a name holding a
// newline or "%41" could not be restored), and Qt file names are Unicode, so
// bytes that are not UTF-8 would be mangled. Paths that need escaping go
// through our own small byte-level writer of the same layout.
#include "library/trash/TrashCan.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <QFile>
#include <QString>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace quillaby {

namespace {

namespace fs = std::filesystem;

// Trash info files hold the original path as a URL path: every byte outside
// the unreserved set is %-escaped, so any file name survives.
std::string percentEncoded(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (std::isalnum(c) != 0 && c < 0x80) {
            out += static_cast<char>(c);
        } else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string deletionDate() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return buffer;
}

fs::path homeTrash() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return fs::path(dataHome) / "Trash";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "/") / ".local/share/Trash";
}

// The device of the path, or of its nearest existing ancestor.
dev_t deviceOf(fs::path p) {
    struct stat st {};
    while (lstat(p.c_str(), &st) != 0 && p.has_relative_path()) {
        p = p.parent_path();
    }
    return st.st_dev;
}

// The top directory of the mount holding path.
fs::path mountTop(const fs::path& path) {
    const dev_t device = deviceOf(path);
    fs::path top = path;
    while (top.has_relative_path() && deviceOf(top.parent_path()) == device) {
        top = top.parent_path();
    }
    return top;
}

bool makePrivateDirectories(const fs::path& dir) {
    std::error_code ec;
    if (fs::create_directories(dir, ec)) {
        ::chmod(dir.c_str(), 0700); // the Trash is private to its user
    }
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

Status errnoStatus(const fs::path& path, int error) {
    return Status::ioError("Could not move \"" + path.filename().string() +
                           "\" to the Trash: " + std::strerror(error));
}

// Names in the trash are unique: "name", "name 2.ext", "name 3.ext"…
std::string candidateName(const std::string& name, int n) {
    if (n == 1) {
        return name;
    }
    const auto dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string ext = hasExtension ? name.substr(dot) : std::string();
    return stem + " " + std::to_string(n) + ext;
}

Status trashInto(const fs::path& trash, const fs::path& file) {
    const fs::path files = trash / "files";
    const fs::path info = trash / "info";
    if (!makePrivateDirectories(trash) || !makePrivateDirectories(files) ||
        !makePrivateDirectories(info)) {
        return Status::ioError("The Trash folder " + trash.string() + " cannot be used.");
    }
    const std::string name = file.filename().string();
    const std::string contents = "[Trash Info]\nPath=" + percentEncoded(file.string()) +
                                 "\nDeletionDate=" + deletionDate() + "\n";
    constexpr int kMaxAttempts = 10000;
    for (int n = 1; n <= kMaxAttempts; ++n) {
        const std::string candidate = candidateName(name, n);
        const fs::path infoFile = info / (candidate + ".trashinfo");
        const int fd = ::open(infoFile.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return errnoStatus(file, errno);
        }
        const bool written =
            ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
        ::close(fd);
        const fs::path target = files / candidate;
        if (written &&
            ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            return Status::okStatus();
        }
        const int error = written ? errno : EIO;
        ::unlink(infoFile.c_str());
        if (error != EEXIST) {
            return errnoStatus(file, error);
        }
    }
    return errnoStatus(file, EEXIST);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The Trash a file from that path goes to (and so comes back from).
fs::path trashFor(const fs::path& original) {
    const fs::path home = homeTrash();
    if (deviceOf(home) == deviceOf(original)) {
        return home;
    }
    return mountTop(original) / (".Trash-" + std::to_string(getuid()));
}

struct InfoEntry {
    fs::path info;
    fs::path file;
    std::string date;
    fs::file_time_type written;
};

// The newest entry of the Trash whose info names the original path. Paths in
// a volume's Trash may be relative to the volume's top.
std::optional<InfoEntry> findEntry(const fs::path& trash, const fs::path& original) {
    std::optional<InfoEntry> best;
    std::error_code ec;
    for (fs::directory_iterator it(trash / "info", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path info = it->path();
        const std::string name = info.filename().string();
        constexpr std::string_view kSuffix = ".trashinfo";
        if (!name.ends_with(kSuffix)) {
            continue;
        }
        std::ifstream in(info, std::ios::binary);
        std::string line, path, date;
        while (std::getline(in, line)) {
            if (line.starts_with("Path=")) {
                path = percentDecoded(line.substr(5));
            } else if (line.starts_with("DeletionDate=")) {
                date = line.substr(13);
            }
        }
        if (path.empty()) {
            continue;
        }
        const fs::path named =
            path.front() == '/' ? fs::path(path) : trash.parent_path() / fs::path(path);
        if (named.lexically_normal() != original) {
            continue;
        }
        InfoEntry entry{info, trash / "files" / name.substr(0, name.size() - kSuffix.size()), date,
                        it->last_write_time(ec)};
        if (!best || std::tie(entry.date, entry.written) > std::tie(best->date, best->written)) {
            best = std::move(entry);
        }
    }
    return best;
}

fs::path absoluteOf(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal();
}

Status restoreFrom(const fs::path& originalPath) {
    const fs::path original = absoluteOf(originalPath);
    const std::string shown = "\"" + original.filename().string() + "\"";
    const auto entry = findEntry(trashFor(original.parent_path()), original);
    struct stat st {};
    if (!entry || ::lstat(entry->file.c_str(), &st) != 0) {
        return Status::notFound(shown + " is no longer in the Trash.");
    }
    std::error_code ec;
    fs::create_directories(original.parent_path(), ec);
    if (::renameat2(AT_FDCWD, entry->file.c_str(), AT_FDCWD, original.c_str(), RENAME_NOREPLACE) !=
        0) {
        if (errno == EEXIST) {
            return Status::failed(shown + " was not put back: another file is there now.");
        }
        return Status::ioError(shown + " could not be put back: " + std::strerror(errno));
    }
    ::unlink(entry->info.c_str());
    return Status::okStatus();
}

Status trashByBytes(const fs::path& file) {
    const fs::path home = homeTrash();
    if (deviceOf(home) == deviceOf(file)) {
        return trashInto(home, file);
    }
    const fs::path top = mountTop(file);
    return trashInto(top / (".Trash-" + std::to_string(getuid())), file);
}

class DesktopTrashCan final : public TrashCan {
public:
    Status moveToTrash(const fs::path& path) override {
        std::error_code ec;
        const fs::path absolute = fs::absolute(path, ec).lexically_normal();
        struct stat st {};
        if (ec || lstat(absolute.c_str(), &st) != 0) {
            return Status::notFound("\"" + path.filename().string() + "\" no longer exists.");
        }
        if (percentEncoded(absolute.string()) != absolute.string()) {
            return trashByBytes(absolute);
        }
        // Qt 6.4 reports success after renaming the file into "./files" of the
        // working folder when it cannot set up the home Trash (a fresh account
        // without ~/.local/share). Make the home Trash first, and check where
        // the file went.
        const fs::path home = homeTrash();
        if (deviceOf(home) == deviceOf(absolute)) {
            makePrivateDirectories(home);
            makePrivateDirectories(home / "files");
            makePrivateDirectories(home / "info");
        }
        QFile file(QFile::decodeName(QByteArray(absolute.c_str())));
        if (!file.moveToTrash()) {
            return Status::ioError("Could not move \"" + path.filename().string() +
                                   "\" to the Trash: " + file.errorString().toStdString());
        }
        const QByteArray landed = QFile::encodeName(file.fileName());
        if (!landed.startsWith('/') || !landed.contains("/files/")) {
            ::rename(landed.constData(), absolute.c_str()); // put it back where it was
            return Status::ioError("Could not move \"" + path.filename().string() +
                                   "\" to the Trash: the Trash folder cannot be used.");
        }
        return Status::okStatus();
    }

    Status restore(const fs::path& original) override { return restoreFrom(original); }

    bool holds(const fs::path& originalPath) override {
        const fs::path original = absoluteOf(originalPath);
        const auto entry = findEntry(trashFor(original.parent_path()), original);
        struct stat st {};
        return entry && ::lstat(entry->file.c_str(), &st) == 0;
    }
};

} // namespace

std::unique_ptr<TrashCan> newDesktopTrashCan() {
    return std::make_unique<DesktopTrashCan>();
}

} // namespace quillaby
