#include "app/prompts/QmlFolderChooser.hpp"

#include "app/PathText.hpp"

#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace quillaby {

QmlFolderChooser::QmlFolderChooser(QObject* parent) : QObject(parent) {}

QmlFolderChooser::~QmlFolderChooser() = default;

void QmlFolderChooser::chooseFolders(const Request& request, std::function<void(Answer)> done) {
    if (closed_) {
        if (done)
            done(std::nullopt);
        return;
    }
    requests_.push_back(Pending{request, std::move(done)});
    if (requests_.size() == 1)
        emit changed();
}

QString QmlFolderChooser::prompt() const {
    return requests_.empty() ? QString() : requests_.front().request.prompt;
}

QString QmlFolderChooser::message() const {
    return requests_.empty() ? QString() : requests_.front().request.message;
}

bool QmlFolderChooser::multiple() const {
    return !requests_.empty() && requests_.front().request.multiple;
}

QStringList QmlFolderChooser::folders() const {
    QStringList list;
    for (const auto& folder : picked_)
        list << pathText(folder);
    return list;
}

QUrl QmlFolderChooser::lastFolderUrl() const {
    return QUrl::fromLocalFile(picked_.empty() ? QDir::homePath() : pathText(picked_.back()));
}

bool QmlFolderChooser::addFolder(const QUrl& folder) {
    if (requests_.empty() || !folder.isLocalFile() || folder.toLocalFile().isEmpty())
        return false;
    const QFileInfo info(QDir::cleanPath(QFileInfo(folder.toLocalFile()).absoluteFilePath()));
    if (!info.isDir())
        return false;
    const std::filesystem::path path = pathFromText(info.filePath());
    if (std::find(picked_.begin(), picked_.end(), path) != picked_.end())
        return true;
    if (!multiple())
        picked_.clear();
    picked_.push_back(path);
    emit foldersChanged();
    return true;
}

void QmlFolderChooser::removeFolder(int index) {
    if (index < 0 || std::size_t(index) >= picked_.size())
        return;
    picked_.erase(picked_.begin() + index);
    emit foldersChanged();
}

void QmlFolderChooser::accept() {
    if (requests_.empty() || picked_.empty())
        return;
    answer(picked_);
}

void QmlFolderChooser::cancel() {
    if (!requests_.empty())
        answer(std::nullopt);
}

void QmlFolderChooser::close() {
    closed_ = true;
    while (!requests_.empty())
        answer(std::nullopt);
}

void QmlFolderChooser::answer(Answer a) {
    // The request leaves the queue (and the picks are cleared for the next)
    // before its caller hears the answer, so that asking again from the
    // callback waits behind the rest.
    std::function<void(Answer)> done = std::move(requests_.front().done);
    requests_.pop_front();
    picked_.clear();
    emit foldersChanged();
    emit changed();
    if (done)
        done(std::move(a));
}

} // namespace quillaby
