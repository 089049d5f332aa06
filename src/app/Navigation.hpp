// Navigation: the window's sidebar selection and what the detail area shows
// for it. Decided here rather than in QML so that tests reach it. A GUI-thread
// object owned by the window's QML; nothing but a sidebar click or a screen's
// callback changes the selection.
#pragma once

#include "app/SidebarItem.hpp"

#include <optional>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillaby {

class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The selected entry's key ("" when none is selected).
    Q_PROPERTY(QString selectionKey READ selectionKey NOTIFY changed)
    // Whether the photo scan has results; a category then shows its review screen.
    Q_PROPERTY(bool resultsPresent READ resultsPresent WRITE setResultsPresent NOTIFY changed)
    Q_PROPERTY(Screen screen READ screen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The selected category's raw value; "" when no category is selected.
    Q_PROPERTY(QString category READ category NOTIFY changed)

public:
    // Capitalised so that QML can name them (Navigation.Home…).
    enum class Screen { Home, Placeholder, Review, Contacts, Folders, Settings };
    Q_ENUM(Screen)

    explicit Navigation(QObject* parent = nullptr);

    const std::optional<SidebarItem>& selection() const { return selection_; }
    void setSelection(std::optional<SidebarItem> item);

    QString selectionKey() const;
    bool resultsPresent() const { return resultsPresent_; }
    void setResultsPresent(bool present);
    Screen screen() const;
    QString title() const;
    // The name of the screen shown; empty on the overview.
    QString screenName() const;
    QString category() const;

    // Selects the entry with this key; an unknown key changes nothing and
    // returns false.
    Q_INVOKABLE bool select(const QString& key);
    Q_INVOKABLE void openCategory(const QString& raw);
    Q_INVOKABLE void openOverview();
    Q_INVOKABLE void openContacts();

signals:
    void changed();

private:
    std::optional<SidebarItem> selection_;
    bool resultsPresent_ = false;
};

} // namespace quillaby
