// KeptApartModel: what the user said is "not the same", for the window. It
// remembers a photo group's items by content in its KeptApartStore, gives
// the photo model the pairs to keep apart whenever it regroups, forgets
// groups whose items are all gone after a complete scan, and lists the
// remembered groups for Settings (one row each, with thumbnails).
//
// A GUI-thread object; the AppModel must outlive it.
#pragma once

#include "core/grouping/GroupBuilder.hpp"
#include "library/keptapart/KeptApartStore.hpp"

#include <memory>
#include <optional>
#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <unordered_map>

namespace quillaby {

class AppModel;

class KeptApartModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("KeptApartModel is made by the application and passed in")

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "Kept apart: 3 groups"
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    // The last failure to save, or "" for none.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    enum Role {
        NamesRole = Qt::UserRole + 1, // the items' names, joined with " · "
        ThumbsRole,                   // ThumbUrl addresses of the items found, at most four
        KindRole,                     // "photos" or "folders"
    };

    // Registers with the app model, which then asks for the pairs each time
    // it regroups, and regroups once now.
    KeptApartModel(std::unique_ptr<KeptApartStore> store, AppModel& app, QObject* parent = nullptr);
    ~KeptApartModel() override;

    int count() const { return int(store_->groups().size()); }
    QString countText() const;
    QString message() const { return message_; }

    // "Not the same" on a photo group: category is the raw value, group the
    // position in that category's result. Remembers the group's items and
    // regroups at once. False when there is no such group or it could not be saved.
    Q_INVOKABLE bool notSame(const QString& category, int group);
    // Forgets the row's group (and regroups); forgetAll forgets every group.
    Q_INVOKABLE void forget(int row);
    Q_INVOKABLE void forgetAll();

    // Remembers a group of files of the folder search (their content keys
    // and paths); nothing regroups, the folder model drops the group itself.
    Status rememberFiles(std::vector<std::string> keys, std::vector<std::string> paths);
    // The folder search's remembered groups of content keys.
    std::vector<std::vector<std::string>> fileGroups() const;

    // The photo library's pairs to keep apart among these items.
    GroupBuilder::IdPairs photoPairs(const std::vector<MediaItem>& items,
                                     const Signatures& sigs) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void changed(const Status& status, bool regroup);
    void pruneAfterCompleteScan();

    std::unique_ptr<KeptApartStore> store_;
    AppModel& app_;
    QString message_;
    // Content key → identifier in the last scan, made when a row first needs it.
    mutable std::optional<std::unordered_map<std::string, std::string>> idOfKey_;

signals:
    void countChanged();
    void messageChanged();
};

} // namespace quillaby
