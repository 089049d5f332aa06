// UiHarness: the application's window, loaded by QuillabyApp exactly as the
// application does, over an in-memory library, an in-memory settings store
// and a scan cache in a temporary folder. Finds items by objectName, clicks
// them like a user and saves screenshots.
#pragma once

#include "app/AppModel.hpp"
#include "app/QmlAccessPrompt.hpp"
#include "app/QmlConfirmPrompt.hpp"
#include "app/QuillabyApp.hpp"
#include "library/InMemoryLibrary.hpp"

#include <memory>
#include <QQuickItem>
#include <QString>
#include <QTemporaryDir>

namespace quillaby::test {

class UiHarness {
public:
    explicit UiHarness(std::vector<InMemoryLibrary::Asset> assets = {},
                       LibraryAuthorization status = LibraryAuthorization::authorized);
    ~UiHarness();

    // Makes the model (reading the cache) and shows the window; false with a
    // warning when the QML does not load.
    bool start();

    InMemoryLibrary& library() { return library_; }
    SettingsStore& settings() { return *settings_; }
    AppModel& model() { return *model_; }
    QmlAccessPrompt& accessPrompt() { return accessPrompt_; }
    QmlConfirmPrompt& confirmPrompt() { return confirmPrompt_; }
    QQuickWindow* window() const { return app_ ? app_->window() : nullptr; }
    QString cachePath() const { return dir_.filePath(QStringLiteral("scan-cache.json")); }

    // The first visible object with this objectName (items, popups, the
    // navigation); null when there is none.
    QObject* find(const QString& objectName) const;
    QQuickItem* item(const QString& objectName) const;
    // Whether a visible item with this name is on screen.
    bool shows(const QString& objectName) const { return item(objectName) != nullptr; }
    // The text property of the named item; empty when absent.
    QString text(const QString& objectName) const;
    // Every visible text on screen, joined by line breaks: what a user reads.
    QString screenText() const;
    // Clicks the centre of the named visible item; false when it is absent.
    bool click(const QString& objectName);
    // The window's title.
    QString title() const;
    // Saves the window's picture as <name>.png in QUILLABY_SCREENSHOT_DIR
    // (or the working folder); returns the path, empty on failure.
    QString screenshot(const QString& name) const;

private:
    QTemporaryDir dir_;
    InMemoryLibrary library_;
    std::unique_ptr<SettingsStore> settings_;
    QmlAccessPrompt accessPrompt_;
    QmlConfirmPrompt confirmPrompt_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<QuillabyApp> app_;
};

} // namespace quillaby::test
