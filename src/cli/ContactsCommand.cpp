// `quillaby-cli contacts`: finds duplicate contacts in a vdir, a .vcf file or
// a book of Evolution Data Server and prints them as one JSON document, with
// each member's file (or UID) and display name and the merge each group
// would make. With --merge-same-name --yes it merges every group whose names
// do not differ, as "Merge all" does, through the same model as the app;
// what the merge removes or replaces goes to the desktop Trash. Texts that
// are not UTF-8 (file names above all) are spelled as folders/JsonText.hpp
// describes, so they stay apart and reversible. `--eds` without a UID lists
// the books of Evolution Data Server.
#include "app/contacts/ContactsModel.hpp"
#include "Command.hpp"
#include "contacts/eds/EdsAddressBooks.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/merge/ContactMerger.hpp"
#include "contacts/stores/AddressBookKinds.hpp"
#include "folders/JsonText.hpp"
#include "library/trash/TrashCan.hpp"

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <QEventLoop>

namespace quillaby::cli {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kUsage =
    "contacts (--vdir DIR | --vcf FILE | --eds [UID]) [--merge-same-name [--yes]]";

// The address book named on the command line, always allowed: giving it is
// the user's permission.
class GivenAddressBook final : public AddressBookAccess {
public:
    GivenAddressBook(AddressBookLocation location, ContactStore::PutAside putAside)
        : location_(std::move(location)), putAside_(std::move(putAside)) {}

    Authorization authorization() const override { return Authorization::authorized; }
    void request(std::function<void(Status, bool)> done) override {
        done(Status::okStatus(), true);
    }
    std::optional<AddressBookLocation> book() const override { return location_; }
    Status open(std::unique_ptr<ContactStore>& out, ContactStore::Watch watch) override {
        ContactStore::Options options;
        options.putAside = putAside_;
        options.watch = std::move(watch);
        return AddressBookKinds::open(location_, out, std::move(options));
    }

private:
    AddressBookLocation location_;
    ContactStore::PutAside putAside_;
};

// Text as JSON can carry it: valid UTF-8 unchanged, each other byte as NUL
// and two hex digits, which the JSON writer escapes to \u0000 + hex, the
// spelling of JsonText::quoted.
std::string spelled(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = JsonText::utf8Length(bytes.substr(i));
        if (length == 0) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            out += '\0';
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

struct Options {
    AddressBookLocation book;
    bool listEds = false; // --eds without a UID
    bool mergeSameName = false;
    bool yes = false;
};

// Fills `options`; an empty result means the arguments were good.
std::string parse(const std::vector<std::string>& args, Options& options) {
    bool haveBook = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--vdir" || a == "--vcf") {
            if (haveBook) {
                return "give one address book, with --vdir, --vcf or --eds";
            }
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return a + " needs a path";
            }
            haveBook = true;
            options.book.kind =
                a == "--vdir" ? AddressBookLocation::Kind::vdir : AddressBookLocation::Kind::file;
            options.book.path = args[++i];
            options.book.name = options.book.path;
            options.book.source = "chosen";
        } else if (a == "--eds") {
            if (haveBook) {
                return "give one address book, with --vdir, --vcf or --eds";
            }
            haveBook = true;
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0) {
                options.listEds = true;
                continue;
            }
            options.book = {AddressBookLocation::Kind::eds, args[i + 1], args[i + 1], "eds"};
            ++i;
        } else if (a == "--merge-same-name") {
            options.mergeSameName = true;
        } else if (a == "--yes") {
            options.yes = true;
        } else {
            return "unknown argument '" + a + "'";
        }
    }
    if (!haveBook) {
        return "give an address book with --vdir DIR, --vcf FILE or --eds UID";
    }
    if (options.listEds && options.mergeSameName) {
        return "--merge-same-name needs a book: --eds UID";
    }
    if (options.yes && !options.mergeSameName) {
        return "--yes only confirms --merge-same-name";
    }
    return {};
}

Json labeled(const std::vector<ContactRecord::Labeled>& values) {
    Json out = Json::array();
    for (const auto& v : values) {
        out.push_back({{"label", spelled(v.label)}, {"value", spelled(v.value)}});
    }
    return out;
}

Json texts(const std::vector<std::string>& values) {
    Json out = Json::array();
    for (const auto& v : values) {
        out.push_back(spelled(v));
    }
    return out;
}

// The groups of the last search: each member's file (its id) beside the
// name it is shown by.
// Stable codes beside the English reasons, for scripts that should not
// depend on the wording.
Json reasonCodes(const std::vector<std::string>& reasons) {
    Json codes = Json::array();
    for (const std::string& r : reasons) {
        if (r == ContactMatcher::kSameName)
            codes.push_back("same-name");
        else if (r == ContactMatcher::kSamePhone)
            codes.push_back("same-phone");
        else if (r == ContactMatcher::kSameEmail)
            codes.push_back("same-email");
        else
            codes.push_back(r);
    }
    return codes;
}

