// FileDuplicateFinder::duplicateGroups: the size, prefix and whole-file
// stages, run by a few threads that take one file (or one short list) at a
// time. A size group's whole-file reads are queued as soon as its first stage
// is complete, so the progress (first stage only) keeps pace with the heavy
// reads. The prefix digest only narrows the candidates (it is a fast hash,
// not a proof): a short list of files whose prefixes agree is settled by
// comparing the files' bytes side by side from the start; a longer one by
// whole-file SHA-256 digests. Files no longer than the prefix were digested
// whole with SHA-256 in the first stage and are not read again. Results are
// assembled in size-group order, whatever thread finished first.
#include "core/TextOrder.hpp"
#include "FileDuplicateFinder.hpp"
#include "folders/ContentCompare.hpp"
#include "folders/FileDigest.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace quillaby::FileDuplicateFinder {

namespace {

// Two readers keep a disk busy without making a spinning one seek to and fro;
// more would only contend for the two cores of a small machine.
constexpr unsigned kMaxReaders = 4;

using Digest = std::array<unsigned char, 32>;

// Members of one stage, with one result slot each.
struct Stage {
    std::vector<std::size_t> members; // indices into the entries
    std::vector<std::optional<FileDigest>> results;
    std::size_t remaining = 0;
    std::vector<Group> found; // second stage: the groups of identical files
};

struct SizeGroup {
    std::int64_t bytes = 0;
    Stage first;
    std::vector<Stage> second; // one per first-stage digest list of large files
    std::vector<Group> found;  // small-file groups, complete after the first stage
    bool firstDone = false;
};

struct Job {
    std::size_t group;
    std::optional<std::size_t> list; // absent: first stage
    std::size_t slot;
    bool compare = false; // the whole list at once, side by side
};

// The first look at a file, by its name in its open folder when it has one.
std::optional<FileDigest> firstLook(const Entry& entry, detail::Place place,
                                    std::vector<unsigned char>& buffer) {
    if (place.folder >= 0 && place.nameAt < entry.url.size()) {
        return FileDigest::prefix(place.folder, entry.url.c_str() + place.nameAt, kPrefixBytes,
                                  buffer);
    }
    return FileDigest::prefix(AT_FDCWD, entry.url.c_str(), kPrefixBytes, buffer);
}

class Search {
public:
    // known: first-look digests taken already, by entry index (may be shorter
    // than entries).
    // places: where each entry lies (by index; may be shorter than entries).
    Search(const std::vector<Entry>& entries, const ProgressSink& progress,
           const Cancelled& cancelled, std::vector<std::optional<FileDigest>> known = {},
           std::vector<detail::Place> places = {})
        : entries_(entries), progress_(progress), cancelled_(cancelled), known_(std::move(known)),
          places_(std::move(places)) {}

    std::vector<Group> run() {
        makeSizeGroups();
        const unsigned readers = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxReaders);
        const auto count = std::min<std::size_t>(readers, queue1_.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < count; ++i) {
            threads.emplace_back([this] { work(); });
        }
        work();
        for (auto& t : threads) {
            t.join();
        }
        return collect();
    }

