// FolderTree: a small real folder for the folders screen's tests: three
// identical text files (a.txt the oldest), a drawn picture and a smaller copy
// of it, and one file of its own. Made in a temporary folder that goes away
// with it.
#pragma once

#include <filesystem>
#include <QTemporaryDir>
#include <string>

namespace quillaby::test {

class FolderTree {
public:
    FolderTree();
    ~FolderTree();
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    bool isValid() const { return valid_; }
    // The temporary folder; the searched folder is root() / "pick".
    std::filesystem::path root() const { return root_; }
    std::filesystem::path pick() const { return root_ / "pick"; }
    std::filesystem::path path(const std::string& name) const { return pick() / name; }
    // What the three identical files hold.
    static std::string copyContents();

private:
    QTemporaryDir dir_;
    std::filesystem::path root_;
    bool valid_ = false;
};

} // namespace quillaby::test
