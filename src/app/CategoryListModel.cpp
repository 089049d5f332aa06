#include "app/CategoryListModel.hpp"
#include "app/CategoryText.hpp"

#include "app/DisplayFormat.hpp"
#include "core/grouping/GroupBuilder.hpp"

#include <algorithm>

namespace quillaby {

namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

CategoryListModel::CategoryListModel(QObject* parent) : QAbstractListModel(parent) {
    setResults(std::nullopt);
}

void CategoryListModel::setAppModel(AppModel* model) {
    if (model == appModel_)
        return;
    disconnect(connection_);
    appModel_ = model;
    if (model)
        connection_ = connect(model, &AppModel::resultsChanged, this, &CategoryListModel::follow);
    follow();
    emit appModelChanged();
}

void CategoryListModel::follow() {
    if (appModel_)
        setResults(appModel_->results());
    else
        setResults(std::nullopt);
}

void CategoryListModel::setResults(const std::optional<ScanResults>& results) {
    std::vector<Row> rows;
    rows.reserve(kAllCategories.size());
    for (const Category c : kAllCategories) {
        // Look the result up in place: copying every category's items on
        // each change would cost more than the rows themselves.
        const CategoryResult none = CategoryResult::empty(c);
        const CategoryResult* stored = nullptr;
        if (results) {
            const auto it = results->categories.find(c);
            if (it != results->categories.end())
                stored = &it->second;
        }
        const CategoryResult& result = stored ? *stored : none;
        Row row;
        row.count = results ? size(result) : 0;
        row.empty = result.isEmpty();
        row.summary = summary(result);
        row.bytes = std::max<std::int64_t>(reclaimableBytes(result), 0);
        row.amount = row.empty ? tr("None") : DisplayFormat::bytes(row.bytes);
        rows.push_back(row);
    }
    rows_ = std::move(rows);
    const bool wasPresent = present_;
    present_ = results.has_value();
    suggestedBytes_ = results ? std::max<std::int64_t>(results->suggestedBytes(), 0) : 0;
    checked_ = results ? results->checked : 0;
    if (!rows_.empty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1));
    if (wasPresent != present_ || results)
        emit resultsChanged();
}

int CategoryListModel::indexOf(const QString& raw) const {
    const auto c = categoryFromRaw(raw.toStdString());
    return c ? int(*c) : -1;
}

QString CategoryListModel::symbolAt(int row) const {
    return data(index(row), SymbolRole).toString();
}

QString CategoryListModel::colorNameAt(int row) const {
    return data(index(row), ColorNameRole).toString();
}

int CategoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Category c = kAllCategories[std::size_t(index.row())];
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
    case RawRole:
        return text(rawValue(c));
    case Qt::DisplayRole:
    case TitleRole:
        return CategoryText::title(c);
    case SymbolRole:
        return text(symbol(c));
    case ColorNameRole:
        return text(colorName(c));
    case GroupedRole:
        return grouped(c);
    case CountRole:
        return row.count;
    case EmptyRole:
        return row.empty;
    case SummaryRole:
        return row.summary;
    case AmountRole:
        return row.amount;
    case BytesRole:
        return double(row.bytes);
    }
    return {};
}

QHash<int, QByteArray> CategoryListModel::roleNames() const {
    return {{RawRole, "raw"},         {TitleRole, "title"},
            {SymbolRole, "symbol"},   {ColorNameRole, "colorName"},
            {GroupedRole, "grouped"}, {CountRole, "count"},
            {EmptyRole, "empty"},     {SummaryRole, "summary"},
            {AmountRole, "amount"},   {BytesRole, "bytes"}};
}

std::int64_t CategoryListModel::reclaimableBytes(const CategoryResult& result) {
    std::int64_t total = 0;
    if (result.grouped) {
        for (const ItemGroup& g : result.groups)
            total += GroupBuilder::groupBytes(g);
    } else {
        for (const MediaItem& item : result.items)
            total += item.bytes;
    }
    return total;
}

int CategoryListModel::size(const CategoryResult& result) {
    return int(result.grouped ? result.groups.size() : result.items.size());
}

QString CategoryListModel::summary(const CategoryResult& result) {
    if (result.isEmpty())
        return tr("Nothing found");
    const int n = size(result);
    if (result.grouped) {
        qint64 toClear = 0;
        for (const ItemGroup& g : result.groups)
            toClear += qint64(g.items.size()) - qint64(g.keep.size());
        return tr("%n group(s), %1 to clear", nullptr, n).arg(toClear);
    }
    const bool videos = listsVideos(result.category);
    return videos ? tr("%n video(s)", nullptr, n) : tr("%n photo(s)", nullptr, n);
}

} // namespace quillaby
