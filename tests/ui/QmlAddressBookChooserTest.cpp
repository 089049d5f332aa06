// The address-book question: the window's dialog over the real access (books
// found in a khard configuration written by the test), the answers it gives
// the contacts model, and the chooser's own rules for locations and for
// questions that arrive while one is open.
#include "support/UiHarness.hpp"

#include <fstream>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

namespace {

// A home with two address books in khard's configuration ("family" and
// "work", folders of vCards) and an unlisted folder "elsewhere".
struct Home {
    QTemporaryDir dir;
    std::string root = dir.path().toStdString();

    Home() {
        for (const char* book : {"/books/family", "/books/work", "/elsewhere"}) {
            std::filesystem::create_directories(root + book);
            std::ofstream(root + book + "/one.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n"
                                                       "UID:one\r\nEND:VCARD\r\n";
        }
        std::filesystem::create_directories(root + "/config/khard");
        std::ofstream(root + "/config/khard/khard.conf")
            << "[addressbooks]\n[[family]]\npath = ~/books/family\n[[work]]\npath = " << root
            << "/books/work\n";
    }
    std::string path(const std::string& relative) const { return root + "/" + relative; }
    AddressBookDiscovery::Places places() const { return {root + "/config", root}; }
};

std::unique_ptr<AddressBookAccess> realAccess(UiHarness& ui, const Home& home) {
    return newAddressBookAccess(ui.settings(), ui.addressBookChooser(), home.places());
}

AddressBookLocation book(const std::string& path,
                         AddressBookLocation::Kind kind = AddressBookLocation::Kind::vdir) {
    return {kind, path, path.substr(path.find_last_of('/') + 1), "khard"};
}

} // namespace

class QmlAddressBookChooserTest : public QObject {
    Q_OBJECT

private slots:
    // GNOME's books (from the session's Evolution Data Server) come first,
    // then KDE's Personal Contacts folder, then khard's; the EDS book can be
    // allowed and read. ctest runs this one beside a private EDS with an
    // account book "Work" (tests/support/eds-session.sh).
    void dialogListsTheDesktopsBooks() {
        if (qEnvironmentVariableIsEmpty("QUILLABY_EDS_SESSION"))
            QSKIP("needs Evolution Data Server in a session of its own "
                  "(tests/support/eds-session.sh --work-book; ctest runs it so)");
        Home home;
        std::filesystem::create_directories(home.path("data/contacts"));
        std::ofstream(home.path("data/contacts/kde-one.vcf"))
            << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Kim\r\nUID:kde-one\r\nEND:VCARD\r\n";
        auto places = home.places();
        places.dataHome = home.path("data");
        places.eds = true;
        UiHarness ui;
        ui.setAddressBookAccess(
            newAddressBookAccess(ui.settings(), ui.addressBookChooser(), places));
        QVERIFY(ui.start());

        ui.contacts().openSettings();
        QTRY_VERIFY(ui.find("address-book-dialog"));
        const std::vector<std::pair<QString, QString>> expected{
            {"Personal (GNOME Contacts)", "Address book of GNOME Contacts and Evolution"},
            {"Work \u2014 jane@example.com", "Address book of GNOME Contacts and Evolution"},
            {"Personal Contacts (KDE)", "Folder of vCards kept by KDE"},
            {"family", "Folder of vCards from khard"},
            {"work", "Folder of vCards from khard"}};
        QCOMPARE(ui.addressBookChooser().books().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QTRY_COMPARE(ui.text(QStringLiteral("address-book-name-%1").arg(i)), expected[i].first);
            QCOMPARE(ui.text(QStringLiteral("address-book-detail-%1").arg(i)), expected[i].second);
        }
        QVERIFY(!ui.shows("address-book-path-0")); // an EDS book has no path to show
        QCOMPARE(ui.text("address-book-path-2"),
                 QString::fromStdString(home.path("data/contacts")));
        QVERIFY(!ui.screenshot("address-book-dialog-desktops").isEmpty());

        QVERIFY(ui.click("address-book-allow"));
        QTRY_VERIFY(!ui.find("address-book-dialog"));
        QCOMPARE(ui.contacts().access(), ContactsModel::Granted);
        QCOMPARE(ui.settings().text(AddressBookAccess::kBookKey).value_or(""),
                 "system-address-book");
        QCOMPARE(ui.settings().text(AddressBookAccess::kKindKey).value_or(""), "eds");
        QCOMPARE(ui.contacts().addressBookPath(), "Personal (GNOME Contacts)");
        ui.contacts().find();
        QTRY_VERIFY_WITH_TIMEOUT(ui.contacts().searched(), 20000);
        QCOMPARE(ui.contacts().message(), QString());
        QCOMPARE(ui.contacts().contactCount(), 0);
    }

