#include "app/review/ReviewGroupModel.hpp"

#include "app/review/ItemIdText.hpp"
#include "app/review/ReviewModel.hpp"

namespace quillaby {

ReviewGroupModel::ReviewGroupModel(ReviewModel& review) : review_(review) {
    connect(&review, &ReviewModel::resultAboutToChange, this, &ReviewGroupModel::beginResetModel);
    connect(&review, &ReviewModel::resultChanged, this, [this] {
        rows_ = review_.grouped() ? int(review_.result().groups.size()) : 0;
        endResetModel();
    });
}

QString ReviewGroupModel::title(int number, int size, bool copies) {
    return copies ? tr("Group %1 \u00B7 %n copies", nullptr, size).arg(number)
                  : tr("Group %1 \u00B7 %n items", nullptr, size).arg(number);
}

int ReviewGroupModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant ReviewGroupModel::data(const QModelIndex& index, int role) const {
    const auto& groups = review_.result().groups;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        index.row() >= int(groups.size()))
        return {};
    const ItemGroup& group = groups[std::size_t(index.row())];
    const int size = int(group.items.size());
    switch (role) {
    case GroupIdRole:
        return ItemIdText::toText(group.id);
    case NumberRole:
        return index.row() + 1;
    case TitleRole:
        return title(index.row() + 1, size, review_.result().category == Category::duplicates);
    case SizeRole:
        return size;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReviewGroupModel::roleNames() const {
    return {
        {GroupIdRole, "groupId"}, {NumberRole, "number"}, {TitleRole, "title"}, {SizeRole, "size"}};
}

} // namespace quillaby
