#include "app/keptapart/KeptApartModel.hpp"

#include "app/AppModel.hpp"
#include "app/thumbnails/ThumbUrl.hpp"
#include "core/grouping/KeptApart.hpp"

#include <set>
#include <unordered_map>

namespace quillaby {

namespace {

// Thumbnails a row of Settings shows at most.
constexpr int kThumbsPerRow = 4;

QString text(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

KeptApartModel::KeptApartModel(std::unique_ptr<KeptApartStore> store, AppModel& app,
                               QObject* parent)
    : QAbstractListModel(parent), store_(std::move(store)), app_(app) {
    connect(&app_, &AppModel::scanFinished, this, &KeptApartModel::pruneAfterCompleteScan);
    // Thumbnails follow the items of the last scan.
    connect(&app_, &AppModel::resultsChanged, this, [this] {
        idOfKey_.reset();
        if (!store_->groups().empty())
            emit dataChanged(index(0), index(count() - 1), {ThumbsRole});
    });
    app_.setKeptApart(this);
}

KeptApartModel::~KeptApartModel() {
    app_.setKeptApart(nullptr);
}

QString KeptApartModel::countText() const {
    return tr("Kept apart: %n group(s)", nullptr, count());
}

GroupBuilder::IdPairs KeptApartModel::photoPairs(const std::vector<MediaItem>& items,
                                                 const Signatures& sigs) const {
    std::vector<std::vector<std::string>> groups;
    for (const auto& g : groupsOf(*store_, KeptApartStore::Scope::photos))
        groups.push_back(g.keys);
    return KeptApart::pairs(
        items, [&](const MediaItem& m) { return KeptApart::photoKey(m, sigs); }, groups);
}

bool KeptApartModel::notSame(const QString& category, int group) {
    const auto c = categoryFromRaw(category.toStdString());
    if (!c || group < 0)
        return false;
    const CategoryResult result = app_.result(*c);
    if (!result.grouped || std::size_t(group) >= result.groups.size())
        return false;
    KeptApartStore::Group remembered;
    remembered.scope = KeptApartStore::Scope::photos;
    for (const MediaItem& item : result.groups[std::size_t(group)].items) {
        remembered.keys.push_back(KeptApart::photoKey(item, app_.sigs()));
        remembered.names.push_back(item.id);
    }
    beginResetModel();
    const Status status = store_->add(std::move(remembered));
    endResetModel();
    changed(status, true);
    return status.ok();
}

Status KeptApartModel::rememberFiles(std::vector<std::string> keys,
                                     std::vector<std::string> paths) {
    KeptApartStore::Group remembered;
    remembered.scope = KeptApartStore::Scope::folders;
    remembered.keys = std::move(keys);
    remembered.names = std::move(paths);
    beginResetModel();
    const Status status = store_->add(std::move(remembered));
    endResetModel();
    changed(status, false);
    return status;
}

std::vector<std::vector<std::string>> KeptApartModel::fileGroups() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& g : groupsOf(*store_, KeptApartStore::Scope::folders))
        out.push_back(g.keys);
    return out;
}

void KeptApartModel::forget(int row) {
    if (row < 0 || row >= count())
        return;
    beginResetModel();
    const Status status = store_->forget(std::size_t(row));
    endResetModel();
    changed(status, true);
}

void KeptApartModel::forgetAll() {
    beginResetModel();
    const Status status = store_->forgetAll();
    endResetModel();
    changed(status, true);
}

void KeptApartModel::changed(const Status& status, bool regroup) {
    const QString message = status.ok() ? QString() : text(status.message());
    if (message != message_) {
        message_ = message;
        emit messageChanged();
    }
    emit countChanged();
    if (regroup && status.ok())
        app_.rebuild();
}

void KeptApartModel::pruneAfterCompleteScan() {
    if (!app_.lastScanComplete())
        return;
    std::set<std::string> present;
    for (const MediaItem& item : app_.items())
        present.insert(KeptApart::photoKey(item, app_.sigs()));
    const int before = count();
    beginResetModel();
    const Status status = store_->prune(KeptApartStore::Scope::photos, present);
    endResetModel();
    if (count() != before || !status.ok())
        changed(status, false);
}

int KeptApartModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant KeptApartModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto& g = store_->groups()[std::size_t(index.row())];
    const bool photos = g.scope == KeptApartStore::Scope::photos;
    switch (role) {
    case NamesRole: {
        QStringList names;
        for (const auto& n : g.names)
            names << text(std::filesystem::path(n).filename().string());
        return names.join(QStringLiteral(" · "));
    }
    case ThumbsRole: {
        // The items as the last scan knows them (renamed or moved since,
        // they are found by content), else under their remembered names.
        if (photos && !idOfKey_) {
            idOfKey_.emplace();
            for (const MediaItem& item : app_.items())
                idOfKey_->try_emplace(KeptApart::photoKey(item, app_.sigs()), item.id);
        }
        QStringList thumbs;
        for (std::size_t i = 0; i < g.keys.size() && thumbs.size() < kThumbsPerRow; ++i) {
            const std::string name = i < g.names.size() ? g.names[i] : std::string();
            if (!photos) {
                thumbs << ThumbUrl::forFile(name);
                continue;
            }
            const auto found = idOfKey_->find(g.keys[i]);
            if (found != idOfKey_->end())
                thumbs << ThumbUrl::forAsset(found->second);
            else if (!name.empty())
                thumbs << ThumbUrl::forAsset(name);
        }
        return thumbs;
    }
    case KindRole:
        return photos ? QStringLiteral("photos") : QStringLiteral("folders");
    }
    return {};
}

QHash<int, QByteArray> KeptApartModel::roleNames() const {
    return {{NamesRole, "names"}, {ThumbsRole, "thumbs"}, {KindRole, "kind"}};
}

} // namespace quillaby
