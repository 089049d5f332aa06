#include "contacts/stores/AddressBookDiscovery.hpp"

#include "contacts/eds/EdsAddressBooks.hpp"
#include "contacts/stores/SafeFile.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

namespace quillaby::AddressBookDiscovery {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto nl = text.find('\n', start);
        out.push_back(
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) {
            break;
        }
        start = nl + 1;
    }
    return out;
}

// A value without its quotes (configobj and JSON strings) and comment.
std::string unquote(std::string_view v) {
    v = trim(v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) {
        char q = v.front();
        std::string out;
        for (std::size_t i = 1; i < v.size() && v[i] != q; ++i) {
            if (v[i] == '\\' && i + 1 < v.size()) {
                ++i;
            }
            out += v[i];
        }
        return out;
    }
    auto hash = v.find(" #");
    return std::string(trim(v.substr(0, hash)));
}

// "~" and environment variables, as both tools expand them.
std::string expand(std::string path, const Places& places) {
    if (path == "~" || path.rfind("~/", 0) == 0) {
        path = places.home + path.substr(1);
    }
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '$') {
            out += path[i];
            continue;
        }
        std::size_t start = i + 1;
        bool braced = start < path.size() && path[start] == '{';
        if (braced) {
            ++start;
        }
        std::size_t end = start;
        while (end < path.size() &&
               (std::isalnum(static_cast<unsigned char>(path[end])) || path[end] == '_')) {
            ++end;
        }
        if (end == start || (braced && (end >= path.size() || path[end] != '}'))) {
            out += path[i];
            continue;
        }
        auto name = path.substr(start, end - start);
        const char* value = name == "HOME" ? places.home.c_str() : std::getenv(name.c_str());
        out += value ? value : "";
        i = braced ? end : end - 1;
    }
    while (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (auto* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (!name.empty() && name.front() != '.') {
                out.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool holdsVcf(const std::string& folder, std::string_view ext) {
    for (const auto& name : entries(folder)) {
        if (name.size() > ext.size() &&
            name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
            return true;
        }
    }
    return false;
}

std::string lastPart(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string readText(const std::string& path) {
    std::string out;
    if (!SafeFile::read(path, out).ok()) {
        out.clear();
    }
    return out;
}

} // namespace

Places currentPlaces() {
    Places p;
    const char* home = std::getenv("HOME");
    p.home = home ? home : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    p.configHome = config && *config ? config : p.home + "/.config";
    const char* data = std::getenv("XDG_DATA_HOME");
    p.dataHome = data && *data ? data : p.home + "/.local/share";
    p.eds = true;
    return p;
}

std::vector<AddressBookLocation> parseKhard(std::string_view config, const Places& places) {
    std::vector<AddressBookLocation> out;
    bool inBooks = false;
    std::string book;
    for (auto raw : lines(config)) {
        auto line = trim(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            auto depth = line.find_first_not_of('[');
            auto name = trim(line.substr(depth, line.find(']') - depth));
            if (depth == 1) {
                inBooks = name == "addressbooks";
                book.clear();
            } else if (inBooks) {
                book = std::string(name);
            }
            continue;
        }
        auto eq = line.find('=');
        if (!inBooks || book.empty() || eq == std::string_view::npos ||
            trim(line.substr(0, eq)) != "path") {
            continue;
        }
        auto path = expand(unquote(line.substr(eq + 1)), places);
        if (!path.empty()) {
            out.push_back({AddressBookLocation::Kind::vdir, path, book, "khard"});
        }
    }
    return out;
}

std::vector<AddressBookLocation> parseVdirsyncer(std::string_view config, const Places& places) {
    struct Storage {
        std::string name, type, path, fileext = ".vcf";
    };
    std::vector<Storage> storages;
    bool inStorage = false;
    for (auto raw : lines(config)) {
        auto line = trim(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            auto header = trim(line.substr(1, line.find(']') - 1));
            inStorage = header.rfind("storage ", 0) == 0;
            if (inStorage) {
                storages.push_back({std::string(trim(header.substr(8))), "", "", ".vcf"});
            }
            continue;
        }
        auto eq = line.find('=');
        if (!inStorage || eq == std::string_view::npos) {
            continue;
        }
        auto key = trim(line.substr(0, eq));
        auto value = unquote(line.substr(eq + 1));
        auto& s = storages.back();
        if (key == "type") {
            s.type = value;
        } else if (key == "path") {
            s.path = expand(value, places);
        } else if (key == "fileext") {
            s.fileext = value;
        }
    }
    std::vector<AddressBookLocation> out;
    for (const auto& s : storages) {
        if (s.path.empty() || s.path.find("%s") != std::string::npos) {
            continue;
        }
        if (s.type == "singlefile") {
            if (s.path.size() > 4 && s.path.compare(s.path.size() - 4, 4, ".vcf") == 0) {
                out.push_back({AddressBookLocation::Kind::file, s.path, s.name, "vdirsyncer"});
            }
            continue;
        }
        if (s.type != "filesystem" || (s.fileext != ".vcf" && s.fileext != ".vcard")) {
            continue;
        }
        if (holdsVcf(s.path, s.fileext)) {
            out.push_back({AddressBookLocation::Kind::vdir, s.path, s.name, "vdirsyncer"});
            continue;
        }
        for (const auto& sub : entries(s.path)) {
            auto folder = s.path + "/" + sub;
            if (isDirectory(folder) && holdsVcf(folder, s.fileext)) {
                out.push_back(
                    {AddressBookLocation::Kind::vdir, folder, s.name + "/" + sub, "vdirsyncer"});
            }
        }
    }
    return out;
}

std::vector<AddressBookLocation> kde(const Places& places) {
    const std::string data =
        places.dataHome.empty() ? places.home + "/.local/share" : places.dataHome;
    const std::string folder = data + "/contacts";
    if (data.empty() || !isDirectory(folder)) {
        return {};
    }
    return {{AddressBookLocation::Kind::vdir, folder, kKdeBookName, "kde"}};
}

std::vector<AddressBookLocation> discover(const Places& places) {
    std::vector<AddressBookLocation> books;
    if (places.eds) {
        // Without EDS or a session bus there are none; the others still count.
        EdsAddressBooks::list(books);
    }
    for (auto more :
         {kde(places), parseKhard(readText(places.configHome + "/khard/khard.conf"), places),
          parseVdirsyncer(readText(places.configHome + "/vdirsyncer/config"), places)}) {
        books.insert(books.end(), more.begin(), more.end());
    }
    std::vector<AddressBookLocation> out;
    std::set<std::string> seen;
    for (auto& b : books) {
        bool there = b.kind == AddressBookLocation::Kind::eds    ? true
                     : b.kind == AddressBookLocation::Kind::vdir ? isDirectory(b.path)
                                                                 : isFile(b.path);
        if (there && seen.insert(b.path).second) {
            if (b.name.empty()) {
                b.name = lastPart(b.path);
            }
            out.push_back(std::move(b));
        }
    }
    return out;
}

} // namespace quillaby::AddressBookDiscovery