    void dialogShowsTheOfferedBooksAndAnswers_data() {
        QTest::addColumn<int>("row");         // the row clicked before answering, -1: none
        QTest::addColumn<QString>("another"); // a folder chosen in the folder dialog
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("access");
        QTest::addColumn<QString>("stored"); // the book kept in the settings
        QTest::addColumn<QString>("answer");
        QTest::newRow("allow the first")
            << -1 << ""
            << "address-book-allow" << int(ContactsModel::Granted) << "books/family"
            << "allowed";
        QTest::newRow("allow the second")
            << 1 << ""
            << "address-book-allow" << int(ContactsModel::Granted) << "books/work"
            << "allowed";
        QTest::newRow("another folder")
            << -1 << "elsewhere"
            << "address-book-allow" << int(ContactsModel::Granted) << "elsewhere"
            << "allowed";
        QTest::newRow("don't allow") << 1 << ""
                                     << "address-book-deny" << int(ContactsModel::Denied) << ""
                                     << "refused";
        QTest::newRow("escape") << 0 << ""
                                << "escape" << int(ContactsModel::Denied) << ""
                                << "refused";
    }
    void dialogShowsTheOfferedBooksAndAnswers() {
        QFETCH(int, row);
        QFETCH(QString, another);
        QFETCH(QString, button);
        QFETCH(int, access);
        QFETCH(QString, stored);
        QFETCH(QString, answer);
        Home home;
        UiHarness ui;
        ui.setAddressBookAccess(realAccess(ui, home));
        QVERIFY(ui.start());
        QCOMPARE(ui.contacts().access(), ContactsModel::NotDetermined);
        QVERIFY(!ui.find("address-book-dialog"));

        ui.contacts().openSettings();
        QTRY_VERIFY(ui.find("address-book-dialog"));
        QCOMPARE(ui.addressBookChooser().books().size(), 2u);
        QTRY_COMPARE(ui.text("address-book-name-1"), "work");
        QCOMPARE(ui.text("address-book-name-0"), "family");
        QCOMPARE(ui.text("address-book-path-0"), QString::fromStdString(home.path("books/family")));
        QCOMPARE(ui.text("address-book-name-1"), "work");
        QCOMPARE(ui.text("address-book-path-1"), QString::fromStdString(home.path("books/work")));
        QVERIFY(!ui.shows("address-book-2"));
        QVERIFY(!ui.shows("address-book-none"));
        QCOMPARE(ui.text("address-book-choose-folder"), "Choose another folder\u2026");
        QCOMPARE(ui.text("address-book-choose-file"), "Choose a file\u2026");
        QCOMPARE(ui.text("address-book-deny"), "Don't Allow");
        QCOMPARE(ui.text("address-book-allow"), "Allow");
        QCOMPARE(ui.addressBookChooser().selected(), 0);
        if (QTest::currentDataTag() == QByteArray("allow the first"))
            QVERIFY(!ui.screenshot("address-book-dialog").isEmpty());

        if (row >= 0) {
            QVERIFY(ui.click(QStringLiteral("address-book-%1").arg(row)));
            QTRY_COMPARE(ui.addressBookChooser().selected(), row);
        }
        if (!another.isEmpty()) {
            // What the folder dialog hands back: offered as a third book and picked.
            const QUrl url =
                QUrl::fromLocalFile(QString::fromStdString(home.path(another.toStdString())));
            QCOMPARE(ui.addressBookChooser().chooseLocation(url), 2);
            QTRY_COMPARE(ui.text("address-book-name-2"), another);
            QCOMPARE(ui.addressBookChooser().selected(), 2);
        }
        if (button == "escape")
            QTest::keyClick(ui.window(), Qt::Key_Escape);
        else
            QVERIFY(ui.click(button));
        QTRY_VERIFY(!ui.find("address-book-dialog"));
        QCOMPARE(int(ui.contacts().access()), access);
        QVERIFY(!ui.addressBookChooser().pending());
        QCOMPARE(ui.settings().text(AddressBookAccess::kAnswerKey).value_or(""),
                 answer.toStdString());
        if (stored.isEmpty()) {
            QVERIFY(!ui.addressBook().book());
        } else {
            QCOMPARE(ui.settings().text(AddressBookAccess::kBookKey).value_or(""),
                     home.path(stored.toStdString()));
            QVERIFY(ui.addressBook().book());
            QCOMPARE(ui.addressBook().book()->path, home.path(stored.toStdString()));
        }
    }

