#include "contacts/AddressBookAccess.hpp"

#include "contacts/stores/AddressBookKinds.hpp"
#include "contacts/stores/InMemoryContactStore.hpp"

#include <algorithm>
#include <mutex>

namespace quillaby {

namespace {

constexpr const char* kAllowed = "allowed";
constexpr const char* kRefused = "refused";

std::string lastPart(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class SettingsAddressBookAccess final : public AddressBookAccess {
public:
    SettingsAddressBookAccess(SettingsStore& settings, AddressBookChooser& chooser,
                              AddressBookDiscovery::Places places, ContactStore::PutAside putAside)
        : settings_(settings), chooser_(chooser), places_(std::move(places)),
          putAside_(std::move(putAside)) {
        answer_ = settings_.text(kAnswerKey);
        path_ = settings_.text(kBookKey).value_or("");
        kind_ = settings_.text(kKindKey).value_or("");
        name_ = settings_.text(kNameKey).value_or("");
    }

    Authorization authorization() const override {
        std::lock_guard lock(mutex_);
        if (!answer_) {
            return Authorization::notDetermined;
        }
        if (*answer_ != kAllowed) {
            return Authorization::denied;
        }
        auto location = locationLocked();
        return location && AddressBookKinds::present(*location) ? Authorization::authorized
                                                                : Authorization::denied;
    }

    void request(std::function<void(Status, bool)> done) override {
        auto offered = AddressBookDiscovery::discover(places_);
        chooser_.choose(
            offered, [this, offered, done = std::move(done)](AddressBookChooser::Answer answer) {
                if (answer.withdrawn) {
                    // Unanswered: the earlier choice, whatever it was, stands.
                    done(Status::okStatus(), authorization() == Authorization::authorized);
                    return;
                }
                // The book offered under that path, else a folder or file the
                // user picked.
                auto chosen = std::find_if(offered.begin(), offered.end(),
                                           [&](const auto& b) { return b.path == answer.path; });
                AddressBookLocation book;
                if (chosen != offered.end()) {
                    book = *chosen;
                } else {
                    book = {AddressBookKinds::kindOfPath(answer.path)
                                .value_or(AddressBookLocation::Kind::vdir),
                            answer.path, lastPart(answer.path), "chosen"};
                }
                {
                    std::lock_guard lock(mutex_);
                    answer_ = answer.allowed ? kAllowed : kRefused;
                    if (answer.allowed) {
                        path_ = book.path;
                        kind_ = AddressBookKinds::name(book.kind);
                        name_ = book.name;
                    }
                }
                if (answer.allowed) {
                    settings_.setText(kBookKey, book.path);
                    settings_.setText(kKindKey, AddressBookKinds::name(book.kind));
                    settings_.setText(kNameKey, book.name);
                }
                settings_.setText(kAnswerKey, answer.allowed ? kAllowed : kRefused);
                done(Status::okStatus(), answer.allowed);
            });
    }

    std::optional<AddressBookLocation> book() const override {
        std::lock_guard lock(mutex_);
        if (answer_ != std::optional<std::string>(kAllowed)) {
            return std::nullopt;
        }
        auto location = locationLocked();
        if (!location || !AddressBookKinds::present(*location)) {
            return std::nullopt;
        }
        return location;
    }

    Status open(std::unique_ptr<ContactStore>& out, ContactStore::Watch watch) override {
        out.reset();
        auto location = book();
        if (!location) {
            return Status::denied("No address book was chosen, or it cannot be read.");
        }
        ContactStore::Options options;
        options.putAside = putAside_;
        options.watch = std::move(watch);
        return AddressBookKinds::open(*location, out, std::move(options));
    }

private:
    // The stored book; a folder or file of earlier settings (no kind) is
    // known by what is at its path.
    std::optional<AddressBookLocation> locationLocked() const {
        auto kind = AddressBookKinds::fromName(kind_);
        if (!kind) {
            kind = AddressBookKinds::kindOfPath(path_);
        }
        if (!kind || path_.empty()) {
            return std::nullopt;
        }
        return AddressBookLocation{*kind, path_, name_.empty() ? lastPart(path_) : name_,
                                   *kind == AddressBookLocation::Kind::eds ? "eds" : "chosen"};
    }

    SettingsStore& settings_;
    AddressBookChooser& chooser_;
    AddressBookDiscovery::Places places_;
    ContactStore::PutAside putAside_;
    // The answer and the book as stored, kept here so that open() on a
    // worker thread never touches the settings store.
    mutable std::mutex mutex_;
    std::optional<std::string> answer_;
    std::string path_;
    std::string kind_;
    std::string name_;
};

class InMemoryAddressBookAccess final : public AddressBookAccess {
public:
    InMemoryAddressBookAccess(std::shared_ptr<ContactStore::Memory> memory, Authorization state,
                              std::optional<bool> answer, Authorization afterYes)
        : memory_(std::move(memory)), state_(state), answer_(answer), afterYes_(afterYes) {}

    Authorization authorization() const override { return state_; }

    void request(std::function<void(Status, bool)> done) override {
        if (!answer_) {
            done(Status::failed("The address book could not be asked."), false);
            return;
        }
        state_ = *answer_ ? afterYes_ : Authorization::denied;
        done(Status::okStatus(), *answer_);
    }

    std::optional<AddressBookLocation> book() const override {
        if (state_ != Authorization::authorized) {
            return std::nullopt;
        }
        return AddressBookLocation{AddressBookLocation::Kind::vdir, "memory", "memory", "chosen"};
    }

    Status open(std::unique_ptr<ContactStore>& out, ContactStore::Watch) override {
        out.reset();
        if (state_ != Authorization::authorized) {
            return Status::denied("No address book was chosen, or it cannot be read.");
        }
        out = newInMemoryContactStore(memory_);
        return Status::okStatus();
    }

private:
    std::shared_ptr<ContactStore::Memory> memory_;
    Authorization state_;
    std::optional<bool> answer_;
    Authorization afterYes_;
};

} // namespace

std::unique_ptr<AddressBookAccess> newAddressBookAccess(SettingsStore& settings,
                                                        AddressBookChooser& chooser,
                                                        AddressBookDiscovery::Places places,
                                                        ContactStore::PutAside putAside) {
    return std::make_unique<SettingsAddressBookAccess>(settings, chooser, std::move(places),
                                                       std::move(putAside));
}

std::unique_ptr<AddressBookAccess>
newInMemoryAddressBookAccess(std::shared_ptr<ContactStore::Memory> memory,
                             AddressBookAccess::Authorization initial, std::optional<bool> answer,
                             AddressBookAccess::Authorization afterYes) {
    return std::make_unique<InMemoryAddressBookAccess>(std::move(memory), initial, answer,
                                                       afterYes);
}

} // namespace quillaby