    bool stopped() const { return stopped_; }

private:
    void makeSizeGroups() {
        // (size, index) of every file that is not empty (those are never
        // duplicates), sorted: the runs of one size are the candidates.
        std::vector<std::pair<std::int64_t, std::size_t>> bySize;
        bySize.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].bytes > 0) {
                bySize.emplace_back(entries_[i].bytes, i);
            }
        }
        std::sort(bySize.begin(), bySize.end());
        std::vector<std::pair<std::size_t, std::size_t>> runs; // [begin, end) in bySize
        for (std::size_t b = 0, e = 0; b < bySize.size(); b = e) {
            for (e = b + 1; e < bySize.size() && bySize[e].first == bySize[b].first; ++e) {
            }
            if (e - b >= 2) {
                runs.emplace_back(b, e);
            }
        }
        // Size groups in the order their first file was listed.
        std::sort(runs.begin(), runs.end(), [&](const auto& x, const auto& y) {
            return bySize[x.first].second < bySize[y.first].second;
        });
        groups_.resize(runs.size());
        for (std::size_t g = 0; g < runs.size(); ++g) {
            auto& group = groups_[g];
            const auto [b, e] = runs[g];
            group.bytes = bySize[b].first;
            for (std::size_t k = b; k < e; ++k) {
                group.first.members.push_back(bySize[k].second);
            }
            group.first.results.resize(group.first.members.size());
            group.first.remaining = group.first.members.size();
        }
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            for (std::size_t s = 0; s < groups_[g].first.members.size(); ++s) {
                queue1_.push_back({g, std::nullopt, s});
            }
        }
        total_ = static_cast<std::int64_t>(queue1_.size());
    }

    void work() {
        std::vector<unsigned char> buffer;
        ContentCompare::Buffers compareBuffers;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopped_ || (cancelled_ && cancelled_())) {
                stopped_ = true;
                wake_.notify_all();
                return;
            }
            std::optional<Job> job;
            if (!queue2_.empty()) {
                job = queue2_.front();
                queue2_.pop_front();
            } else if (next1_ < queue1_.size()) {
                job = queue1_[next1_++];
            } else if (inFlight_ > 0) {
                wake_.wait(lock);
                continue;
            } else {
                wake_.notify_all();
                return;
            }
            ++inFlight_;
            SizeGroup& group = groups_[job->group];
            if (job->compare) {
                compareList(lock, group, *job->list, compareBuffers);
                continue;
            }
            Stage& stage = job->list ? group.second[*job->list] : group.first;
            const std::size_t member = stage.members[job->slot];
            const Entry& entry = entries_[member];
            const bool first = !job->list;
            std::optional<FileDigest> digest;
            if (first && member < known_.size() && known_[member]) {
                digest = std::move(known_[member]);
            } else {
                const detail::Place place =
                    member < places_.size() ? places_[member] : detail::Place{};
                lock.unlock();
                digest = first ? firstLook(entry, place, buffer)
                               : FileDigest::of(entry.url, std::nullopt, buffer);
                lock.lock();
            }
            --inFlight_;
            stage.results[job->slot] = std::move(digest);
            if (!job->list) {
                ++done_;
                if (progress_) {
                    progress_({Progress::Stage::comparing, done_, total_});
                }
            }
            if (--stage.remaining == 0) {
                job->list ? finishSecond(group, *job->list) : finishFirst(job->group);
            }
            wake_.notify_all();
        }
    }

    // Lists of members whose digest is equal, in member order. Files whose
    // size is not the listed one, or not the size the stage expects to have
    // read, changed since they were listed and take no part; a second entry
    // for an inode already seen (a hard link) is the same file.
    std::vector<std::vector<std::size_t>> equalDigests(const Stage& stage, std::int64_t bytes,
                                                       std::int64_t expectedRead) const {
        std::map<Digest, std::vector<std::size_t>> byDigest;
        std::vector<const std::vector<std::size_t>*> order;
        std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
        for (std::size_t s = 0; s < stage.members.size(); ++s) {
            const auto& r = stage.results[s];
            if (!r || r->sizeAtOpen != bytes || r->bytesRead != expectedRead ||
                !seen.insert({r->device, r->inode}).second) {
                continue;
            }
            auto [it, added] = byDigest.try_emplace(r->value);
            if (added) {
                order.push_back(&it->second);
            }
            it->second.push_back(stage.members[s]);
        }
        std::vector<std::vector<std::size_t>> lists;
        for (const auto* list : order) {
            if (list->size() >= 2) {
                lists.push_back(*list);
            }
        }
        return lists;
    }

    // Settles a short list by comparing its files' bytes (called locked;
    // unlocks while reading).
    void compareList(std::unique_lock<std::mutex>& lock, SizeGroup& group, std::size_t list,
                     ContentCompare::Buffers& buffers) {
        const std::vector<std::size_t> members = group.second[list].members;
        std::vector<std::filesystem::path> paths;
        for (const auto i : members) {
            paths.push_back(entries_[i].url);
        }
        const std::int64_t bytes = group.bytes;
        lock.unlock();
        const auto classes = ContentCompare::equalClasses(paths, bytes, buffers);
        lock.lock();
        --inFlight_;
        for (const auto& c : classes) {
            std::vector<std::size_t> same;
            for (const auto k : c) {
                same.push_back(members[k]);
            }
            group.second[list].found.push_back(entriesOf(same));
        }
        wake_.notify_all();
    }

    Group entriesOf(const std::vector<std::size_t>& members) const {
        Group g;
        for (const auto i : members) {
            g.push_back(entries_[i]);
        }
        return g;
    }

    void finishFirst(std::size_t index) {
        SizeGroup& group = groups_[index];
        group.firstDone = true;
        const std::int64_t expected = std::min(group.bytes, kPrefixBytes);
        for (auto& list : equalDigests(group.first, group.bytes, expected)) {
            if (group.bytes <= kPrefixBytes) {
                group.found.push_back(entriesOf(list)); // SHA-256 of the whole file
                continue;
            }
            Stage stage;
            stage.results.resize(list.size());
            stage.remaining = list.size();
            stage.members = std::move(list);
            group.second.push_back(std::move(stage));
            const std::size_t at = group.second.size() - 1;
            if (group.second[at].members.size() <= ContentCompare::kMaxFiles) {
                queue2_.push_back({index, at, 0, true});
                continue;
            }
            for (std::size_t s = 0; s < group.second[at].members.size(); ++s) {
                queue2_.push_back({index, at, s});
            }
        }
    }

    void finishSecond(SizeGroup& group, std::size_t list) {
        for (const auto& members : equalDigests(group.second[list], group.bytes, group.bytes)) {
            group.second[list].found.push_back(entriesOf(members));
        }
    }

    std::vector<Group> collect() {
        std::vector<Group> out;
        for (auto& group : groups_) {
            if (!group.firstDone) {
                continue;
            }
            for (auto& g : group.found) {
                out.push_back(std::move(g));
            }
            for (auto& stage : group.second) {
                for (auto& g : stage.found) {
                    out.push_back(std::move(g));
                }
            }
        }
        return out;
    }

    const std::vector<Entry>& entries_;
    const ProgressSink& progress_;
    const Cancelled& cancelled_;
    std::vector<std::optional<FileDigest>> known_;
    std::vector<detail::Place> places_;

    std::vector<SizeGroup> groups_;
    std::vector<Job> queue1_;
    std::deque<Job> queue2_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t next1_ = 0;
    std::size_t inFlight_ = 0;
    std::int64_t done_ = 0;
    std::int64_t total_ = 0;
    bool stopped_ = false;
};