    // The folder row hands the dialog a folder and accepts it. The non-native
    // file dialog of Qt 6.4 takes its choice from its own list on accept, so
    // the file row only opens the dialog and cancels it, which changes nothing.
    void theChooseButtonsOpenTheFileDialogs_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("picker");
        QTest::addColumn<bool>("accept");
        QTest::newRow("folder") << "address-book-choose-folder"
                                << "address-book-folder-picker" << true;
        QTest::newRow("file") << "address-book-choose-file"
                              << "address-book-file-picker" << false;
    }
    void theChooseButtonsOpenTheFileDialogs() {
        QFETCH(QString, button);
        QFETCH(QString, picker);
        QFETCH(bool, accept);
        Home home;
        UiHarness ui;
        ui.setAddressBookAccess(realAccess(ui, home));
        QVERIFY(ui.start());
        ui.contacts().openSettings();
        QTRY_VERIFY(ui.find("address-book-dialog"));
        QVERIFY(ui.click(button));
        QTRY_VERIFY(ui.find(picker) && ui.find(picker)->property("visible").toBool());
        QObject* dialog = ui.find(picker);
        if (accept) {
            const QString path = QString::fromStdString(home.path("elsewhere"));
            QVERIFY(dialog->setProperty("selectedFolder", QUrl::fromLocalFile(path)));
            QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
            QTRY_COMPARE(ui.addressBookChooser().books().size(), 3u);
            QCOMPARE(ui.addressBookChooser().books()[2].path, path.toStdString());
            QTRY_COMPARE(ui.text("address-book-name-2"), "elsewhere");
            QCOMPARE(ui.addressBookChooser().selected(), 2);
        } else {
            QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QCOMPARE(ui.addressBookChooser().books().size(), 2u);
            QCOMPARE(ui.addressBookChooser().selected(), 0);
        }
        // The question is still open, and so is its dialog.
        QVERIFY(ui.addressBookChooser().pending());
        QVERIFY(ui.find("address-book-dialog"));
    }

    void withNothingFoundOnlyAChosenBookCanBeAllowed() {
        QTemporaryDir empty;
        QTemporaryDir vcfDir;
        const QString vcf = vcfDir.filePath(QStringLiteral("all.vcf"));
        std::ofstream(vcf.toStdString()) << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nEND:VCARD\r\n";
        UiHarness ui;
        ui.setAddressBookAccess(newAddressBookAccess(
            ui.settings(), ui.addressBookChooser(),
            {empty.path().toStdString() + "/config", empty.path().toStdString()}));
        QVERIFY(ui.start());
        ui.contacts().openSettings();
        QTRY_VERIFY(ui.find("address-book-dialog"));
        QVERIFY(ui.shows("address-book-none"));
        QCOMPARE(ui.addressBookChooser().selected(), -1);
        QVERIFY(!ui.item("address-book-allow")->isEnabled());
        // A click on the disabled button answers nothing.
        QVERIFY(ui.click("address-book-allow"));
        QTest::qWait(50);
        QVERIFY(ui.addressBookChooser().pending());

        // What the file dialog hands back.
        QCOMPARE(ui.addressBookChooser().chooseLocation(QUrl::fromLocalFile(vcf)), 0);
        QTRY_VERIFY(ui.item("address-book-allow")->isEnabled());
        QVERIFY(!ui.shows("address-book-none"));
        QCOMPARE(ui.text("address-book-name-0"), "all.vcf");
        QCOMPARE(ui.addressBookChooser().books().at(0).kind, AddressBookLocation::Kind::file);
        QVERIFY(ui.click("address-book-allow"));
        QTRY_COMPARE(ui.contacts().access(), ContactsModel::Granted);
        QCOMPARE(ui.addressBook().book()->kind, AddressBookLocation::Kind::file);
        QCOMPARE(ui.addressBook().book()->path, vcf.toStdString());
    }

