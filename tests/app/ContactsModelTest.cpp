#include "app/contacts/ContactsModel.hpp"
#include "app/Translations.hpp"

#include "contacts/stores/InMemoryContactStore.hpp"
#include "contacts/vcard/VCardCodec.hpp"

#include <atomic>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <thread>

using namespace quillaby;
using Authorization = AddressBookAccess::Authorization;

namespace {

// A contact as vCard text: name parts, phones (TYPE=CELL) and e-mails.
ContactStore::Contact card(std::string id, std::string given, std::string family,
                           std::vector<std::string> phones = {},
                           std::vector<std::string> emails = {}) {
    std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + family + ";" + given +
                       ";;;\r\nFN:" + given + " " + family + "\r\n";
    for (const auto& p : phones) {
        text += "TEL;TYPE=CELL:" + p + "\r\n";
    }
    for (const auto& e : emails) {
        text += "EMAIL:" + e + "\r\n";
    }
    text += "END:VCARD\r\n";
    return {std::move(id), VCardCodec::parse(text).cards.at(0)};
}

// Forwards to an in-memory access, counting questions, and hands out stores
// that note how many of their calls run at once (each call lingers a little
// so overlapping calls would be seen).
class WatchedAccess final : public AddressBookAccess {
public:
    WatchedAccess(std::shared_ptr<ContactStore::Memory> memory, Authorization initial,
                  std::optional<bool> answer = true)
        : inner_(newInMemoryAddressBookAccess(std::move(memory), initial, answer)) {}

    Authorization authorization() const override { return inner_->authorization(); }
    void request(std::function<void(Status, bool)> done) override {
        ++requests;
        inner_->request(std::move(done));
    }
    std::optional<AddressBookLocation> book() const override { return inner_->book(); }
    Status open(std::unique_ptr<ContactStore>& out, ContactStore::Watch watch) override {
        std::unique_ptr<ContactStore> store;
        const Status s = inner_->open(store, std::move(watch));
        if (s.ok()) {
            out = std::make_unique<Store>(std::move(store), *this);
        }
        return s;
    }

    int requests = 0;
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    std::atomic<int> calls{0};

private:
    class Store final : public ContactStore {
    public:
        Store(std::unique_ptr<ContactStore> inner, WatchedAccess& owner)
            : inner_(std::move(inner)), owner_(owner) {}
        Status readAll(std::vector<Contact>& out) override {
            return watch([&] { return inner_->readAll(out); });
        }
        Status read(const std::vector<std::string>& ids, std::vector<Contact>& out) override {
            return watch([&] { return inner_->read(ids, out); });
        }
        Status save(const std::vector<Change>& changes) override {
            return watch([&] { return inner_->save(changes); });
        }

    private:
        template <typename F> Status watch(F call) {
            const int now = ++owner_.inFlight;
            int most = owner_.mostInFlight.load();
            while (now > most && !owner_.mostInFlight.compare_exchange_weak(most, now)) {
            }
            ++owner_.calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const Status s = call();
            --owner_.inFlight;
            return s;
        }
        std::unique_ptr<ContactStore> inner_;
        WatchedAccess& owner_;
    };

    std::unique_ptr<AddressBookAccess> inner_;
};

QStringList ids(const ContactsModel& model) {
    QStringList out;
    for (const auto& g : model.groups()) {
        out << QString::fromStdString(g.id());
    }
    return out;
}

// Two same-name groups and one whose names differ.
std::shared_ptr<ContactStore::Memory> threeGroups() {
    auto memory = std::make_shared<ContactStore::Memory>();
    memory->contacts = {
        card("a.vcf", "Clara", "Mendes", {"+1 212 555 0147"}),
        card("b.vcf", "Mendes", "Clara", {"(212) 555-0147", "212 555 0199"}),
        card("c.vcf", "Tom", "Ashby", {"+44 161 496 0321"}),
        card("d.vcf", "Ann", "Lee", {}, {"ann@lee.org"}),
        card("e.vcf", "Thomas", "Ashby", {"0161 496 0321"}),
        card("f.vcf", "Lee", "Ann", {}, {"ANN@lee.org "}),
        card("g.vcf", "Solo", "Person", {"212 555 0100"}),
    };
    return memory;
}

} // namespace

