// TempDir: a fresh folder under the system temporary directory (its path
// without symbolic links), removed with everything in it when the value
// dies, permissions a test took away given back first. The one temporary
// folder of every layer's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace quillaby::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

    // Writes the bytes to the file below the folder (making its folders) and
    // returns the file's path.
    std::filesystem::path write(const std::filesystem::path& relative,
                                std::string_view bytes) const;
    std::filesystem::path write(const std::filesystem::path& relative,
                                std::span<const std::uint8_t> bytes) const;

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, creating its folders.
void writeFile(const std::filesystem::path& file, const std::string& bytes);
std::string readFile(const std::filesystem::path& file);
// Sets the file's access and modification times to seconds since 1970.
void setModificationTime(const std::filesystem::path& file, double seconds);

// True when this process can read a folder whose permissions are 000
// (root, or a capability such as CAP_DAC_READ_SEARCH).
bool permissionsAreIgnored();

} // namespace quillaby::testing
