// ContactGroupListModel: the groups of the last contacts search as a list
// model for the screen's virtualised list. The merge preview of a group is
// worked out the first time a card asks for it and kept until the groups
// are replaced, so a book with thousands of groups is published at once and
// only the cards on screen cost anything.
//
// GUI thread only; owned by ContactsModel.
#pragma once

#include "contacts/matching/ContactGroup.hpp"

#include <optional>
#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace quillaby {

class ContactGroupListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        GroupIdRole = Qt::UserRole + 1, // "id1|id2…": the members' ids
        ReasonsRole,                    // the reasons joined with " · "
        NamesDifferRole,                // bool: the members' names differ
        MemberCountRole,                // number of members
        MembersRole,                    // list of {fullName, lines}: phones then e-mails
        MergedNameRole,                 // the kept contact's name after merging
        MergedValuesRole,               // its phones then e-mails, joined with " · "
    };

    explicit ContactGroupListModel(QObject* parent = nullptr);

    // Replaces every group (a model reset).
    void setGroups(const std::vector<ContactGroup>& groups);
    const std::vector<ContactGroup>& groups() const { return groups_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "mobile: +1 212 555 0147", or the value alone when it has no label.
    static QString line(const ContactRecord::Labeled& value);

private:
    struct Preview {
        QVariantList members;
        QString mergedName;
        QString mergedValues;
    };
    const Preview& preview(std::size_t row) const;

    std::vector<ContactGroup> groups_;
    mutable std::vector<std::optional<Preview>> previews_;
};

} // namespace quillaby