    // Quitting with the question open is no refusal: the earlier choice stands.
    void closingWithdrawsTheOpenQuestionAndEveryLaterOne() {
        Home home;
        UiHarness ui;
        ui.setAddressBookAccess(realAccess(ui, home));
        QVERIFY(ui.start());
        ui.contacts().openSettings();
        QTRY_VERIFY(ui.find("address-book-dialog"));
        QVERIFY(ui.click("address-book-allow"));
        QTRY_COMPARE(ui.contacts().access(), ContactsModel::Granted);
        const auto chosen = ui.settings().text(AddressBookAccess::kBookKey);
        QVERIFY(chosen.has_value());

        ui.contacts().openSettings();
        QTRY_VERIFY(ui.find("address-book-dialog"));
        ui.addressBookChooser().close();
        QCOMPARE(ui.contacts().access(), ContactsModel::Granted);
        QCOMPARE(ui.settings().text(AddressBookAccess::kAnswerKey).value_or(""), "allowed");
        QCOMPARE(ui.settings().text(AddressBookAccess::kBookKey), chosen);
        QTRY_VERIFY(!ui.find("address-book-dialog"));

        std::optional<AddressBookChooser::Answer> later;
        ui.addressBookChooser().choose({book(home.path("books/family"))},
                                       [&](AddressBookChooser::Answer a) { later = a; });
        QVERIFY(later);
        QCOMPARE(*later, (AddressBookChooser::Answer{false, "", true}));
        QVERIFY(!ui.addressBookChooser().pending());
    }

    void aQuestionAskedWhileOneIsOpenWaitsItsTurn() {
        QmlAddressBookChooser chooser;
        QSignalSpy changed(&chooser, &QmlAddressBookChooser::changed);
        std::vector<AddressBookChooser::Answer> first, second, third;
        chooser.choose({book("/a/one"), book("/a/two")},
                       [&](AddressBookChooser::Answer a) { first.push_back(a); });
        chooser.choose({book("/b/one")}, [&](AddressBookChooser::Answer a) {
            second.push_back(a);
            // Asking again from the answer queues behind nothing else.
            chooser.choose({book("/c/one")},
                           [&](AddressBookChooser::Answer b) { third.push_back(b); });
        });
        QVERIFY(chooser.pending());
        QCOMPARE(chooser.books().size(), 2u);
        QCOMPARE(chooser.booksForView().at(1).toMap().value("path").toString(), "/a/two");
        QCOMPARE(changed.count(), 1);

        chooser.allow(1);
        QCOMPARE(first, (std::vector<AddressBookChooser::Answer>{{true, "/a/two"}}));
        QVERIFY(second.empty());
        QVERIFY(chooser.pending());
        QCOMPARE(chooser.books(), (std::vector<AddressBookLocation>{book("/b/one")}));
        QCOMPARE(chooser.selected(), 0);

        chooser.refuse();
        QCOMPARE(second, (std::vector<AddressBookChooser::Answer>{{false, ""}}));
        QVERIFY(chooser.pending());
        QCOMPARE(chooser.books(), (std::vector<AddressBookLocation>{book("/c/one")}));

        chooser.allow(5); // outside the list: nothing happens
        QVERIFY(third.empty());
        chooser.allow(0);
        QCOMPARE(third, (std::vector<AddressBookChooser::Answer>{{true, "/c/one"}}));
        QVERIFY(!chooser.pending());
        QCOMPARE(chooser.selected(), -1);
        QCOMPARE(first.size(), 1u);
        QCOMPARE(second.size(), 1u);
        // Nothing is open: answers change nothing.
        chooser.refuse();
        chooser.allow(0);
        QCOMPARE(third.size(), 1u);
    }

