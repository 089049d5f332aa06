// The in-memory store for tests: contacts in a shared ContactStore::Memory
// that the test can inspect and tell to fail.
#include "contacts/stores/InMemoryContactStore.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace quillaby {

namespace {

class InMemoryContactStore final : public ContactStore {
public:
    explicit InMemoryContactStore(std::shared_ptr<Memory> memory) : memory_(std::move(memory)) {}

    Status readAll(std::vector<Contact>& out) override {
        out.clear();
        if (auto failure = fail("readAll")) {
            return *failure;
        }
        out = memory_->contacts;
        return Status::okStatus();
    }

    Status read(const std::vector<std::string>& ids, std::vector<Contact>& out) override {
        out.clear();
        if (auto failure = fail("read")) {
            return *failure;
        }
        const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
        for (const auto& c : memory_->contacts) {
            if (wanted.contains(c.id)) {
                out.push_back(c);
            }
        }
        return Status::okStatus();
    }

    Status save(const std::vector<Change>& changes) override {
        if (auto failure = fail("save")) {
            return *failure;
        }
        auto all = memory_->contacts;
        std::unordered_set<std::string> kept;
        std::unordered_set<std::string> removed;
        for (const auto& change : changes) {
            auto at = std::find_if(all.begin(), all.end(),
                                   [&](const Contact& c) { return c.id == change.update.id; });
            if (at == all.end()) {
                return Status::notFound("The contact to keep no longer exists.");
            }
            if (!kept.insert(change.update.id).second) {
                return Status::invalid("Two merges name the contact " + change.update.id + ".");
            }
            *at = change.update;
            removed.insert(change.removeIDs.begin(), change.removeIDs.end());
        }
        std::erase_if(
            all, [&](const Contact& c) { return !kept.contains(c.id) && removed.contains(c.id); });
        memory_->contacts = std::move(all);
        ++memory_->saves;
        return Status::okStatus();
    }

private:
    std::optional<Status> fail(std::string_view operation) {
        if (memory_->failAt != operation) {
            return std::nullopt;
        }
        memory_->failAt.clear();
        return memory_->failure;
    }

    std::shared_ptr<Memory> memory_;
};

} // namespace

std::unique_ptr<ContactStore>
newInMemoryContactStore(std::shared_ptr<ContactStore::Memory> memory) {
    return std::make_unique<InMemoryContactStore>(std::move(memory));
}

} // namespace quillaby
