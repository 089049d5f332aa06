#include "app/contacts/ContactsModel.hpp"

#include "app/PathText.hpp"
#include "contacts/ContactsService.hpp"
#include "contacts/matching/ContactMatcher.hpp"
#include "contacts/merge/ContactMerger.hpp"
#include "contacts/stores/AddressBookKinds.hpp"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>

namespace quillaby {

namespace {

ContactsModel::Access fromService(ContactsService::Access a) {
    switch (a) {
    case ContactsService::Access::notDetermined:
        return ContactsModel::NotDetermined;
    case ContactsService::Access::denied:
        return ContactsModel::Denied;
    case ContactsService::Access::granted:
        return ContactsModel::Granted;
    }
    return ContactsModel::Granted;
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QStringList noticesOf(const std::unique_ptr<ContactStore>& store) {
    QStringList out;
    if (store) {
        for (const auto& notice : store->notices()) {
            out.append(qs(notice));
        }
    }
    return out;
}

} // namespace

ContactsModel::ContactsModel(AddressBookAccess& book, QObject* parent)
    : QObject(parent), book_(book), access_(fromService(ContactsService::currentAccess(book))) {
    setAccess(access_); // reads the chosen book
}

ContactsModel::~ContactsModel() = default;

int ContactsModel::sameNameCount() const {
    return static_cast<int>(std::count_if(groups_.begin(), groups_.end(),
                                          [](const ContactGroup& g) { return !g.namesDiffer(); }));
}

void ContactsModel::find(std::function<void()> done) {
    if (busy_) {
        if (done) {
            done();
        }
        return;
    }
    busy_ = true;
    runFind([this, done = std::move(done)] {
        busy_ = false;
        if (done) {
            done();
        }
    });
}

void ContactsModel::runFind(std::function<void()> done) {
    setMessage({});
    if (access_ != NotDetermined) {
        readBook(std::move(done));
        return;
    }
    askForBook([this, done = std::move(done)](ContactsService::Access a) mutable {
        setAccess(fromService(a));
        readBook(std::move(done));
    });
}

void ContactsModel::askForBook(std::function<void(ContactsService::Access)> answered) {
    // Listing the books asks Evolution Data Server, which may take a while
    // to start; the window goes on meanwhile. The answer comes later on the
    // window's thread, when the model may be gone.
    QPointer<ContactsModel> self(this);
    worker_.start([this, self, answered = std::move(answered)](std::stop_token) mutable {
        ContactsService::requestAccess(book_, [self, answered](ContactsService::Access a) {
            QMetaObject::invokeMethod(
                qApp,
                [self, answered, a] {
                    if (self) {
                        answered(a);
                    }
                },
                Qt::QueuedConnection);
        });
    });
}

void ContactsModel::readBook(std::function<void()> done) {
    if (access_ != Granted) {
        done();
        return;
    }
    setLoading(true);
    stopRead_->store(false);
    worker_.start([this, stop = stopRead_, done = std::move(done)](std::stop_token) mutable {
        std::unique_ptr<ContactStore> store;
        std::vector<ContactRecord> records;
        ContactStore::Watch watch;
        watch.progress = [this](std::int64_t done, std::int64_t total) {
            QMetaObject::invokeMethod(
                this, [this, done, total] { setProgress(done, total); }, Qt::QueuedConnection);
        };
        watch.cancelled = [stop] { return stop->load(); };
        Status status = book_.open(store, watch);
        if (status.ok()) {
            status = ContactsService::fetchAll(*store, records);
        }
        // A book read in one step cannot stop half way; its result is
        // dropped instead.
        if (stop->load() && !status.isCancelled()) {
            status = Status::cancelled();
        }
        // Grouping is pure; doing it here keeps a large book from stalling
        // the window.
        std::vector<ContactGroup> found;
        if (status.ok()) {
            found = ContactMatcher::groups(records);
        }
        const int count = static_cast<int>(records.size());
        worker_.post([this, status, count, found = std::move(found), notices = noticesOf(store),
                      readOnly = store ? qs(store->readOnlyReason()) : QString(),
                      done = std::move(done)]() mutable {
            setNotices(notices);
            setProgress(0, 0);
            if (status.ok()) {
                contactCount_ = count;
                setReadOnlyReason(readOnly);
                setGroups(std::move(found));
                setSearched(true);
            } else if (status.isCancelled()) {
                setMessage(tr("The search was stopped."));
            } else {
                setMessage(readFailureMessage(qs(status.message())));
            }
            setLoading(false);
            done();
        });
    });
}

void ContactsModel::merge(std::vector<ContactGroup> groups, std::function<void(int)> done) {
    if (busy_ || loading_) {
        if (done) {
            done(0);
        }
        return;
    }
    if (!readOnlyReason_.isEmpty()) {
        setMessage(readOnlyReason_);
        if (done) {
            done(0);
        }
        return;
    }
    busy_ = true;
    setLoading(true);
    std::vector<std::vector<ContactRecord>> members;
    members.reserve(groups.size());
    for (auto& g : groups) {
        members.push_back(std::move(g.members));
    }
    // Every group in one change of the book: one copy in the Trash, one
    // rewrite, one check.
    worker_.start([this, members = std::move(members), done = std::move(done)](std::stop_token) {
        std::unique_ptr<ContactStore> store;
        ContactsService::MergeOutcome outcome;
        const Status status = book_.open(store);
        if (status.ok()) {
            outcome = ContactsService::mergeGroups(*store, members);
        } else {
            outcome.failed = static_cast<int>(members.size());
            outcome.status = status;
        }
        QStringList notices = noticesOf(store);
        for (const auto& notice : outcome.notices) {
            notices.append(qs(notice));
        }
        const int merged = static_cast<int>(members.size()) - outcome.failed;
        worker_.post([this, merged, outcome, notices = std::move(notices), done]() mutable {
            mergeDone(merged, outcome.removed, outcome.failed,
                      outcome.status.ok() ? QString() : qs(outcome.status.message()), notices,
                      std::move(done));
        });
    });
}

void ContactsModel::mergeDone(int merged, int removed, int failed, const QString& reason,
                              const QStringList& mergeNotices, std::function<void(int)> done) {
    setLoading(false);
    runFind([this, merged, removed, failed, reason, mergeNotices, done = std::move(done)] {
        // What the merge met comes first; the new search's notes follow.
        QStringList notices = mergeNotices;
        for (const auto& notice : std::as_const(notices_)) {
            if (!notices.contains(notice)) {
                notices.append(notice);
            }
        }
        setNotices(notices);
        setMessage(outcomeMessage(merged, removed, failed, reason));
        busy_ = false;
        emit mergeFinished(removed, failed);
        if (done) {
            done(removed);
        }
    });
}

void ContactsModel::mergeGroups(const QStringList& ids) {
    std::vector<ContactGroup> chosen;
    for (const auto& id : ids) {
        const std::string wanted = id.toStdString();
        const auto it = std::find_if(groups_.begin(), groups_.end(),
                                     [&](const ContactGroup& g) { return g.id() == wanted; });
        if (it != groups_.end()) {
            chosen.push_back(*it);
        }
    }
    merge(std::move(chosen), nullptr);
}

void ContactsModel::mergeAll() {
    std::vector<ContactGroup> same;
    std::copy_if(groups_.begin(), groups_.end(), std::back_inserter(same),
                 [](const ContactGroup& g) { return !g.namesDiffer(); });
    merge(std::move(same), nullptr);
}

void ContactsModel::stop() {
    if (loading_) {
        stopRead_->store(true);
    }
}

QString ContactsModel::progressText() const {
    if (progress_ < 0) {
        return {};
    }
    return tr("Read %1 of %2 contacts")
        .arg(QLocale().toString(static_cast<qlonglong>(progressDone_)),
             QLocale().toString(static_cast<qlonglong>(progressTotal_)));
}

QString ContactsModel::bookKind() const {
    return QString::fromStdString(AddressBookKinds::name(bookKind_));
}

void ContactsModel::setProgress(std::int64_t done, std::int64_t total) {
    // Progress only matters while a read runs; a late report is dropped.
    const double value = total > 0 && loading_ ? static_cast<double>(done) / total : -1;
    if (value != progress_ || done != progressDone_ || total != progressTotal_) {
        progress_ = value;
        progressDone_ = done;
        progressTotal_ = total;
        emit progressChanged();
    }
}

void ContactsModel::setReadOnlyReason(const QString& reason) {
    if (readOnlyReason_ != reason) {
        readOnlyReason_ = reason;
        emit readOnlyReasonChanged();
    }
}

void ContactsModel::refreshAccess() {
    setAccess(fromService(ContactsService::currentAccess(book_)));
}

void ContactsModel::openSettings() {
    if (busy_) {
        return;
    }
    busy_ = true;
    const QString before = bookPath_;
    askForBook([this, before](ContactsService::Access a) {
        setAccess(fromService(a));
        if (bookPath_ != before && !bookPath_.isEmpty()) {
            // The groups named contacts of the old book: merging them here
            // would touch the wrong file.
            setGroups({});
            setSearched(false);
            setMessage({});
            setNotices({});
            setReadOnlyReason({});
        }
        busy_ = false;
    });
}

QString ContactsModel::outcomeMessage(int merged, int removed, int failed, const QString& reason) {
    // Several groups keep one contact each, so the count of groups comes first.
    const QString done =
        merged > 1
            ? tr("%n group(s) merged.", nullptr, merged) + QLatin1Char(' ') +
                  tr("%n duplicate contact(s) combined into the ones kept.", nullptr, removed)
        : merged == 1 || failed == 0
            ? tr("Merged. %n duplicate contact(s) combined into the one kept.", nullptr, removed)
            : QString();
    if (failed == 0) {
        return done;
    }
    // The system's reason (a full disk…) is what the user can act on; that
    // the contacts changed since the search has its own sentence.
    QString why = reason;
    if (why == QString::fromUtf8(ContactsService::MergeError::description.data(),
                                 ContactsService::MergeError::description.size())) {
        why.clear();
    }
    while (why.endsWith(QLatin1Char('.'))) {
        why.chop(1);
    }
    if (!done.isEmpty()) {
        // Some groups merged: the rest of the sentence is about the others.
        return done + QLatin1Char(' ') +
               (why.isEmpty()
                    ? tr("%n other group(s) could not be merged and stay as they were.", nullptr,
                         failed)
                    : tr("%n other group(s) could not be merged and stay as they were: %1.",
                         nullptr, failed)
                          .arg(why));
    }
    return why.isEmpty()
               ? tr("%n group(s) could not be merged. The contacts were left as they were.",
                    nullptr, failed)
               : tr("%n group(s) could not be merged: %1. The contacts were left as they were.",
                    nullptr, failed)
                     .arg(why);
}

QString ContactsModel::readFailureMessage(const QString& description) {
    return tr("Your contacts could not be read: %1").arg(description);
}

void ContactsModel::setAccess(Access a) {
    // The book is read with the access: choosing another one may leave the
    // access as it was.
    const auto book = book_.book();
    const QString name = book ? QString::fromStdString(book->name) : QString();
    // An EDS book has no path: it is shown by its name.
    const bool eds = book && book->kind == AddressBookLocation::Kind::eds;
    const QString path = !book ? QString() : eds ? name : shortPathText(book->path);
    if (book) {
        bookKind_ = book->kind;
    }
    if (access_ != a || name != bookName_ || path != bookPath_) {
        access_ = a;
        bookName_ = name;
        bookPath_ = path;
        emit accessChanged();
    }
}

void ContactsModel::setGroups(std::vector<ContactGroup> groups) {
    if (groups == groups_) {
        return;
    }
    groups_ = std::move(groups);
    groupList_.setGroups(groups_);
    emit groupsChanged();
}

QString ContactsModel::noticeLine() const {
    if (notices_.size() == 1) {
        return notices_.front();
    }
    return notices_.isEmpty()
               ? QString()
               : tr("%n note(s) about the address book", nullptr, int(notices_.size()));
}

void ContactsModel::setNotices(const QStringList& notices) {
    // The book is named as the screen names it ("~/contacts").
    QStringList shown = notices;
    const auto book = book_.book();
    if (book && !book->path.empty() && !bookPath_.isEmpty()) {
        shown.replaceInStrings(QString::fromStdString(book->path), bookPath_);
    }
    if (notices_ != shown) {
        notices_ = shown;
        emit noticesChanged();
    }
}

void ContactsModel::setLoading(bool on) {
    if (loading_ != on) {
        loading_ = on;
        emit loadingChanged();
    }
}

void ContactsModel::setSearched(bool on) {
    if (searched_ != on) {
        searched_ = on;
        emit searchedChanged();
    }
}

void ContactsModel::setMessage(const QString& text) {
    if (message_ != text) {
        message_ = text;
        emit messageChanged();
    }
}

} // namespace quillaby
