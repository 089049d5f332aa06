#include "support/FolderTree.hpp"

#include "support/DrawnScene.hpp"

#include <chrono>
#include <fstream>
#include <QImage>

namespace quillaby::test {

namespace fs = std::filesystem;

namespace {

bool writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

void setAge(const fs::path& path, int hoursAgo) {
    std::error_code ec;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo), ec);
}

} // namespace

std::string FolderTree::copyContents() {
    std::string s;
    for (int i = 0; i < 400; ++i)
        s += "line " + std::to_string(i) + " of the same notes\n";
    return s;
}

FolderTree::FolderTree() {
    if (!dir_.isValid())
        return;
    root_ = fs::path(dir_.path().toStdString());
    std::error_code ec;
    fs::create_directories(pick() / "sub", ec);
    const QImage big = drawnScene(3, 480, 320);
    valid_ = !ec && writeText(path("a.txt"), copyContents()) &&
             writeText(path("b.txt"), copyContents()) &&
             writeText(path("sub/c.txt"), copyContents()) &&
             writeText(path("other.txt"), "nothing like the others\n") &&
             big.save(QString::fromStdString(path("scene.png").string()), "PNG") &&
             big.scaled(240, 160, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .save(QString::fromStdString(path("scene-small.png").string()), "PNG");
    setAge(path("a.txt"), 30); // the oldest copy, the one kept
    setAge(path("b.txt"), 20);
    setAge(path("sub/c.txt"), 10);
}

FolderTree::~FolderTree() {
    // Read-only folders made by a test must not keep the tree from going.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
}

} // namespace quillaby::test