// First looks taken while the listing goes on: as soon as a second file of
// some size is listed, it and the first one of that size are handed to
// reader threads. Whatever they have not read when the listing ends is left
// to the search.
class Prefetch {
public:
    Prefetch() {
        // One core keeps listing; the others read.
        const unsigned readers =
            std::clamp(std::thread::hardware_concurrency(), 1u, kMaxReaders) - 1;
        for (unsigned i = 0; i < readers; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }
    ~Prefetch() { stop(); }
    Prefetch(const Prefetch&) = delete;
    Prefetch& operator=(const Prefetch&) = delete;

    // Called by the listing for each entry, in order.
    void listed(std::size_t index, const Entry& entry, detail::Place place) {
        places_.push_back(place);
        if (threads_.empty() || entry.bytes <= 0) {
            return;
        }
        First& seen = sizes_.at(entry.bytes);
        if (seen.entry == nullptr) {
            seen = First{index, &entry, false};
            return;
        }
        std::lock_guard guard(mutex_);
        if (!seen.handedOut) {
            jobs_.push_back({seen.index, seen.entry, places_[seen.index], std::nullopt});
            seen.handedOut = true;
        }
        jobs_.push_back({index, &entry, place, std::nullopt});
        wake_.notify_one();
    }

    // Where each listed entry lies, by index (once finished).
    std::vector<detail::Place> takePlaces() { return std::move(places_); }

    // Stops the readers and returns the digests taken, by entry index.
    std::vector<std::optional<FileDigest>> finish(std::size_t entries) {
        stop();
        std::vector<std::optional<FileDigest>> known(entries);
        for (auto& job : jobs_) {
            if (job.digest && job.index < entries) {
                known[job.index] = std::move(job.digest);
            }
        }
        return known;
    }

private:
    struct First {
        std::size_t index = 0;
        const Entry* entry = nullptr;
        bool handedOut = false;
    };
    struct Job {
        std::size_t index;
        const Entry* entry;
        detail::Place place;
        std::optional<FileDigest> digest;
    };

    // The first file of each size, in one flat table (open addressing): a
    // node per size cost more than the lookups.
    class Sizes {
    public:
        First& at(std::int64_t bytes) {
            if ((count_ + 1) * 2 > slots_.size()) {
                grow();
            }
            Slot& slot = find(slots_, bytes);
            if (slot.bytes == 0) {
                slot.bytes = bytes;
                ++count_;
            }
            return slot.first;
        }

    private:
        struct Slot {
            std::int64_t bytes = 0; // 0: free (empty files are never looked at)
            First first;
        };
        static Slot& find(std::vector<Slot>& slots, std::int64_t bytes) {
            const std::size_t mask = slots.size() - 1;
            for (std::size_t at = static_cast<std::uint64_t>(bytes) * 0x9e3779b97f4a7c15ULL >> 20;;
                 ++at) {
                Slot& slot = slots[at & mask];
                if (slot.bytes == 0 || slot.bytes == bytes) {
                    return slot;
                }
            }
        }
        void grow() {
            std::vector<Slot> bigger(std::max<std::size_t>(1024, slots_.size() * 2));
            for (const auto& slot : slots_) {
                if (slot.bytes != 0) {
                    find(bigger, slot.bytes) = slot;
                }
            }
            slots_ = std::move(bigger);
        }
        std::vector<Slot> slots_;
        std::size_t count_ = 0;
    };

    void work() {
        std::vector<unsigned char> buffer;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopped_ || next_ < jobs_.size(); });
            // The listing asks whether to stop, and stops the readers; they
            // never ask themselves, so the question comes from one thread.
            if (stopped_) {
                return;
            }
            Job& job = jobs_[next_++]; // a deque: stays in place as jobs are added
            lock.unlock();
            job.digest = firstLook(*job.entry, job.place, buffer);
            lock.lock();
        }
    }

    void stop() {
        {
            std::lock_guard guard(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) {
            t.join();
        }
        threads_.clear();
    }

    Sizes sizes_;                       // listing thread only
    std::vector<detail::Place> places_; // listing thread only
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::size_t next_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

bool olderFirst(const Entry& a, const Entry& b) {
    if (a.date != b.date) {
        if (!a.date || !b.date) {
            return a.date.has_value(); // an undated copy comes last
        }
        return *a.date < *b.date;
    }
    return textLess(a.url, b.url);
}

} // namespace

