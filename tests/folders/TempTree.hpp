// TempTree: a folder tree in a fresh temporary directory, removed when the
// test ends. Helpers write files of given contents and dates.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quillaby::test {

class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillaby-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        root_ = std::filesystem::canonical(root_);
    }
    ~TempTree() {
        std::error_code ec;
        // Give back any permission a test took away so the tree can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink()) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
            }
        }
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(const std::string& rel) const { return root_ / rel; }

    // Writes the file (making its folders) and returns its path.
    std::filesystem::path write(const std::string& rel, const std::string& contents) const {
        const auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contents;
        return p;
    }
    // Sets the file's modification time to seconds since 1970.
    static void setTime(const std::filesystem::path& p, double seconds) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
        times[0].tv_nsec = times[1].tv_nsec =
            static_cast<long>((seconds - static_cast<double>(times[0].tv_sec)) * 1e9);
        ::utimensat(AT_FDCWD, p.c_str(), times, 0);
    }

private:
    std::filesystem::path root_;
};

// True when permissions do not stop this process from reading (root).
inline bool permissionsIgnored(const std::filesystem::path& unreadable) {
    return ::access(unreadable.c_str(), R_OK) == 0;
}

} // namespace quillaby::test
