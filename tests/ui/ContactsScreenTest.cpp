// The duplicate-contacts screen driven like a user, over the real address-book
// access and a real vdir in a temporary home: choosing the book, finding,
// reading the cards, merging one and all through their confirmations, the
// refused state, and looking again after the book changed outside.
#include "library/trash/TrashCan.hpp"
#include "support/UiHarness.hpp"

#include <filesystem>
#include <fstream>
#include <QTemporaryDir>
#include <QTest>
#include <sstream>

using namespace quillaby;
using namespace quillaby::test;

namespace {

std::string vcard(const std::string& uid, const std::string& fn, const std::string& n,
                  const std::string& lines = "") {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + fn + "\r\nN:" + n + "\r\n" +
           lines + "END:VCARD\r\n";
}

// A temporary home (with its own data folder, so its Trash) holding ~/contacts/personal, a vdir
// named in khard's configuration: Clara Mendes twice (same name and number), Tom and Thomas Ashby
// (same number, names differ), Ann Lee twice (same e-mail) and one contact saved once.
struct Home {
    QTemporaryDir dir;
    std::filesystem::path root{dir.path().toStdString()};
    std::filesystem::path book = root / "contacts" / "personal";
    QByteArray oldHome = qgetenv("HOME");
    QByteArray oldData = qgetenv("XDG_DATA_HOME");
    std::shared_ptr<TrashCan> trash;

    Home() {
        std::filesystem::create_directories(book);
        write("a.vcf", vcard("a", "Clara Mendes", "Mendes;Clara;;;",
                             "TEL;TYPE=CELL:+1 212 555 0147\r\nEMAIL:clara@mendes.org\r\n"));
        write("b.vcf", vcard("b", "Clara Mendes", "Mendes;Clara;;;",
                             "TEL;TYPE=HOME:(212) 555-0147\r\nTEL;TYPE=WORK:212 555 0199\r\n"
                             "EMAIL;TYPE=WORK:clara@studio.example\r\n"));
        write("c.vcf", vcard("c", "Tom Ashby", "Ashby;Tom;;;", "TEL:+44 161 496 0321\r\n"));
        write("d.vcf", vcard("d", "Ann Lee", "Lee;Ann;;;", "EMAIL:ann@lee.org\r\n"));
        write("e.vcf",
              vcard("e", "Thomas Ashby", "Ashby;Thomas;;;", "TEL;TYPE=CELL:0161 496 0321\r\n"));
        write("f.vcf", vcard("f", "Ann Lee", "Lee;Ann;;;",
                             "EMAIL:ann@lee.org\r\nTEL;TYPE=CELL:+1 415 555 0100\r\n"));
        write("g.vcf", vcard("g", "Solo Person", "Person;Solo;;;", "TEL:+1 646 555 0111\r\n"));
        std::filesystem::create_directories(root / ".config" / "khard");
        std::filesystem::create_directories(root / ".local" / "share");
        std::ofstream(root / ".config" / "khard" / "khard.conf")
            << "[addressbooks]\n[[personal]]\npath = ~/contacts/personal\n";
        // The screen writes the book's path with "~" for this home, and a
        // merge puts the cards it removes into this home's Trash.
        qputenv("HOME", dir.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root / ".local" / "share").string()));
        trash = newDesktopTrashCan();
    }
    ~Home() {
        qputenv("HOME", oldHome);
        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
    }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(book / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(book / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool has(const std::string& name) const { return std::filesystem::exists(book / name); }
    // Whether a card of the book is in the Trash, restorable (with its
    // record of where it came from).
    bool trashed(const std::string& name) const {
        const auto trashDir = root / ".local" / "share" / "Trash";
        return std::filesystem::exists(trashDir / "files" / name) &&
               std::filesystem::exists(trashDir / "info" / (name + ".trashinfo"));
    }
    AddressBookDiscovery::Places places() const {
        return {(root / ".config").string(), root.string()};
    }
};

// The window over the real access to the home's books, on the contacts screen.
bool openScreen(UiHarness& ui, const Home& home) {
    std::shared_ptr<TrashCan> trash = home.trash;
    ui.setAddressBookAccess(newAddressBookAccess(
        ui.settings(), ui.addressBookChooser(), home.places(),
        [trash](const std::string& path) { return trash->moveToTrash(path); }));
    return ui.start() && ui.click(QStringLiteral("sidebar-contacts")) &&
           QTest::qWaitFor([&] { return ui.shows(QStringLiteral("find-contacts")); });
}

// Presses "Find duplicate contacts", allows the offered book in the dialog
// and waits for the search to end.
bool findAllowingTheBook(UiHarness& ui) {
    return ui.click(QStringLiteral("find-contacts")) &&

           ui.waitForDialogButtons(QStringLiteral("address-book-dialog")) &&
           ui.click(QStringLiteral("address-book-allow")) &&
           QTest::qWaitFor([&] { return ui.contacts().searched() && !ui.contacts().loading(); });
}

bool waitForMessage(UiHarness& ui, const QString& text) {
    return QTest::qWaitFor([&] { return ui.text(QStringLiteral("contacts-message")) == text; });
}

const QString kOneMessage = QStringLiteral(
    "One contact is kept with every number and e-mail of the others, and the others are moved "
    "to the Trash. Their notes are added to the kept contact's note.");

} // namespace

