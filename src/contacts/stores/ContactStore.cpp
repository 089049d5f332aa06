#include "contacts/stores/ContactStore.hpp"

#include "contacts/ContactsService.hpp"
#include "contacts/OnThreads.hpp"

#include <algorithm>
#include <thread>

namespace quillaby {

namespace {

// Making records uses up to this many threads, each for at least this many
// contacts (below that a thread costs more than it saves).
constexpr std::size_t kMaxRecordThreads = 4;
constexpr std::size_t kRecordsPerThread = 1024;

} // namespace

std::string sizeLimitText(std::int64_t limit) {
    if (limit >= 1'000'000 && limit % 1'000'000 == 0) {
        return std::to_string(limit / 1'000'000) + " MB";
    }
    return std::to_string(limit) + " bytes";
}

std::string fileTooLargeText(std::int64_t limit) {
    return "This address book file is larger than " + sizeLimitText(limit) +
           ", so it was not read.";
}

Status ContactStore::readRecords(std::vector<ContactRecord>& out) {
    out.clear();
    std::vector<Contact> contacts;
    auto status = readAll(contacts);
    if (!status.ok()) {
        return status;
    }
    // Records are made on every core, and each thread frees the cards it
    // read: both cost about as much as reading the book.
    out.resize(contacts.size());
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::min(
        {cores, kMaxRecordThreads, std::max<std::size_t>(1, contacts.size() / kRecordsPerThread)});
    const auto work = [&](std::size_t part) {
        const std::size_t from = contacts.size() * part / parts;
        const std::size_t to = contacts.size() * (part + 1) / parts;
        for (std::size_t i = from; i < to; ++i) {
            out[i] = ContactsService::record(contacts[i]);
            contacts[i].card = VCard();
        }
    };
    onThreads(parts, work);
    return status;
}

} // namespace quillaby
