#include "support/UiHarness.hpp"

#include "app/Translations.hpp"
#include "contacts/stores/InMemoryContactStore.hpp"
#include "library/scan/ScanCache.hpp"
#include "support/QmlWarningGuard.hpp"

#include <algorithm>
#include <functional>
#include <QDir>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Quillaby_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillaby_UiPlugin)

namespace quillaby::test {

namespace {

// Whether the item and every item above it are visible (and not faded out).
bool reallyVisible(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.0)
            return false;
    return true;
}

void walk(QQuickItem* item, const std::function<bool(QQuickItem*)>& visit) {
    if (!item || !visit(item))
        return;
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        walk(child, visit);
}

} // namespace

UiHarness::UiHarness(std::vector<InMemoryLibrary::Asset> assets, LibraryAuthorization status)
    : library_(std::move(assets)), settings_(newInMemorySettingsStore()),
      folderChooser_(std::make_shared<QmlFolderChooser>()),
      trash_(std::make_shared<InMemoryTrashCan>()),
      contactsMemory_(std::make_shared<ContactStore::Memory>()),
      addressBook_(newInMemoryAddressBookAccess(contactsMemory_,
                                                AddressBookAccess::Authorization::notDetermined)) {
    library_.setAuthorizationStatus(status);
    // Counted texts take their English plural forms from the catalogue, as
    // in the application.
    static const bool translated =
        Translations::install(*QCoreApplication::instance(), QLocale(QLocale::English));
    Q_UNUSED(translated);
    guardQmlWarnings();
}

UiHarness::~UiHarness() {
    // Workers waiting on a prompt must not wait for a window that is gone,
    // and no question may outlive the models that asked it.
    accessPrompt_.close();
    confirmPrompt_.close();
    addressBookChooser_.close();
    folderChooser_->close();
    app_.reset();
    thumbnails_.reset();
    folders_.reset();
    contacts_.reset();
    model_.reset();
    ScanCache::flush();
}

void UiHarness::setAddressBookAccess(std::unique_ptr<AddressBookAccess> access) {
    // The contacts model holds the access it was made with.
    if (contacts_) {
        qWarning("setAddressBookAccess after start() is ignored");
        return;
    }
    addressBook_ = std::move(access);
}

bool UiHarness::start() {
    auto cache = std::make_unique<ScanCache>(cachePath().toStdString());
    model_ = std::make_unique<AppModel>(std::move(cache), *photoLibrary_, *settings_);
    contacts_ = std::make_unique<ContactsModel>(*addressBook_);
    folders_ = std::make_unique<FolderModel>(
        folderTrash_ ? folderTrash_ : std::shared_ptr<TrashCan>(trash_), folderChooser_);
    QuillabyApp::Models models;
    models.app = model_.get();
    models.contacts = contacts_.get();
    models.folders = folders_.get();
    models.accessPrompt = &accessPrompt_;
    models.confirmPrompt = &confirmPrompt_;
    models.addressBookChooser = &addressBookChooser_;
    models.folderChooser = folderChooser_.get();
    ThumbLoader::Options thumbOptions;
    thumbOptions.library = photoLibrary_;
    thumbnails_ = std::make_unique<ThumbLoader>(thumbOptions);
    models.thumbnails = thumbnails_.get();
    app_ = std::make_unique<QuillabyApp>(models);
    if (!app_->load()) {
        qWarning("The window did not load: %s", qPrintable(app_->error()));
        return false;
    }
    return QTest::qWaitForWindowExposed(app_->window());
}

QObject* UiHarness::find(const QString& objectName) const {
    if (!window())
        return nullptr;
    QQuickItem* found = nullptr;
    walk(window()->contentItem(), [&](QQuickItem* item) {
        if (found)
            return false;
        if (item->objectName() == objectName && reallyVisible(item))
            found = item;
        return !found;
    });
    if (found)
        return found;
    // Popups and plain objects are not items of the scene.
    const auto objects = window()->findChildren<QObject*>(objectName);
    for (QObject* o : objects) {
        if (!qobject_cast<QQuickItem*>(o) && o->property("visible").toBool())
            return o;
        if (!qobject_cast<QQuickItem*>(o) && !o->property("visible").isValid())
            return o;
    }
    return nullptr;
}