class ContactsModelTest : public QObject {
    Q_OBJECT

private:
    // Runs find() and waits until it reports back.
    static void find(ContactsModel& model) {
        bool done = false;
        model.find([&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
    }
    static int merge(ContactsModel& model, std::vector<ContactGroup> groups) {
        int removed = -1;
        model.merge(std::move(groups), [&](int n) { removed = n; });
        [&] { QVERIFY(QTest::qWaitFor([&] { return removed >= 0; }, 10000)); }();
        return removed;
    }

private slots:
    // Counted texts take their English plural forms from the catalogue.
    void initTestCase() {
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    }

    void startsEmptyWithTheCurrentPermission() {
        const std::vector<std::pair<Authorization, ContactsModel::Access>> cases = {
            {Authorization::notDetermined, ContactsModel::NotDetermined},
            {Authorization::denied, ContactsModel::Denied},
            {Authorization::authorized, ContactsModel::Granted},
        };
        for (const auto& [state, expected] : cases) {
            WatchedAccess access(threeGroups(), state);
            ContactsModel model(access);
            QCOMPARE(model.access(), expected);
            QVERIFY(model.groups().empty());
            QVERIFY(!model.loading());
            QVERIFY(!model.searched());
            QVERIFY(model.message().isEmpty());
        }
    }

    void findReadsAndGroupsInStoreOrder() {
        WatchedAccess access(threeGroups(), Authorization::authorized);
        ContactsModel model(access);
        QSignalSpy loading(&model, &ContactsModel::loadingChanged);
        QSignalSpy searched(&model, &ContactsModel::searchedChanged);
        QSignalSpy groups(&model, &ContactsModel::groupsChanged);
        QList<bool> loadingValues;
        connect(&model, &ContactsModel::loadingChanged, this,
                [&] { loadingValues << model.loading(); });

        find(model);

        QCOMPARE(loadingValues, (QList<bool>{true, false}));
        QCOMPARE(searched.count(), 1);
        QCOMPARE(groups.count(), 1);
        QVERIFY(model.searched());
        QVERIFY(model.message().isEmpty());
        QCOMPARE(model.contactCount(), 7);
        QCOMPARE(ids(model), (QStringList{"a.vcf|b.vcf", "c.vcf|e.vcf", "d.vcf|f.vcf"}));
        QCOMPARE(model.groups()[0].reasons,
                 (std::vector<std::string>{"Same name", "Same phone number"}));
        QCOMPARE(model.sameNameCount(), 2);

        // What the screen reads of a group: one row each, previews included.
        QAbstractItemModel* list = model.groupList();
        QAbstractItemModelTester tester(list,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(list->rowCount(), 3);
        const auto role = [&](int row, const char* name) {
            return list->data(list->index(row, 0), list->roleNames().key(name));
        };
        QCOMPARE(role(0, "groupId").toString(), QString("a.vcf|b.vcf"));
        QCOMPARE(role(0, "reasons").toString(), QString("Same name \u00B7 Same phone number"));
        QCOMPARE(role(0, "memberCount").toInt(), 2);
        QCOMPARE(role(0, "namesDiffer").toBool(), false);
        const QVariantMap member = role(0, "members").toList().at(0).toMap();
        QCOMPARE(member["fullName"].toString(), QString("Clara Mendes"));
        QCOMPARE(member["lines"].toStringList(), QStringList{"mobile: +1 212 555 0147"});
        QCOMPARE(role(0, "mergedName").toString(), QString("Mendes Clara"));
        QCOMPARE(role(0, "mergedValues").toString(), QString("(212) 555-0147 \u00B7 212 555 0199"));
        QCOMPARE(role(1, "namesDiffer").toBool(), true);
        QCOMPARE(role(2, "members").toList().at(1).toMap()["lines"].toStringList(),
                 QStringList{"ANN@lee.org "});

        // The same result again changes nothing observable but loading.
        find(model);
        QCOMPARE(groups.count(), 1);
        QCOMPARE(searched.count(), 1);
        QCOMPARE(loading.count(), 4);
    }

    void undeterminedPermissionIsAskedOnce() {
        struct Case {
            std::optional<bool> answer;
            ContactsModel::Access access;
            bool searched;
        };
        const std::vector<Case> cases = {
            {false, ContactsModel::Denied, false},
            {std::nullopt, ContactsModel::Denied, false}, // the question itself failed
            {true, ContactsModel::Granted, true},
        };
        for (const auto& c : cases) {
            WatchedAccess access(threeGroups(), Authorization::notDetermined, c.answer);
            ContactsModel model(access);
            QSignalSpy loading(&model, &ContactsModel::loadingChanged);
            find(model);
            find(model);
            QCOMPARE(access.requests, 1);
            QCOMPARE(model.access(), c.access);
            QCOMPARE(model.searched(), c.searched);
            QCOMPARE(model.groups().size(), c.searched ? 3u : 0u);
            QCOMPARE(loading.count(), c.searched ? 4 : 0);
            QVERIFY(model.message().isEmpty());
        }
    }

    void readErrorKeepsEarlierGroups() {
        auto memory = threeGroups();
        WatchedAccess access(memory, Authorization::authorized);
        ContactsModel model(access);
        find(model);
        const auto before = model.groups();

        memory->failAt = "readAll";
        memory->failure = Status::ioError("Permission denied: /home/me/contacts");
        find(model);
        QCOMPARE(model.message(),
                 QString("Your contacts could not be read: Permission denied: /home/me/contacts"));
        QVERIFY(model.groups() == before);
        QVERIFY(model.searched());
        QVERIFY(!model.loading());

        // The next search clears the message.
        find(model);
        QVERIFY(model.message().isEmpty());
    }

    void mergeMessages_data() {
        QTest::addColumn<int>("merged");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << 1 << 0
                             << "Merged. 1 duplicate contact was combined into the one kept.";
        QTest::newRow("two") << 1 << 2 << 0
                             << "Merged. 2 duplicate contacts were combined into the one kept.";
        QTest::newRow("none") << 0 << 0 << 0
                              << "Merged. 0 duplicate contacts were combined into the one kept.";
        QTest::newRow("three groups")
            << 3 << 1234 << 0
            << "3 groups merged. 1234 duplicate contacts were combined into the ones kept.";
        QTest::newRow("one failed")
            << 0 << 0 << 1 << "1 group could not be merged. The contacts were left as they were.";
        QTest::newRow("three failed")
            << 0 << 0 << 3 << "3 groups could not be merged. The contacts were left as they were.";
        QTest::newRow("some merged, one failed")
            << 2 << 3 << 1
            << "2 groups merged. 3 duplicate contacts were combined into the ones kept. 1 other "
               "group could not be merged and stays as it was.";
    }
    void mergeMessages() {
        QFETCH(int, merged);
        QFETCH(int, removed);
        QFETCH(int, failed);
        QFETCH(QString, text);
        QCOMPARE(ContactsModel::outcomeMessage(merged, removed, failed), text);
    }

    void mergeOneGroupThenSearchesAgain() {
        auto memory = threeGroups();
        WatchedAccess access(memory, Authorization::authorized);
        ContactsModel model(access);
        find(model);
        QSignalSpy finished(&model, &ContactsModel::mergeFinished);
        QList<bool> loadingValues;
        connect(&model, &ContactsModel::loadingChanged, this,
                [&] { loadingValues << model.loading(); });

        QCOMPARE(merge(model, {model.groups()[0]}), 1);

        QCOMPARE(model.message(),
                 QString("Merged. 1 duplicate contact was combined into the one kept."));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 1);
        QCOMPARE(finished.at(0).at(1).toInt(), 0);
        // Loading for the merge, then again for the search that follows.
        QCOMPARE(loadingValues, (QList<bool>{true, false, true, false}));
        QCOMPARE(memory->saves, 1);
        QCOMPARE(memory->contacts.size(), 6u);
        QCOMPARE(ids(model), (QStringList{"c.vcf|e.vcf", "d.vcf|f.vcf"}));
    }

    void mergeCountsFailedGroupsAndGoesOn() {
        auto memory = threeGroups();
        WatchedAccess access(memory, Authorization::authorized);
        ContactsModel model(access);
        find(model);
        // The first group's kept contact disappears after the search.
        std::erase_if(memory->contacts, [](const auto& c) { return c.id == "b.vcf"; });

        QSignalSpy finished(&model, &ContactsModel::mergeFinished);
        QCOMPARE(merge(model, model.groups()), 2);
        QCOMPARE(finished.at(0).at(1).toInt(), 1);

        // What merged is said first, then what did not.
        QCOMPARE(model.message(),
                 QString("2 groups merged. 2 duplicate contacts were combined into the ones kept. "
                         "1 other group could not be merged and stays as it was."));
        QCOMPARE(memory->saves, 1); // the other group, in one change of the book
        QVERIFY(model.groups().empty());
        QCOMPARE(memory->contacts.size(), 4u);
    }

    // Why the book could not be written (a full disk…) reaches the user.
    void aFailedMergeSaysWhy() {
        auto memory = threeGroups();
        WatchedAccess access(memory, Authorization::authorized);
        ContactsModel model(access);
        find(model);
        const auto before = memory->contacts;
        memory->failAt = "save";
        memory->failure =
            Status::ioError("Cannot write /home/u/.book.vcf.quillaby-tmp: No space left on device");
        QSignalSpy finished(&model, &ContactsModel::mergeFinished);
        QCOMPARE(merge(model, model.groups()), 0);
        QCOMPARE(finished.at(0).at(1).toInt(), 3);
        QCOMPARE(model.message(),
                 QString("3 groups could not be merged: Cannot write "
                         "/home/u/.book.vcf.quillaby-tmp: No space left on device. The contacts "
                         "were left as they were."));
        QCOMPARE(memory->contacts, before);
    }

    void mergeOfNothingSearchesAndSaysSo() {
        WatchedAccess access(threeGroups(), Authorization::authorized);
        ContactsModel model(access);
        QCOMPARE(merge(model, {}), 0);
        QCOMPARE(model.message(),
                 QString("Merged. 0 duplicate contacts were combined into the one kept."));
        QVERIFY(model.searched());
        QCOMPARE(model.groups().size(), 3u);
    }

    void mergeAllSkipsGroupsWhoseNamesDiffer() {
        auto memory = threeGroups();
        WatchedAccess access(memory, Authorization::authorized);
        ContactsModel model(access);
        find(model);
        QSignalSpy finished(&model, &ContactsModel::mergeFinished);
        model.mergeAll();
        QVERIFY(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
        QCOMPARE(finished.at(0).at(0).toInt(), 2);
        QCOMPARE(model.message(),
                 QString("2 groups merged. 2 duplicate contacts were combined into the ones kept."));
        QCOMPARE(ids(model), QStringList{"c.vcf|e.vcf"});

        // By id, as a card's confirmation does; unknown ids are skipped.
        model.mergeGroups({"nope", "c.vcf|e.vcf"});
        QVERIFY(QTest::qWaitFor([&] { return finished.count() == 2; }, 10000));
        QCOMPARE(finished.at(1).at(0).toInt(), 1);
        QVERIFY(model.groups().empty());
        QCOMPARE(memory->contacts.size(), 4u);
    }

    void oneOperationAtATime() {
        auto memory = threeGroups();
        WatchedAccess access(memory, Authorization::authorized);
        ContactsModel model(access);
        find(model);

        int first = -1;
        int second = -1;
        bool findDone = false;
        model.merge(model.groups(), [&](int n) { first = n; });
        QVERIFY(model.loading());
        // Refused at once while the first merge runs.
        model.merge(model.groups(), [&](int n) { second = n; });
        model.find([&] { findDone = true; });
        QCOMPARE(second, 0);
        QVERIFY(findDone);
        QVERIFY(QTest::qWaitFor([&] { return first >= 0; }, 10000));

        QCOMPARE(first, 3);
        QCOMPARE(memory->saves, 1); // every group in one change of the book
        QVERIFY(access.calls > 3);
        QCOMPARE(access.mostInFlight.load(), 1);
    }

    void refreshAccessFollowsTheStore() {
        WatchedAccess access(threeGroups(), Authorization::notDetermined, true);
        ContactsModel model(access);
        QSignalSpy changed(&model, &ContactsModel::accessChanged);
        model.refreshAccess();
        QCOMPARE(changed.count(), 0);
        model.openSettings();
        QVERIFY(QTest::qWaitFor([&] { return model.access() == ContactsModel::Granted; }, 10000));
        model.refreshAccess();
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(ContactsModelTest)
#include "ContactsModelTest.moc"
