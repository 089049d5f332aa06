#include "app/contacts/ContactGroupListModel.hpp"

#include "contacts/merge/ContactMerger.hpp"

#include <QVariantMap>

namespace quillaby {

namespace {

const QString kJoin = QStringLiteral(" \u00B7 ");

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

ContactGroupListModel::ContactGroupListModel(QObject* parent) : QAbstractListModel(parent) {}

void ContactGroupListModel::setGroups(const std::vector<ContactGroup>& groups) {
    beginResetModel();
    groups_ = groups;
    previews_.assign(groups_.size(), std::nullopt);
    endResetModel();
}

int ContactGroupListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(groups_.size());
}

QVariant ContactGroupListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    const ContactGroup& g = groups_[row];
    switch (role) {
    case GroupIdRole:
        return qs(g.id());
    case ReasonsRole: {
        QStringList reasons;
        for (const auto& r : g.reasons) {
            reasons << qs(r);
        }
        return reasons.join(kJoin);
    }
    case NamesDifferRole:
        return g.namesDiffer();
    case MemberCountRole:
        return static_cast<int>(g.members.size());
    case MembersRole:
        return preview(row).members;
    case MergedNameRole:
        return preview(row).mergedName;
    case MergedValuesRole:
        return preview(row).mergedValues;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactGroupListModel::roleNames() const {
    return {{GroupIdRole, "groupId"},          {ReasonsRole, "reasons"},
            {NamesDifferRole, "namesDiffer"},  {MemberCountRole, "memberCount"},
            {MembersRole, "members"},          {MergedNameRole, "mergedName"},
            {MergedValuesRole, "mergedValues"}};
}

QString ContactGroupListModel::line(const ContactRecord::Labeled& value) {
    return value.label.empty() ? qs(value.value)
                               : qs(value.label) + QStringLiteral(": ") + qs(value.value);
}

const ContactGroupListModel::Preview& ContactGroupListModel::preview(std::size_t row) const {
    std::optional<Preview>& cached = previews_[row];
    if (cached) {
        return *cached;
    }
    Preview p;
    const ContactGroup& g = groups_[row];
    for (const auto& m : g.members) {
        QStringList lines;
        for (const auto* list : {&m.phones, &m.emails}) {
            for (const auto& v : *list) {
                lines << line(v);
            }
        }
        p.members << QVariantMap{{QStringLiteral("fullName"), qs(m.fullName())},
                                 {QStringLiteral("lines"), lines}};
    }
    if (const auto plan = ContactMerger::plan(g.members)) {
        QStringList values;
        for (const auto* list : {&plan->merged.phones, &plan->merged.emails}) {
            for (const auto& v : *list) {
                values << qs(v.value);
            }
        }
        p.mergedName = qs(plan->merged.fullName());
        p.mergedValues = values.join(kJoin);
    }
    cached = std::move(p);
    return *cached;
}

} // namespace quillaby
