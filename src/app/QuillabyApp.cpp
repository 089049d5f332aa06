#include "app/QuillabyApp.hpp"

#include "app/AppModel.hpp"
#include "app/contacts/ContactsModel.hpp"
#include "app/folders/FolderModel.hpp"
#include "app/prompts/QmlAccessPrompt.hpp"
#include "app/prompts/QmlAddressBookChooser.hpp"
#include "app/prompts/QmlConfirmPrompt.hpp"
#include "app/prompts/QmlFolderChooser.hpp"
#include "app/thumbnails/ThumbProvider.hpp"
#include "app/trash/TrashHistory.hpp"

#include <QGuiApplication>
#include <QQmlComponent>

namespace quillaby {

QuillabyApp::QuillabyApp(Models models, QObject* parent) : QObject(parent), models_(models) {
    // With RESOURCE_PREFIX / the static QML modules sit at the resource root.
    engine_.addImportPath(QStringLiteral(":/"));
    if (models_.thumbnails)
        engine_.addImageProvider(QString::fromLatin1(ThumbProvider::kName),
                                 new ThumbProvider(*models_.thumbnails));
    connect(&engine_, &QQmlEngine::quit, this, &QuillabyApp::quitRequested);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    activated();
            });
}

QuillabyApp::~QuillabyApp() {
    delete root_;
}

bool QuillabyApp::load() {
    if (!models_.accessPrompt || !models_.confirmPrompt || !models_.addressBookChooser ||
        !models_.folderChooser) {
        error_ = QStringLiteral("The window needs its two prompts and two choosers");
        return false;
    }
    // The module's own resource path (Qt 6.4 cannot create a component by module and type name).
    QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/Quillaby/Ui/AppWindow.qml")));
    if (component.isError()) {
        error_ = component.errorString();
        return false;
    }
    QVariantMap properties{
        {QStringLiteral("appModel"), QVariant::fromValue(models_.app)},
        {QStringLiteral("contactsModel"), QVariant::fromValue(models_.contacts)},
        {QStringLiteral("folderModel"), QVariant::fromValue(models_.folders)},
        {QStringLiteral("accessPrompt"), QVariant::fromValue(models_.accessPrompt)},
        {QStringLiteral("confirmPrompt"), QVariant::fromValue(models_.confirmPrompt)},
        {QStringLiteral("addressBookChooser"), QVariant::fromValue(models_.addressBookChooser)},
        {QStringLiteral("folderChooser"), QVariant::fromValue(models_.folderChooser)},
    };
    if (models_.trashHistory)
        properties.insert(QStringLiteral("trashHistory"),
                          QVariant::fromValue(models_.trashHistory));
    root_ = component.createWithInitialProperties(properties);
    if (!root_) {
        error_ = component.errorString();
        return false;
    }
    window_ = qobject_cast<QQuickWindow*>(root_);
    if (!window_) {
        error_ = QStringLiteral("The window's root is not a window");
        return false;
    }
    window_->show();
    return true;
}

void QuillabyApp::activated() {
    if (models_.app)
        models_.app->refreshAccess();
    if (models_.contacts)
        models_.contacts->refreshAccess();
}

} // namespace quillaby
