// What a folder may hold besides plain files: every kind is either listed or
// passed over, and nothing blocks, not even a FIFO swapped in for a file after
// the listing. A hang here shows as the test's timeout.
#include "folders/FileDuplicateFinder.hpp"
#include "folders/FolderSearch.hpp"
#include "media/ImageDecoder.hpp"
#include "media/ImageHeader.hpp"
#include "support/TempDir.hpp"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillaby {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

bool makeFifo(const fs::path& p) {
    return ::mkfifo(p.c_str(), 0600) == 0;
}

bool makeSocket(const fs::path& p) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || p.native().size() >= sizeof address.sun_path) {
        return false;
    }
    std::copy(p.native().begin(), p.native().end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd); // the socket file stays
    return bound;
}

bool makeDevice(const fs::path& p) {
    // The null device; needs the right to make devices (root in a container).
    return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

std::string jpegBytes() {
    return std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, 'x');
}

TEST(SpecialFiles, EachKindIsListedOrSkippedAndNothingBlocks) {
    TempDir t;
    const fs::path dir = t / "tree";
    fs::create_directories(dir);
    const auto regular = t.write("tree/regular.jpg", jpegBytes());
    const auto closed = t.write("tree/closed.jpg", jpegBytes());
    fs::permissions(closed, fs::perms::none);
    const bool rootReads = testing::permissionsAreIgnored();

    struct Case {
        std::string name;
        std::function<bool(const fs::path&)> make; // false: cannot be made here
        bool listed;
    };
    const auto linkTo = [](const fs::path& target) {
        return [target](const fs::path& p) {
            std::error_code ec;
            fs::create_symlink(target, p, ec);
            return !ec;
        };
    };
    const Case cases[] = {
        {"fifo.jpg", makeFifo, false},
        {"socket.jpg", makeSocket, false},
        {"device.jpg", makeDevice, false},
        {"link-to-regular.jpg", linkTo(regular), false},
        {"link-to-fifo.jpg", linkTo(dir / "fifo.jpg"), false},
        {"link-to-socket.jpg", linkTo(dir / "socket.jpg"), false},
        {"link-to-device.jpg", linkTo("/dev/zero"), false},
        {"link-to-closed.jpg", linkTo(closed), false},
    };
    std::vector<std::string> made;
    for (const auto& c : cases) {
        if (c.make(dir / c.name)) {
            made.push_back(c.name);
        }
    }

    std::vector<SkippedFile> skipped;
    const auto entries = FileDuplicateFinder::listFiles({dir}, nullptr, &skipped);
    const auto isListed = [&](const fs::path& p) {
        return std::ranges::any_of(entries, [&](const auto& e) { return e.url == p; });
    };
    EXPECT_TRUE(isListed(regular));
    EXPECT_EQ(isListed(closed), rootReads) << "a file that cannot be read is reported, not listed";
    if (!rootReads) {
        EXPECT_EQ(skipped, (std::vector<SkippedFile>{
                               {closed.native(), SkippedFile::Reason::unreadableFile}}));
    }
    for (const auto& c : cases) {
        if (std::ranges::find(made, c.name) == made.end()) {
            std::cout << "cannot make " << c.name << " here; not checked\n";
            continue;
        }
        EXPECT_EQ(isListed(dir / c.name), c.listed) << c.name;
        // Whatever the listing says, no reader opens it.
        EXPECT_FALSE(FileDuplicateFinder::hash(dir / c.name)) << c.name;
        EXPECT_FALSE(decodeImage(dir / c.name, 64)) << c.name;
        EXPECT_FALSE(readImageHeader(dir / c.name)) << c.name;
    }

    // The whole search, images measured too, comes back.
    const auto output = FolderSearch::run({dir}, true, 0.5f, {});
    EXPECT_EQ(output.filesChecked, rootReads ? 2 : 1);
}

TEST(SpecialFiles, FifoSwappedInAfterTheListingIsNeverOpened) {
    TempDir t;
    std::vector<fs::path> swapped;
    for (const char* name : {"a.jpg", "b.jpg", "c.png"}) {
        swapped.push_back(t.write(std::string("tree/") + name, jpegBytes()));
    }
    const auto entries = FileDuplicateFinder::listFiles({t / "tree"}, nullptr);
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& p : swapped) {
        fs::remove(p);
        ASSERT_TRUE(makeFifo(p));
    }
    EXPECT_TRUE(FileDuplicateFinder::duplicateGroups(entries, nullptr, nullptr).empty());
    std::vector<SkippedFile> skipped;
    EXPECT_TRUE(FolderSearch::similarGroups(entries, 0.5f, {}, nullptr, nullptr, &skipped).empty());
    EXPECT_EQ(skipped.size(), 3u) << "each image that could not be read is reported";
    for (const auto& e : entries) {
        EXPECT_EQ(FileDuplicateFinder::pixelSize(e.url).width, 0) << e.url;
    }
}

TEST(SpecialFiles, SearchReportsWhatItCouldNotRead) {
    TempDir t;
    const auto empty = t.write("tree/empty.jpg", "");
    const auto text = t.write("tree/notes.png", "these are notes, not a picture");
    const auto cut = t.write("tree/cut.jpg", jpegBytes());
    const auto closed = t.write("tree/closed/inside.txt", "x").parent_path();
    fs::permissions(closed, fs::perms::none);
    const bool rootReads = testing::permissionsAreIgnored();

    const auto output = FolderSearch::run({t / "tree"}, true, 0.5f, {});
    std::vector<SkippedFile> expected;
    if (!rootReads) {
        expected.push_back({closed.native(), SkippedFile::Reason::unreadableFolder});
    }
    // Images in listing order (byte order of names).
    expected.push_back({cut.native(), SkippedFile::Reason::undecodable});
    expected.push_back({empty.native(), SkippedFile::Reason::undecodable});
    expected.push_back({text.native(), SkippedFile::Reason::undecodable});
    EXPECT_EQ(output.skipped, expected);
}

} // namespace
} // namespace quillaby
