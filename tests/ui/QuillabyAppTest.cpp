// The window's activation handler: each time the application becomes active
// the contacts model takes the address-book permission as it is now.
#include "contacts/stores/InMemoryContactStore.hpp"
#include "support/UiHarness.hpp"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillaby;
using namespace quillaby::test;

class QuillabyAppTest : public QObject {
    Q_OBJECT

private slots:
    void activationReadsTheAddressBookPermissionAgain_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("afterYes");
        QTest::addColumn<int>("expected");
        QTest::newRow("allowed") << true << int(AddressBookAccess::Authorization::authorized)
                                 << int(ContactsModel::Granted);
        QTest::newRow("refused") << false << int(AddressBookAccess::Authorization::authorized)
                                 << int(ContactsModel::Denied);
        QTest::newRow("allowed but unreadable")
            << true << int(AddressBookAccess::Authorization::denied) << int(ContactsModel::Denied);
    }
    void activationReadsTheAddressBookPermissionAgain() {
        QFETCH(bool, yes);
        QFETCH(int, afterYes);
        QFETCH(int, expected);
        UiHarness ui;
        ui.setAddressBookAccess(
            newInMemoryAddressBookAccess(std::make_shared<ContactStore::Memory>(),
                                         AddressBookAccess::Authorization::notDetermined, yes,
                                         AddressBookAccess::Authorization(afterYes)));
        QVERIFY(ui.start());
        QCOMPARE(ui.contacts().access(), ContactsModel::NotDetermined);
        // The permission changes behind the model's back (as in another window).
        ui.addressBook().request([](Status, bool) {});
        QCOMPARE(ui.contacts().access(), ContactsModel::NotDetermined);
        QSignalSpy changed(&ui.contacts(), &ContactsModel::accessChanged);
        ui.app().activated();
        QCOMPARE(int(ui.contacts().access()), expected);
        QCOMPARE(changed.count(), 1);
        ui.app().activated(); // no change, no signal
        QCOMPARE(changed.count(), 1);
    }

    void aBookThatWentAwayIsDeniedOnActivation() {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath("book"));
        UiHarness ui;
        ui.setAddressBookAccess(newAddressBookAccess(
            ui.settings(), ui.addressBookChooser(),
            {home.filePath("config").toStdString(), home.path().toStdString()}));
        QVERIFY(ui.start());
        ui.contacts().openSettings();
        QTRY_VERIFY(ui.addressBookChooser().pending());
        QCOMPARE(ui.addressBookChooser().chooseLocation(QUrl::fromLocalFile(home.filePath("book"))),
                 0);
        ui.addressBookChooser().allow(0);
        QTRY_COMPARE(ui.contacts().access(), ContactsModel::Granted);

        ui.app().activated();
        QCOMPARE(ui.contacts().access(), ContactsModel::Granted);
        QVERIFY(QDir(home.filePath("book")).removeRecursively());
        ui.app().activated();
        QCOMPARE(ui.contacts().access(), ContactsModel::Denied);
        QVERIFY(QDir(home.path()).mkpath("book"));
        ui.app().activated();
        QCOMPARE(ui.contacts().access(), ContactsModel::Granted);
    }

    void activationAlsoReadsThePhotoPermission() {
        UiHarness ui({}, LibraryAuthorization::notDetermined);
        QVERIFY(ui.start());
        QCOMPARE(ui.model().photoAccess(), PhotoAccess::notDetermined);
        ui.library().setAuthorizationStatus(LibraryAuthorization::denied);
        ui.app().activated();
        QCOMPARE(ui.model().photoAccess(), PhotoAccess::denied);
    }

    void theWindowNeedsItsChoosers() {
        QuillabyApp::Models models;
        QuillabyApp app(models);
        QVERIFY(!app.load());
        QVERIFY(!app.error().isEmpty());
        QVERIFY(!app.window());
    }
};

QTEST_MAIN(QuillabyAppTest)
#include "QuillabyAppTest.moc"