Json report(const ContactsModel& model) {
    Json groups = Json::array();
    for (const auto& g : model.groups()) {
        Json members = Json::array();
        for (const auto& m : g.members) {
            members.push_back({{"id", spelled(m.id)}, {"name", spelled(m.fullName())}});
        }
        Json plan = nullptr;
        if (const auto p = ContactMerger::plan(g.members)) {
            plan = {{"kept", spelled(p->merged.id)},
                    {"removeIDs", texts(p->removeIDs)},
                    {"addedPhones", labeled(p->addedPhones)},
                    {"addedEmails", labeled(p->addedEmails)}};
        }
        groups.push_back({{"id", spelled(g.id())},
                          {"members", members},
                          {"reasons", g.reasons},
                          {"reasonCodes", reasonCodes(g.reasons)},
                          {"namesDiffer", g.namesDiffer()},
                          {"plan", plan}});
    }
    return {{"contacts", model.contactCount()}, {"groups", groups}};
}

void print(const Json& json) {
    std::cout << json.dump() << "\n";
}

std::vector<ContactGroup> sameName(const std::vector<ContactGroup>& groups) {
    std::vector<ContactGroup> out;
    for (const auto& g : groups) {
        if (!g.namesDiffer()) {
            out.push_back(g);
        }
    }
    return out;
}

// The books of Evolution Data Server as [{"uid", "name"}], Personal first.
int listEdsBooks() {
    std::vector<AddressBookLocation> books;
    if (const Status s = EdsAddressBooks::list(books); !s.ok()) {
        std::cerr << "quillaby-cli contacts: " << s.message() << "\n";
        return kExitFailed;
    }
    Json out = Json::array();
    for (const auto& b : books) {
        out.push_back({{"uid", spelled(b.path)}, {"name", spelled(b.name)}});
    }
    print(out);
    return kExitOk;
}

int run(const std::vector<std::string>& args) {
    Options options;
    if (const std::string problem = parse(args, options); !problem.empty()) {
        std::cerr << "quillaby-cli contacts: " << problem << "\nusage: quillaby-cli " << kUsage
                  << "\n";
        return kExitUsage;
    }
    if (options.listEds) {
        return listEdsBooks();
    }
    // Only a confirmed merge changes the book; what it removes or replaces
    // goes to the desktop Trash, as in the app.
    const std::shared_ptr<TrashCan> trash = newDesktopTrashCan();
    GivenAddressBook book(options.book,
                          [trash](const std::string& path) { return trash->moveToTrash(path); });
    std::vector<std::string> told; // notices already printed
    {
        std::unique_ptr<ContactStore> store;
        if (const Status s = book.open(store, {}); !s.ok()) {
            // The store's message names the book and says why.
            std::cerr << "quillaby-cli contacts: " << s.message() << "\n";
            return kExitFailed;
        }
        told = store->notices();
        for (const auto& notice : told) {
            std::cerr << "quillaby-cli contacts: " << notice << "\n";
        }
        if (const auto why = store->readOnlyReason(); !why.empty() && options.yes) {
            std::cerr << "quillaby-cli contacts: " << why << "\n";
            return kExitFailed;
        }
    }

    ContactsModel model(book);
    QEventLoop loop;
    bool finished = false;
    const auto finish = [&] {
        finished = true;
        loop.quit();
    };
    model.find(finish);
    if (!finished) {
        loop.exec();
    }
    // What reading said as well (files left out of a vdir…), as the window shows it.
    for (const auto& notice : model.notices()) {
        if (std::find(told.begin(), told.end(), notice.toStdString()) == told.end()) {
            std::cerr << "quillaby-cli contacts: " << notice.toStdString() << "\n";
        }
    }
    if (!model.searched()) {
        std::cerr << "quillaby-cli contacts: " << model.message().toStdString() << "\n";
        return kExitFailed;
    }

    if (!options.mergeSameName) {
        print(report(model));
        return kExitOk;
    }
    const auto chosen = sameName(model.groups());
    if (!options.yes) {
        std::size_t removing = 0;
        for (const auto& g : chosen) {
            removing += g.members.size() - 1;
        }
        print(report(model));
        std::cerr << "Would merge " << chosen.size() << " group(s) whose names do not differ, "
                  << "removing " << removing << " contact(s); "
                  << model.groups().size() - chosen.size()
                  << " group(s) with different names would be left alone. Nothing was changed: "
                     "add --yes to merge.\n";
        return kExitOk;
    }

    int removed = 0;
    int failed = 0;
    finished = false;
    QObject::connect(&model, &ContactsModel::mergeFinished, &loop, [&](int r, int f) {
        removed = r;
        failed = f;
        finish();
    });
    model.merge(chosen, nullptr);
    if (!finished) {
        loop.exec();
    }
    // One document: the merge's outcome, then the groups found after it.
    Json out{{"merge",
              {{"removed", removed},
               {"failed", failed},
               {"message", spelled(model.message().toStdString())}}}};
    out.update(report(model));
    print(out);
    if (failed > 0) {
        std::cerr << "quillaby-cli contacts: " << model.message().toStdString() << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

const Command::Registration registration{Command{"contacts", kUsage, run}};

} // namespace

} // namespace quillaby::cli