    void closeAnswersEveryWaitingQuestion() {
        QmlAddressBookChooser chooser;
        int withdrawn = 0;
        for (int i = 0; i < 3; ++i)
            chooser.choose({book("/x")}, [&](AddressBookChooser::Answer a) {
                withdrawn += !a.allowed && a.withdrawn ? 1 : 0;
            });
        chooser.close();
        QCOMPARE(withdrawn, 3);
        QVERIFY(!chooser.pending());
    }

    void chosenLocations_data() {
        QTest::addColumn<QString>("location"); // relative to a temporary folder, or a URL
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "dir" << 1 << "dir"
                                << "folder";
        QTest::newRow("folder with a trailing slash") << "dir/" << 1 << "dir"
                                                      << "folder";
        QTest::newRow("folder through a dot") << "./dir/." << 1 << "dir"
                                              << "folder";
        QTest::newRow("file") << "book.vcf" << 1 << "book.vcf"
                              << "file";
        QTest::newRow("file, capitals") << "Book.VCARD" << 1 << "Book.VCARD"
                                        << "file";
        QTest::newRow("not a vCard file") << "notes.txt" << -1 << ""
                                          << "";
        QTest::newRow("offered already") << "offered" << 0 << "offered"
                                         << "folder";
        QTest::newRow("missing") << "gone" << -1 << ""
                                 << "";
        QTest::newRow("not local") << "https://example.org/book.vcf" << -1 << ""
                                   << "";
        QTest::newRow("empty") << "" << -1 << ""
                               << "";
    }
    void chosenLocations() {
        QFETCH(QString, location);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("dir"));
        QVERIFY(QDir(dir.path()).mkpath("offered"));
        std::ofstream(dir.filePath("book.vcf").toStdString()) << "BEGIN:VCARD\r\nEND:VCARD\r\n";
        std::ofstream(dir.filePath("Book.VCARD").toStdString()) << "BEGIN:VCARD\r\nEND:VCARD\r\n";
        std::ofstream(dir.filePath("notes.txt").toStdString()) << "shopping\n";
        QUrl url;
        if (location.startsWith("https:"))
            url = QUrl(location);
        else if (!location.isEmpty())
            url = QUrl::fromLocalFile(dir.path() + "/" + location);

        QmlAddressBookChooser chooser;
        // No question open: nothing to add to.
        QCOMPARE(chooser.chooseLocation(QUrl::fromLocalFile(dir.filePath("dir"))), -1);
        bool answered = false;
        chooser.choose({book(dir.filePath("offered").toStdString())},
                       [&](AddressBookChooser::Answer) { answered = true; });
        QCOMPARE(chooser.chooseLocation(url), index);
        QVERIFY(!answered);
        if (index < 0) {
            QCOMPARE(chooser.books().size(), 1u);
            QCOMPARE(chooser.selected(), 0);
            return;
        }
        QCOMPARE(chooser.selected(), index);
        const QVariantMap shown = chooser.booksForView().at(index).toMap();
        QCOMPARE(shown.value("name").toString(), name);
        QCOMPARE(shown.value("kind").toString(), kind);
        QCOMPARE(shown.value("path").toString(), QDir::cleanPath(dir.path() + "/" + name));
        // Choosing the same place again adds nothing.
        QCOMPARE(chooser.chooseLocation(url), index);
        QCOMPARE(chooser.books().size(), std::size_t(index == 0 ? 1 : 2));
    }
};

QTEST_MAIN(QmlAddressBookChooserTest)
#include "QmlAddressBookChooserTest.moc"
