// Time from choosing "Duplicate contacts" in the sidebar to the next frame,
// with a found address book of many contacts (default 50,000) in many groups
// (default 2,000), and the time of a jump to the last card. Offscreen, over
// an in-memory address book. Prints figures; never fails.
//
//   contacts_screen_bench [contacts] [groups] [rounds]
#include "app/AppModel.hpp"
#include "app/contacts/ContactsModel.hpp"
#include "app/folders/FolderModel.hpp"
#include "app/prompts/QmlAccessPrompt.hpp"
#include "app/prompts/QmlAddressBookChooser.hpp"
#include "app/prompts/QmlConfirmPrompt.hpp"
#include "app/prompts/QmlFolderChooser.hpp"
#include "app/QuillabyApp.hpp"
#include "contacts/AddressBookAccess.hpp"
#include "contacts/vcard/VCardCodec.hpp"
#include "library/InMemoryLibrary.hpp"
#include "library/trash/InMemoryTrashCan.hpp"
#include "library/scan/ScanCache.hpp"
#include "contacts/stores/InMemoryContactStore.hpp"

#include <algorithm>
#include <cstdio>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quillaby_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillaby_UiPlugin)

using namespace quillaby;

namespace {

// A name of letters only, different for every n.
std::string word(int n) {
    std::string w;
    do {
        w += char('a' + n % 26);
        n /= 26;
    } while (n > 0);
    w[0] = char(w[0] - 'a' + 'A');
    return w;
}

// `count` contacts of which the first 2 × `groups` form pairs with the same
// name and phone; every other contact has its own name and number.
std::shared_ptr<ContactStore::Memory> book(int count, int groups) {
    auto memory = std::make_shared<ContactStore::Memory>();
    memory->contacts.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const int person = i < 2 * groups ? i / 2 : i;
        const std::string given = word(person), family = word(person * 7 + 3);
        const std::string phone = "+1 212 " + std::to_string(1000000 + person);
        const std::string text =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + family + ";" + given + ";;;\r\nFN:" + given + " " +
            family + "\r\nTEL;TYPE=CELL:" + phone + "\r\nEMAIL:" + given + "." + family +
            (i % 2 ? "@work.example" : "@home.example") + "\r\nEND:VCARD\r\n";
        memory->contacts.push_back(
            {std::to_string(i) + ".vcf", VCardCodec::parse(text).cards.at(0)});
    }
    return memory;
}

// The item called `name` under `root` in the scene. Items made by a Loader or
// a view are children of their parent item but not its QObject children, so
// QObject::findChild does not see them.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Runs the event loop until `ready` holds or 30 s passed; the time in ms.
template <typename F> double until(F ready) {
    QElapsedTimer t;
    t.start();
    while (!ready() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::atoi(argv[1]) : 50'000;
    const int groups = argc > 2 ? std::atoi(argv[2]) : 2'000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    QTemporaryDir dir;
    QmlAccessPrompt accessPrompt;
    QmlConfirmPrompt confirmPrompt;
    QmlAddressBookChooser addressBookChooser;
    const auto folderChooser = std::make_shared<QmlFolderChooser>();
    InMemoryLibrary library;
    auto settings = newInMemorySettingsStore();
    AppModel model(std::make_unique<ScanCache>(dir.filePath("scan-cache.json").toStdString()),
                   library, *settings);
    const auto addressBook = newInMemoryAddressBookAccess(
        book(count, groups), AddressBookAccess::Authorization::authorized);
    ContactsModel contacts(*addressBook);
    FolderModel folders(std::make_shared<InMemoryTrashCan>(), folderChooser);
    QuillabyApp window({.app = &model,
                        .contacts = &contacts,
                        .folders = &folders,
                        .accessPrompt = &accessPrompt,
                        .confirmPrompt = &confirmPrompt,
                        .addressBookChooser = &addressBookChooser,
                        .folderChooser = folderChooser.get()});
    if (!window.load()) {
        std::fprintf(stderr, "window failed: %s\n", qPrintable(window.error()));
        return 1;
    }
    QQuickWindow* w = window.window();
    int frames = 0;
    QObject::connect(w, &QQuickWindow::frameSwapped, &app, [&] { ++frames; });
    until([&] { return frames > 0; });

    bool found = false;
    QElapsedTimer findTimer;
    findTimer.start();
    contacts.find([&] { found = true; });
    until([&] { return found; });
    std::printf("find over %d contacts: %.1f ms, %d groups (in the background, window live)\n",
                count, double(findTimer.nsecsElapsed()) / 1e6, contacts.groupCount());

    QObject* navigation = w->findChild<QObject*>(QStringLiteral("navigation"));
    std::printf("round  open screen to first frame ms  jump to last card to frame ms\n");
    std::vector<double> opens, jumps;
    for (int r = 0; r < rounds; ++r) {
        QMetaObject::invokeMethod(navigation, "openOverview");
        int before = frames;
        until([&] { return frames > before; });

        before = frames;
        QElapsedTimer t;
        t.start();
        QMetaObject::invokeMethod(navigation, "openContacts");
        until([&] { return frames > before; });
        const double open = double(t.nsecsElapsed()) / 1e6;

        QQuickItem* list = findItem(w->contentItem(), QStringLiteral("contact-groups"));
        if (!list || list->property("count").toInt() != contacts.groupCount()) {
            std::fprintf(stderr, "the screen does not list the %d groups\n", contacts.groupCount());
            return 1;
        }
        // Until the end of the list is in view and drawn.
        before = frames;
        t.restart();
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        until([&] { return frames > before && list->property("atYEnd").toBool(); });
        const double jump = double(t.nsecsElapsed()) / 1e6;
        if (!list->property("atYEnd").toBool()) {
            std::fprintf(stderr, "the list did not reach its end\n");
            return 1;
        }
        opens.push_back(open);
        jumps.push_back(jump);
        std::printf("%5d  %30.1f  %29.1f\n", r + 1, open, jump);
    }
    std::sort(opens.begin(), opens.end());
    std::sort(jumps.begin(), jumps.end());
    std::printf("median: open %.1f ms, jump %.1f ms (goal for open: 300 ms)\n",
                opens[opens.size() / 2], jumps[jumps.size() / 2]);
    return 0;
}