class ContactsScreenTest : public QObject {
    Q_OBJECT

private slots:
    void findReadMergeOneThenAll() {
        Home home;
        UiHarness ui;
        QVERIFY(openScreen(ui, home));
        QCOMPARE(ui.text("find-contacts"), "Find duplicate contacts");
        QVERIFY(!ui.shows("contact-groups-count"));

        QVERIFY(findAllowingTheBook(ui));
        QTRY_COMPARE(ui.text("contact-groups-count"), "3 groups found");
        QCOMPARE(ui.text("find-contacts"), "Look again");
        QCOMPARE(ui.text("address-book-path"), "Reads ~/contacts/personal");
        QVERIFY(!ui.shows("no-duplicates"));

        // A card: its reasons, its members with their numbers and e-mails,
        // and the kept contact after merging.
        QTRY_VERIFY(ui.shows("contact-group-0"));
        QCOMPARE(ui.text("contact-group-reasons"), "Same name \u00B7 Same phone number");
        QCOMPARE(ui.text("merge-group"), "Merge 2");
        QCOMPARE(ui.textsIn("contact-group-0").mid(2),
                 (QStringList{"Clara Mendes", "mobile: +1 212 555 0147", "clara@mendes.org",
                              "Clara Mendes", "home: (212) 555-0147", "work: 212 555 0199",
                              "work: clara@studio.example", "After merging", "Clara Mendes",
                              "(212) 555-0147 \u00B7 212 555 0199 \u00B7 "
                              "clara@studio.example \u00B7 clara@mendes.org"}));
        QVERIFY(ui.screenText().contains(
            "Different names: check these are the same person. Only one name is kept."));
        ui.screenshot("contacts-groups");

        // Merge the first group through its confirmation.
        QVERIFY(ui.click("merge-group"));
        QVERIFY(ui.waitForDialogButtons("merge-group-dialog"));
        QCOMPARE(ui.find("merge-group-dialog")->property("title").toString(),
                 "Merge these contacts?");
        QCOMPARE(ui.text("merge-group-dialog-message"), kOneMessage);
        ui.screenshot("contacts-confirm-merge");
        QVERIFY(ui.click("confirm-merge"));
        QVERIFY(waitForMessage(ui, "Merged. 1 duplicate contact was combined into the one kept."));
        QTRY_COMPARE(ui.text("contact-groups-count"), "2 groups found");
        // On disk: the kept card gained the e-mail, the other card is gone.
        QVERIFY(!home.has("a.vcf"));
        QVERIFY(home.trashed("a.vcf"));
        QVERIFY(home.read("b.vcf").find("clara@mendes.org") != std::string::npos);
        QVERIFY(home.read("b.vcf").find("(212) 555-0147") != std::string::npos);

        // "Merge all" leaves out the group whose names differ and says so.
        QVERIFY(ui.click("merge-all"));
        QVERIFY(ui.waitForDialogButtons("merge-all-dialog"));
        QCOMPARE(ui.find("merge-all-dialog")->property("title").toString(), "Merge 1 group?");
        QCOMPARE(ui.text("merge-all-dialog-message"),
                 "In each group one contact is kept with all the details of the others, and the "
                 "others are moved to the Trash. Their notes are added to the kept contact's note. "
                 "1 group has different "
                 "names and must be merged on its own.");
        QVERIFY(ui.click("confirm-merge-all"));
        QVERIFY(waitForMessage(ui, "Merged. 1 duplicate contact was combined into the one kept."));
        QTRY_COMPARE(ui.text("contact-groups-count"), "1 group found");
        QCOMPARE(home.has("d.vcf") + home.has("f.vcf"), 1);
        QVERIFY(home.trashed(home.has("d.vcf") ? "f.vcf" : "d.vcf"));
        const std::string kept = home.read(home.has("d.vcf") ? "d.vcf" : "f.vcf");
        QVERIFY(kept.find("+1 415 555 0100") != std::string::npos);
        QVERIFY(home.has("c.vcf") && home.has("e.vcf"));
        // Only the group whose names differ is left, and it cannot be merged
        // with the others.
        QVERIFY(!ui.item("merge-all")->isEnabled());
        QVERIFY(ui.shows("names-differ"));
    }

