// VdirReader: reads the contact files of a vdir (a folder of .vcf files, one
// contact each) in parts on every core, keeping the order of the names it is
// given, as cards or as records straight from the text. Files that hold no
// card, that are too large, or that turned into something else since the
// listing are left out. The store takes the locks; the reader only reads.
// Safe to use from one thread at a time; it starts its own threads.
#pragma once

#include "contacts/ContactRecord.hpp"
#include "contacts/stores/ContactStore.hpp"
#include "core/Status.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillaby {

class VdirReader {
public:
    // Files left out of a read, for the notices.
    struct Skipped {
        std::vector<std::string> empty;    // hold no card
        std::vector<std::string> tooLarge; // above the size limit

        void add(Skipped&& other);
    };

    // A contact's name → the hidden file read in its place (the backup that
    // rolling back a dead writer's journal would put back under that name).
    using Overlay = std::map<std::string, std::string>;

    VdirReader(std::string folder, std::int64_t maxFileBytes)
        : folder_(std::move(folder)), maxFileBytes_(maxFileBytes) {}

    // A visible .vcf or .vcard file name.
    static bool isContactFile(std::string_view name);

    // The contact files of the folder, sorted; `regular` gets those the
    // listing says are regular files (sorted too).
    Status list(std::vector<std::string>& names, std::vector<std::string>& regular) const;

    // Reads and parses the files `names`, appending to `out` in their order.
    Status contacts(const std::vector<std::string>& names, const Overlay& overlay,
                    std::vector<ContactStore::Contact>& out, Skipped& skipped) const;
    // The same as records made straight from the text; `regular` (from
    // list()) spares a look at each file's type.
    Status records(const std::vector<std::string>& names, const Overlay& overlay,
                   const std::vector<std::string>& regular, std::vector<ContactRecord>& out,
                   Skipped& skipped) const;

    // "2 files in ~/c hold no contact and were left out: a.vcf, b.vcf.", one
    // line per kind of file left out; empty when none was.
    std::vector<std::string> notices(const Skipped& skipped) const;

private:
    template <class T, class LoadPart>
    Status inParts(const std::vector<std::string>& names, std::vector<T>& out, Skipped& skipped,
                   LoadPart loadPart) const;
    Status contactRange(const Overlay& overlay, const std::vector<std::string>& names,
                        std::size_t from, std::size_t to, std::vector<ContactStore::Contact>& out,
                        Skipped& skipped) const;
    Status recordRange(const Overlay& overlay, const std::vector<std::string>& regular,
                       const std::vector<std::string>& names, std::size_t from, std::size_t to,
                       std::vector<ContactRecord>& out, Skipped& skipped) const;
    enum class Read { ok, gone, tooLarge };
    Status readFile(int folder, const std::string& leaf, std::vector<char>& buffer,
                    std::string_view& bytes, Read& result) const;
    std::string fileNotice(const std::vector<std::string>& files, const std::string& one,
                           const std::string& many) const;

    std::string folder_;
    std::int64_t maxFileBytes_;
};

} // namespace quillaby
