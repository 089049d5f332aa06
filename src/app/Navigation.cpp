#include "app/Navigation.hpp"
#include "app/CategoryText.hpp"

namespace quillaby {

Navigation::Navigation(QObject* parent) : QObject(parent) {}

void Navigation::setSelection(std::optional<SidebarItem> item) {
    if (item == selection_)
        return;
    selection_ = item;
    emit changed();
}

QString Navigation::selectionKey() const {
    return selection_ ? QString::fromStdString(selection_->key()) : QString();
}

void Navigation::setResultsPresent(bool present) {
    if (present == resultsPresent_)
        return;
    resultsPresent_ = present;
    emit changed();
}

Navigation::Screen Navigation::screen() const {
    if (!selection_)
        return Screen::Home;
    switch (selection_->kind) {
    case SidebarItem::Kind::overview:
        return Screen::Home;
    case SidebarItem::Kind::category:
        return resultsPresent_ ? Screen::Review : Screen::Placeholder;
    case SidebarItem::Kind::contacts:
        return Screen::Contacts;
    case SidebarItem::Kind::folders:
        return Screen::Folders;
    case SidebarItem::Kind::settings:
        return Screen::Settings;
    }
    return Screen::Home;
}

QString Navigation::title() const {
    const QString screen = screenName();
    // The screen's name first, as desktop windows are titled.
    return screen.isEmpty() ? QStringLiteral("Quillaby") : tr("%1 \u2014 Quillaby").arg(screen);
}

QString Navigation::screenName() const {
    if (!selection_)
        return {};
    switch (selection_->kind) {
    case SidebarItem::Kind::overview:
        return {};
    case SidebarItem::Kind::category:
        return CategoryText::title(selection_->category);
    case SidebarItem::Kind::contacts:
        return tr("Duplicate contacts");
    case SidebarItem::Kind::folders:
        return tr("Duplicates in folders");
    case SidebarItem::Kind::settings:
        return tr("Settings");
    }
    return {};
}

QString Navigation::category() const {
    if (!selection_ || selection_->kind != SidebarItem::Kind::category)
        return {};
    const auto raw = rawValue(selection_->category);
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

bool Navigation::select(const QString& key) {
    const auto item = SidebarItem::fromKey(key.toStdString());
    if (!item)
        return false;
    setSelection(item);
    return true;
}

void Navigation::openCategory(const QString& raw) {
    if (const auto c = categoryFromRaw(raw.toStdString()))
        setSelection(SidebarItem::ofCategory(*c));
}

void Navigation::openOverview() {
    setSelection(SidebarItem::overview());
}

void Navigation::openContacts() {
    setSelection(SidebarItem::contacts());
}

} // namespace quillaby