    void cancellingAConfirmationMergesNothing() {
        Home home;
        UiHarness ui;
        QVERIFY(openScreen(ui, home));
        QVERIFY(findAllowingTheBook(ui));
        QTRY_VERIFY(ui.shows("merge-group"));
        // The Ashby card's confirmation warns that only one name is kept.
        QQuickItem* ashby = ui.item("contact-group-1");
        QVERIFY(ashby);
        QMetaObject::invokeMethod(ashby, "merge");
        QVERIFY(ui.waitForDialogButtons("merge-group-dialog"));
        QCOMPARE(ui.text("merge-group-dialog-message"),
                 kOneMessage + " These contacts have different names: only one name is kept.");
        QVERIFY(ui.click("merge-group-dialog-cancel"));
        QTRY_VERIFY(!ui.find("merge-group-dialog"));
        QCOMPARE(ui.text("contact-groups-count"), "3 groups found");
        for (const char* name : {"a.vcf", "b.vcf", "c.vcf", "d.vcf", "e.vcf", "f.vcf"})
            QVERIFY2(home.has(name), name);
        QVERIFY(ui.text("contacts-message").isEmpty());
    }

    void keyboardReachesTheCardsAndOpensAConfirmation() {
        Home home;
        UiHarness ui;
        QVERIFY(openScreen(ui, home));
        QVERIFY(findAllowingTheBook(ui));
        QTRY_VERIFY(ui.shows("merge-group"));
        ui.item("find-contacts")->forceActiveFocus(Qt::TabFocusReason);
        QStringList reached;
        for (int i = 0; i < 8 && reached.count("merge-group") < 2; ++i) {
            QTest::keyClick(ui.window(), Qt::Key_Tab);
            QQuickItem* focused = ui.window()->activeFocusItem();
            QVERIFY(focused);
            reached << focused->objectName();
            // What has the focus shows it.
            QVERIFY(focused->property("visualFocus").toBool());
        }
        QCOMPARE(reached.mid(0, 4),
                 (QStringList{"change-address-book", "merge-all", "merge-group", "merge-group"}));
        QTest::keyClick(ui.window(), Qt::Key_Return);
        QVERIFY(ui.waitForDialogButtons("merge-group-dialog"));
        // The second card is the Ashby group.
        QVERIFY(ui.text("merge-group-dialog-message").endsWith("only one name is kept."));
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ui.find("merge-group-dialog"));
        QVERIFY(home.has("c.vcf") && home.has("e.vcf"));
    }

    void keyboardChoosesAmongTheBooks() {
        Home home;
        std::filesystem::create_directories(home.root / "contacts" / "work");
        std::ofstream(home.root / "contacts" / "work" / "w.vcf")
            << vcard("w", "Work Person", "Person;Work;;;");
        std::ofstream(home.root / ".config" / "khard" / "khard.conf")
            << "[addressbooks]\n[[personal]]\npath = ~/contacts/personal\n"
               "[[work]]\npath = ~/contacts/work\n";
        UiHarness ui;
        QVERIFY(openScreen(ui, home));
        QVERIFY(ui.click(QStringLiteral("find-contacts")));
        QVERIFY(ui.waitForDialogButtons(QStringLiteral("address-book-dialog")));
        // The list has the keys when the dialog opens.
        QTRY_VERIFY(ui.item("address-book-list")->hasActiveFocus());
        QCOMPARE(ui.item("address-book-list")->property("count").toInt(), 2);
        QCOMPARE(ui.addressBookChooser().selected(), 0);
        const struct {
            Qt::Key key;
            int selected;
        } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 1}, {Qt::Key_Up, 0},
                     {Qt::Key_End, 1},  {Qt::Key_Home, 0}, {Qt::Key_Down, 1}};
        for (const auto& step : steps) {
            QTest::keyClick(ui.window(), step.key);
            QCOMPARE(ui.addressBookChooser().selected(), step.selected);
            QVERIFY(ui.item("address-book-1")->property("highlighted").toBool() ==
                    (step.selected == 1));
        }
        QTest::keyClick(ui.window(), Qt::Key_Return);
        QTRY_VERIFY(!ui.find("address-book-dialog") ||
                    !ui.find("address-book-dialog")->property("visible").toBool());
        QTRY_COMPARE(ui.text("address-book-path"), "Reads ~/contacts/work");
    }

    void refusedBookShowsTheNoticeAndAsksAgain() {
        Home home;
        UiHarness ui;
        QVERIFY(openScreen(ui, home));
        QVERIFY(ui.click("find-contacts"));
        QVERIFY(ui.waitForDialogButtons("address-book-dialog"));
        QVERIFY(ui.click("address-book-deny"));
        QTRY_VERIFY(ui.shows("contacts-denied"));
        QCOMPARE(ui.text("contacts-denied"),
                 "Quillaby has no access to your contacts. Allow it in Settings to look for "
                 "duplicates.");
        QVERIFY(!ui.shows("find-contacts"));
        QVERIFY(!ui.shows("contact-groups-count"));
        QVERIFY(ui.text("contacts-message").isEmpty());
        ui.screenshot("contacts-denied");

        QVERIFY(ui.click("open-contacts-settings"));
        QVERIFY(ui.waitForDialogButtons("address-book-dialog"));
        QVERIFY(ui.click("address-book-allow"));
        QTRY_VERIFY(ui.shows("find-contacts"));
        QVERIFY(!ui.shows("contacts-denied"));
        QCOMPARE(ui.text("address-book-path"), "Reads ~/contacts/personal");
    }

    void saysWhichFilesHoldNoContact() {
        Home home;
        home.write("broken.vcf", "BEGIN:VCARX\r\nnot a card\r\n");
        UiHarness ui;
        QVERIFY(openScreen(ui, home));
        QVERIFY(!ui.shows("contacts-notices"));
        QVERIFY(findAllowingTheBook(ui));
        QTRY_COMPARE(ui.text("contact-groups-count"), "3 groups found");
        QVERIFY(ui.shows("contacts-notices"));
        QCOMPARE(ui.text("contacts-notice-line"),
                 "1 file in ~/contacts/personal holds no contact and was left out: broken.vcf.");
        QVERIFY(!ui.shows("show-contacts-notices")); // one note is shown whole

        // Mended outside: the next search has nothing to say.
        home.write("broken.vcf", vcard("k", "Kim Park", "Park;Kim;;;"));
        QVERIFY(ui.click("find-contacts"));
        QTRY_VERIFY(!ui.contacts().loading());
        QTRY_VERIFY(!ui.shows("contacts-notices"));
        QVERIFY(ui.contacts().notices().isEmpty());
    }

    void lookAgainSeesOutsideChanges() {
        Home home;
        UiHarness ui;
        QVERIFY(openScreen(ui, home));
        QVERIFY(findAllowingTheBook(ui));
        QTRY_COMPARE(ui.text("contact-groups-count"), "3 groups found");
        // Another program removes one Ashby and adds a second Solo Person.
        std::filesystem::remove(home.book / "e.vcf");
        home.write("h.vcf", vcard("h", "Solo Person", "Person;Solo;;;"));
        QVERIFY(ui.click("find-contacts"));
        QTRY_VERIFY(!ui.contacts().loading());
        QTRY_COMPARE(ui.text("contact-groups-count"), "3 groups found");
        QMetaObject::invokeMethod(ui.item("contact-groups"), "positionViewAtEnd");
        QTRY_VERIFY(ui.screenText().contains("Solo Person"));
        QVERIFY(!ui.screenText().contains("Thomas Ashby"));

        // Everything merged away elsewhere: nothing is left to find.
        for (const char* name : {"b.vcf", "f.vcf", "h.vcf"})
            std::filesystem::remove(home.book / name);
        QVERIFY(ui.click("find-contacts"));
        QTRY_VERIFY(ui.shows("no-duplicates"));
        QCOMPARE(ui.text("find-contacts"), "Look again");
        QVERIFY(!ui.shows("contact-groups-count"));
        QVERIFY(!ui.shows("merge-all"));
    }
};

QTEST_MAIN(ContactsScreenTest)
#include "ContactsScreenTest.moc"
