#include "contacts/AddressBookAccess.hpp"

#include "contacts/stores/InMemoryContactStore.hpp"

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace quillaby {

namespace {

constexpr const char* kAllowed = "allowed";
constexpr const char* kRefused = "refused";

std::optional<AddressBookLocation::Kind> kindOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode) && ::access(path.c_str(), R_OK | X_OK) == 0) {
        return AddressBookLocation::Kind::vdir;
    }
    if (S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0) {
        return AddressBookLocation::Kind::file;
    }
    return std::nullopt;
}

class SettingsAddressBookAccess final : public AddressBookAccess {
public:
    SettingsAddressBookAccess(SettingsStore& settings, AddressBookChooser& chooser,
                              AddressBookDiscovery::Places places, ContactStore::PutAside putAside)
        : settings_(settings), chooser_(chooser), places_(std::move(places)),
          putAside_(std::move(putAside)) {
        answer_ = settings_.text(kAnswerKey);
        path_ = settings_.text(kBookKey).value_or("");
    }

    Authorization authorization() const override {
        std::lock_guard lock(mutex_);
        if (!answer_) {
            return Authorization::notDetermined;
        }
        if (*answer_ != kAllowed) {
            return Authorization::denied;
        }
        return kindOf(path_) ? Authorization::authorized : Authorization::denied;
    }

    void request(std::function<void(Status, bool)> done) override {
        auto offered = AddressBookDiscovery::discover(places_);
        chooser_.choose(offered, [this, done = std::move(done)](AddressBookChooser::Answer answer) {
            if (answer.withdrawn) {
                // Unanswered: the earlier choice, whatever it was, stands.
                done(Status::okStatus(), authorization() == Authorization::authorized);
                return;
            }
            {
                std::lock_guard lock(mutex_);
                answer_ = answer.allowed ? kAllowed : kRefused;
                if (answer.allowed) {
                    path_ = answer.path;
                }
            }
            if (answer.allowed) {
                settings_.setText(kBookKey, answer.path);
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
        auto kind = kindOf(path_);
        if (!kind) {
            return std::nullopt;
        }
        auto slash = path_.find_last_of('/');
        return AddressBookLocation{
            *kind, path_, slash == std::string::npos ? path_ : path_.substr(slash + 1), "chosen"};
    }

    Status open(std::unique_ptr<ContactStore>& out) override {
        out.reset();
        auto location = book();
        if (!location) {
            return Status::denied("No address book was chosen, or it cannot be read.");
        }
        ContactStore::Options options;
        options.putAside = putAside_;
        return location->kind == AddressBookLocation::Kind::vdir
                   ? openVdirContactStore(location->path, out, std::move(options))
                   : openVcfFileContactStore(location->path, out, std::move(options));
    }

private:
    SettingsStore& settings_;
    AddressBookChooser& chooser_;
    AddressBookDiscovery::Places places_;
    ContactStore::PutAside putAside_;
    // The answer and the book as stored, kept here so that open() on a
    // worker thread never touches the settings store.
    mutable std::mutex mutex_;
    std::optional<std::string> answer_;
    std::string path_;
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

    Status open(std::unique_ptr<ContactStore>& out) override {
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
