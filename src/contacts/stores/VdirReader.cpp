#include "contacts/stores/VdirReader.hpp"

#include "contacts/OnThreads.hpp"
#include "contacts/stores/SafeFile.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "contacts/vcard/VCardRecords.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quillaby {

namespace {

// Reading a book uses up to this many threads, each for at least this many
// files (below that a thread costs more than it saves).
constexpr std::size_t kMaxReaders = 4;
constexpr std::size_t kFilesPerReader = 512;

// The folder, open for reading the files of one part.
struct Folder {
    int fd = -1;
    ~Folder() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

Status openFolder(const std::string& path, Folder& folder) {
    folder.fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder.fd < 0 ? Status::ioError("Cannot read the address book folder " + path)
                         : Status::okStatus();
}

} // namespace

void VdirReader::Skipped::add(Skipped&& other) {
    std::move(other.empty.begin(), other.empty.end(), std::back_inserter(empty));
    std::move(other.tooLarge.begin(), other.tooLarge.end(), std::back_inserter(tooLarge));
}

bool VdirReader::isContactFile(std::string_view name) {
    if (name.empty() || name.front() == '.') {
        return false;
    }
    auto endsWith = [&](std::string_view ext) {
        return name.size() > ext.size() &&
               VCard::sameName(name.substr(name.size() - ext.size()), ext);
    };
    return endsWith(".vcf") || endsWith(".vcard");
}

Status VdirReader::list(std::vector<std::string>& names, std::vector<std::string>& regular) const {
    names.clear();
    regular.clear();
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) {
        return Status::ioError("Cannot read the address book folder " + folder_);
    }
    while (auto* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (isContactFile(name)) {
            names.emplace_back(name);
            if (entry->d_type == DT_REG) {
                regular.emplace_back(name);
            }
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    std::sort(regular.begin(), regular.end());
    return Status::okStatus();
}

// Runs `loadPart(names, from, to, out, skipped)` over parts of `names` on
// every core (a large book is bound by reading and parsing), keeping the
// order of `names`.
template <class T, class LoadPart>
Status VdirReader::inParts(const std::vector<std::string>& names, std::vector<T>& out,
                           Skipped& skipped, LoadPart loadPart) const {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts =
        std::min<std::size_t>(std::min<std::size_t>(cores, kMaxReaders),
                              std::max<std::size_t>(1, names.size() / kFilesPerReader));
    std::vector<std::vector<T>> results(parts);
    std::vector<Skipped> skips(parts);
    std::vector<Status> statuses(parts);
    const auto work = [&](std::size_t part) {
        const std::size_t from = names.size() * part / parts;
        const std::size_t to = names.size() * (part + 1) / parts;
        statuses[part] = loadPart(names, from, to, results[part], skips[part]);
    };
    onThreads(parts, work);
    for (std::size_t part = 0; part < parts; ++part) {
        if (!statuses[part].ok()) {
            return statuses[part];
        }
    }
    out.reserve(out.size() + names.size());
    for (auto& r : results) {
        std::move(r.begin(), r.end(), std::back_inserter(out));
    }
    for (auto& s : skips) {
        skipped.add(std::move(s));
    }
    return Status::okStatus();
}

Status VdirReader::contacts(const std::vector<std::string>& names, const Overlay& overlay,
                            std::vector<ContactStore::Contact>& out, Skipped& skipped) const {
    return inParts<ContactStore::Contact>(
        names, out, skipped, [&](auto&&... part) { return contactRange(overlay, part...); });
}

Status VdirReader::records(const std::vector<std::string>& names, const Overlay& overlay,
                           const std::vector<std::string>& regular, std::vector<ContactRecord>& out,
                           Skipped& skipped) const {
    return inParts<ContactRecord>(names, out, skipped, [&](auto&&... part) {
        return recordRange(overlay, regular, part...);
    });
}

std::vector<std::string> VdirReader::notices(const Skipped& skipped) const {
    std::vector<std::string> out;
    for (auto notice :
         {fileNotice(skipped.empty, "holds no contact", "hold no contact"),
          fileNotice(skipped.tooLarge, "is larger than " + sizeLimitText(maxFileBytes_),
                     "are larger than " + sizeLimitText(maxFileBytes_))}) {
        if (!notice.empty()) {
            out.push_back(std::move(notice));
        }
    }
    return out;
}

std::string VdirReader::fileNotice(const std::vector<std::string>& files, const std::string& one,
                                   const std::string& many) const {
    constexpr std::size_t kNamed = 3; // more names would not fit one line
    if (files.empty()) {
        return {};
    }
    std::string text = files.size() == 1
                           ? "1 file in " + folder_ + " " + one + " and was left out: "
                           : std::to_string(files.size()) + " files in " + folder_ + " " + many +
                                 " and were left out: ";
    for (std::size_t i = 0; i < files.size() && i < kNamed; ++i) {
        text += (i ? ", " : "") + files[i];
    }
    return text + (files.size() > kNamed ? ", …" : ".");
}

Status VdirReader::contactRange(const Overlay& overlay, const std::vector<std::string>& names,
                                std::size_t from, std::size_t to,
                                std::vector<ContactStore::Contact>& out, Skipped& skipped) const {
    Folder folder;
    auto status = openFolder(folder_, folder);
    if (!status.ok()) {
        return status;
    }
    std::string bytes;
    for (std::size_t i = from; i < to; ++i) {
        const auto& name = names[i];
        const auto over = overlay.find(name);
        const std::string& leaf = over == overlay.end() ? name : over->second;
        if (!SafeFile::isRegularFileAt(folder.fd, leaf)) {
            continue; // symbolic links could lead out of the folder
        }
        SafeFile::Limit limit{maxFileBytes_};
        status = SafeFile::readAt(folder.fd, folder_, leaf, bytes, limit);
        if (limit.tooLarge) {
            skipped.tooLarge.push_back(name);
            continue;
        }
        if (status.code() == Status::Code::notFound || status.code() == Status::Code::invalid) {
            continue; // gone or replaced by something else meanwhile
        }
        if (!status.ok()) {
            return status;
        }
        auto doc = VCardCodec::parse(bytes);
        if (!doc.cards.empty()) {
            out.push_back({name, std::move(doc.cards.front())});
        } else {
            skipped.empty.push_back(name);
        }
    }
    return Status::okStatus();
}

// Reads the file `leaf` of the folder into `buffer` (kept between files, so
// most files cost one open, one read and one close), as SafeFile::readAt
// does. `bytes` is what was read.
Status VdirReader::readFile(int folder, const std::string& leaf, std::vector<char>& buffer,
                            std::string_view& bytes, Read& result) const {
    constexpr std::size_t kFirstBuffer = 64 * 1024;
    result = Read::ok;
    // Not blocking: something put in place of a file since the listing (a
    // pipe) cannot hold up the read.
    const int fd = ::openat(folder, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            result = Read::gone;
            return Status::okStatus();
        }
        return Status::ioError("Cannot open " + SafeFile::join(folder_, leaf) + ": " +
                               std::strerror(errno));
    }
    const std::unique_ptr<const int, void (*)(const int*)> closer(
        &fd, [](const int* f) { ::close(*f); });
    if (buffer.size() < kFirstBuffer) {
        buffer.resize(kFirstBuffer);
    }
    std::size_t used = 0;
    bool checked = false;
    for (;;) {
        if (used == buffer.size()) {
            // A large file: is it a file, and one we read?
            struct stat st {};
            if (!checked && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
                result = Read::gone;
                return Status::okStatus();
            }
            if ((!checked && st.st_size > maxFileBytes_) ||
                static_cast<long long>(used) > maxFileBytes_) {
                result = Read::tooLarge;
                return Status::okStatus();
            }
            buffer.resize(std::max(buffer.size() * 2,
                                   checked ? 0 : static_cast<std::size_t>(st.st_size) + 1));
            checked = true;
        }
        const auto n = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EISDIR || errno == EAGAIN) {
                result = Read::gone; // not a file any more
                return Status::okStatus();
            }
            return Status::ioError("Cannot read " + SafeFile::join(folder_, leaf) + ": " +
                                   std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    if (static_cast<long long>(used) > maxFileBytes_) {
        result = Read::tooLarge;
    }
    bytes = std::string_view(buffer.data(), used);
    return Status::okStatus();
}

Status VdirReader::recordRange(const Overlay& overlay, const std::vector<std::string>& regular,
                               const std::vector<std::string>& names, std::size_t from,
                               std::size_t to, std::vector<ContactRecord>& out,
                               Skipped& skipped) const {
    Folder folder;
    auto status = openFolder(folder_, folder);
    if (!status.ok()) {
        return status;
    }
    std::vector<char> buffer;
    VCardRecords::Reader reader;
    std::vector<VCardRecords::Card> cards;
    out.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
        const auto& name = names[i];
        const auto over = overlay.find(name);
        const std::string& leaf = over == overlay.end() ? name : over->second;
        // Symbolic links could lead out of the folder; the listing told most
        // files apart already.
        if ((over != overlay.end() || !std::binary_search(regular.begin(), regular.end(), name)) &&
            !SafeFile::isRegularFileAt(folder.fd, leaf)) {
            continue;
        }
        std::string_view bytes;
        Read result;
        status = readFile(folder.fd, leaf, buffer, bytes, result);
        if (!status.ok()) {
            return status;
        }
        if (result == Read::gone) {
            continue; // gone or replaced by something else meanwhile
        }
        if (result == Read::tooLarge) {
            skipped.tooLarge.push_back(name);
            continue;
        }
        cards.clear();
        reader.read(bytes, cards, 1);
        if (cards.empty()) {
            skipped.empty.push_back(name);
            continue;
        }
        out.push_back(std::move(cards.front().record));
        out.back().id = name;
    }
    return Status::okStatus();
}

} // namespace quillaby
