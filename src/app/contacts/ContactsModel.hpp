// ContactsModel: the one long-lived object behind the duplicate-contacts
// screen: the permission, the groups of the last successful search, the busy
// flag and the last outcome message. find() reads the address book and
// groups it; merge() merges groups as one change of the book and searches
// again.
//
// Lives on the GUI thread; every property changes there. The address-book
// work runs on the model's own worker thread, one operation at a time, and
// comes back with queued calls. The AddressBookAccess must outlive the model;
// destroying the model waits for the operation in flight.
#pragma once

#include "app/BackgroundJob.hpp"
#include "app/contacts/ContactGroupListModel.hpp"
#include "contacts/AddressBookAccess.hpp"
#include "contacts/ContactsService.hpp"
#include "contacts/matching/ContactGroup.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace quillaby {

class ContactsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the contacts model")
    Q_PROPERTY(Access access READ access NOTIFY accessChanged)
    // The groups of the last successful search, one row each, for the
    // screen's list; the model lives as long as this object.
    Q_PROPERTY(QAbstractItemModel* groupList READ groupList CONSTANT)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY groupsChanged)
    // Groups whose names do not differ: what "Merge all" merges.
    Q_PROPERTY(int sameNameCount READ sameNameCount NOTIFY groupsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY searchedChanged)
    // The last outcome; empty when there is none.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // The chosen address book: its name and where it is ("~/.contacts");
    // empty before one was chosen.
    Q_PROPERTY(QString addressBookName READ addressBookName NOTIFY accessChanged)
    Q_PROPERTY(QString addressBookPath READ addressBookPath NOTIFY accessChanged)
    // What the address book said while it was last read or merged (an
    // interrupted merge undone, files that hold no contact…), and one short
    // line about them for the screen; empty when there is nothing to say.
    Q_PROPERTY(QStringList notices READ notices NOTIFY noticesChanged)
    Q_PROPERTY(QString noticeLine READ noticeLine NOTIFY noticesChanged)
    // How far the running read is, 0 to 1; -1 when the book does not say
    // (it is read in one step) or nothing is being read.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // "Read 1,500 of 50,000 contacts"; empty when progress is -1.
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    // Why the chosen book can be searched but not merged; empty when merges
    // may go ahead. Known once the book was read.
    Q_PROPERTY(QString readOnlyReason READ readOnlyReason NOTIFY readOnlyReasonChanged)
    // The kind of the chosen book: "folder", "file" or "eds" (what a merge
    // puts in the Trash differs, and the confirmations say so).
    Q_PROPERTY(QString bookKind READ bookKind NOTIFY accessChanged)

public:
    enum Access { NotDetermined, Denied, Granted };
    Q_ENUM(Access)

    explicit ContactsModel(AddressBookAccess& book, QObject* parent = nullptr);
    ~ContactsModel() override;
    ContactsModel(const ContactsModel&) = delete;
    ContactsModel& operator=(const ContactsModel&) = delete;

    Access access() const { return access_; }
    const std::vector<ContactGroup>& groups() const { return groups_; }
    QAbstractItemModel* groupList() { return &groupList_; }
    int groupCount() const { return static_cast<int>(groups_.size()); }
    int sameNameCount() const;
    QString addressBookName() const { return bookName_; }
    QString addressBookPath() const { return bookPath_; }
    bool loading() const { return loading_; }
    bool searched() const { return searched_; }
    QString message() const { return message_; }
    QStringList notices() const { return notices_; }
    QString noticeLine() const;
    // Contacts read by the last successful search.
    int contactCount() const { return contactCount_; }
    double progress() const { return progress_; }
    QString progressText() const;
    QString readOnlyReason() const { return readOnlyReason_; }
    QString bookKind() const;

    // Stops the running search between two parts of the book; the groups of
    // the earlier search stay. Nothing happens when no search runs.
    Q_INVOKABLE void stop();

    // Asks for access when it was never asked, then reads and groups the
    // address book. `done` runs on this thread once the search has ended, or
    // at once when another operation is running (which then changes nothing).
    void find(std::function<void()> done);
    Q_INVOKABLE void find() { find(nullptr); }

    // Merges the groups as one change of the book (a group that changed
    // since the search is left out), then searches again and sets the
    // outcome message. `done` gets the number of contacts removed; 0 at
    // once, with nothing changed, while another operation runs.
    void merge(std::vector<ContactGroup> groups, std::function<void(int removed)> done);
    // The groups of the last search with these ids, in the order given; ids
    // that name no current group are skipped.
    Q_INVOKABLE void mergeGroups(const QStringList& ids);
    // Every group whose names do not differ, as "Merge all" does.
    Q_INVOKABLE void mergeAll();

    // Reads the permission again without asking (the application became
    // active).
    Q_INVOKABLE void refreshAccess();
    // Offers the choice of an address book again; the answer becomes
    // `access`. When another book is chosen, the groups of the old one are
    // dropped and the screen is back to before its first search. Nothing
    // happens while an operation runs.
    Q_INVOKABLE void openSettings();

    // "Merged. 2 duplicate contacts were combined…" or "1 group could not
    // be merged: <reason>. …"; `reason` is why a group failed (a store's
    // message, such as a full disk), left out when empty.
    // What a merge of `merged` groups that removed `removed` contacts, with
    // `failed` groups left as they were (for `reason`), says.
    static QString outcomeMessage(int merged, int removed, int failed,
                                  const QString& reason = {});
    static QString readFailureMessage(const QString& description);

signals:
    void accessChanged();
    void groupsChanged();
    void loadingChanged();
    void searchedChanged();
    void messageChanged();
    void noticesChanged();
    void progressChanged();
    void readOnlyReasonChanged();
    // A merge has ended (after its new search): contacts removed, groups
    // that failed.
    void mergeFinished(int removed, int failed);

private:
    void runFind(std::function<void()> done);
    // Lists the books on the worker and asks the user which one may be read;
    // `answered` runs on this thread, and not at all once the model is gone.
    void askForBook(std::function<void(ContactsService::Access)> answered);
    void readBook(std::function<void()> done);
    void mergeDone(int merged, int removed, int failed, const QString& reason, const QStringList& mergeNotices,
                   std::function<void(int)> done);

    void setAccess(Access a);
    void setGroups(std::vector<ContactGroup> groups);
    void setLoading(bool on);
    void setSearched(bool on);
    void setMessage(const QString& text);
    void setNotices(const QStringList& notices);
    void setProgress(std::int64_t done, std::int64_t total);
    void setReadOnlyReason(const QString& reason);

    AddressBookAccess& book_;
    Access access_ = NotDetermined;
    QString bookName_;
    QString bookPath_;
    std::vector<ContactGroup> groups_;
    ContactGroupListModel groupList_;
    bool loading_ = false;
    bool searched_ = false;
    QString message_;
    QStringList notices_;
    int contactCount_ = 0;
    double progress_ = -1;
    std::int64_t progressDone_ = 0;
    std::int64_t progressTotal_ = 0;
    QString readOnlyReason_;
    AddressBookLocation::Kind bookKind_ = AddressBookLocation::Kind::vdir;
    // Set by stop(), read by the worker between parts of the book.
    std::shared_ptr<std::atomic<bool>> stopRead_ = std::make_shared<std::atomic<bool>>(false);
    bool busy_ = false; // a find or merge is under way, access request included
    // Last member: destroyed first, so it waits for the task in flight while
    // everything that task reports into still exists.
    BackgroundJob worker_{this};
};

} // namespace quillaby