QQuickItem* UiHarness::item(const QString& objectName) const {
    return qobject_cast<QQuickItem*>(find(objectName));
}

QString UiHarness::text(const QString& objectName) const {
    const QObject* o = find(objectName);
    return o ? o->property("text").toString() : QString();
}

QString UiHarness::screenText() const {
    QStringList lines;
    if (!window())
        return {};
    walk(window()->contentItem(), [&](QQuickItem* item) {
        if (!reallyVisible(item))
            return false;
        const QString t = item->property("text").toString();
        if (!t.isEmpty() && item->inherits("QQuickText"))
            lines << t;
        return true;
    });
    return lines.join(QLatin1Char('\n'));
}

QStringList UiHarness::textsIn(const QString& objectName) const {
    struct Placed {
        QPointF at;
        QString text;
    };
    std::vector<Placed> placed;
    walk(item(objectName), [&](QQuickItem* i) {
        if (!reallyVisible(i))
            return false;
        const QString t = i->property("text").toString();
        // Icons are texts of the icon font that carry their symbol's name.
        const bool icon = i->property("name").isValid();
        if (!t.isEmpty() && !icon && i->inherits("QQuickText"))
            placed.push_back({i->mapToScene(QPointF(0, 0)), t});
        return true;
    });
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    QStringList texts;
    for (const Placed& p : placed)
        texts << p.text;
    return texts;
}

bool UiHarness::waitForDialogButtons(const QString& dialogName) const {
    // Some dialogs open a moment after the click (the books are listed off
    // the window's thread), so the dialog itself is waited for too.
    QObject* dialog = nullptr;
    if (!QTest::qWaitFor([&] {
            dialog = find(dialogName);
            return dialog && dialog->property("opened").toBool();
        }))
        return false;
    auto* footer = dialog->property("footer").value<QQuickItem*>();
    auto* buttons = footer ? footer->property("contentItem").value<QQuickItem*>() : nullptr;
    return buttons && QQuickTest::qWaitForPolish(buttons);
}

bool UiHarness::click(const QString& objectName) {
    QQuickItem* target = item(objectName);
    if (!target)
        return false;
    // Scroll every enclosing flickable so that the target is in view.
    for (QQuickItem* p = target->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        QQuickItem* content = p->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const QPointF inContent = target->mapToItem(content, QPointF(0, target->height() / 2));
        // A list's header sits above 0: its content starts at originY.
        const double minY = p->property("originY").toDouble();
        const double maxY =
            minY + std::max(0.0, p->property("contentHeight").toDouble() - p->height());
        p->setProperty("contentY", std::clamp(inContent.y() - p->height() / 2, minY, maxY));
    }
    // A popup's buttons are laid out a frame after it opens: wait until the
    // target has a size and stays put.
    QRectF last;
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(20);
        const QRectF now = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        if (now == last && !now.isEmpty())
            break;
        last = now;
    }
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

QString UiHarness::title() const {
    return window() ? window()->title() : QString();
}

QString UiHarness::screenshot(const QString& name) const {
    if (!window())
        return {};
    // Not the working folder: a test run from a source checkout would leave
    // its pictures among the sources.
    const QByteArray dirVar = qgetenv("QUILLABY_SCREENSHOT_DIR");
    const QDir dir(dirVar.isEmpty() ? QDir::temp().filePath(QStringLiteral("quillaby-screenshots"))
                                    : QString::fromLocal8Bit(dirVar));
    if (!dir.exists() && !QDir().mkpath(dir.path()))
        return {};
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    return window()->grabWindow().save(path) ? path : QString();
}

} // namespace quillaby::test