namespace {

std::vector<Group> finish(Search& search) {
    auto groups = search.run();
    if (search.stopped()) {
        return groups; // the results so far, as found
    }
    for (auto& g : groups) {
        std::stable_sort(g.begin(), g.end(), olderFirst);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return waste(a) > waste(b); });
    return groups;
}

} // namespace

std::vector<Group> duplicateGroups(const std::vector<Entry>& entries, const ProgressSink& progress,
                                   const Cancelled& cancelled) {
    Search search(entries, progress, cancelled);
    return finish(search);
}

std::vector<Group> listAndFindDuplicates(const std::vector<std::filesystem::path>& in,
                                         const Cancelled& cancelled, const ProgressSink& progress,
                                         std::vector<SkippedFile>* skipped,
                                         std::vector<Entry>& entries,
                                         const std::function<void(std::int64_t files)>& listed) {
    // Folders kept open while their files are looked at, closed on leaving.
    struct Folders {
        std::vector<int> open;
        ~Folders() {
            for (const int fd : open) {
                ::close(fd);
            }
        }
    } folders;
    Prefetch prefetch;
    auto list = detail::listFiles(
        in, cancelled, skipped,
        [&](std::size_t i, const Entry& e, detail::Place place) { prefetch.listed(i, e, place); },
        &folders.open);
    auto known = prefetch.finish(list.size()); // before the entries move
    entries.assign(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    if (listed) {
        listed(static_cast<std::int64_t>(entries.size()));
    }
    Search search(entries, progress, cancelled, std::move(known), prefetch.takePlaces());
    return finish(search);
}

} // namespace quillaby::FileDuplicateFinder
