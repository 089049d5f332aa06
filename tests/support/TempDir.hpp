// TempDir: a fresh folder under the system temporary directory, removed
// (with everything in it, permissions restored first) when the value dies.
#pragma once

#include <filesystem>
#include <string>

namespace quillaby::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, creating its folders.
void writeFile(const std::filesystem::path& file, const std::string& bytes);
std::string readFile(const std::filesystem::path& file);

// True when this process can read a folder whose permissions are 000
// (root, or a capability such as CAP_DAC_READ_SEARCH).
bool permissionsAreIgnored();

} // namespace quillaby::testing
