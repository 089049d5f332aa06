#include "app/folders/FolderOpener.hpp"

#include "app/folders/FolderModel.hpp"
#include "app/PathText.hpp"

namespace quillaby {

FolderOpener::FolderOpener(FolderModel& folders, std::function<int()> similarity, QObject* parent)
    : QObject(parent), folders_(folders), similarity_(std::move(similarity)) {
    connect(&folders_, &FolderModel::runningChanged, this, [this] {
        if (!folders_.running() && !waiting_.isEmpty())
            start();
    });
}

void FolderOpener::open(const QStringList& folders) {
    if (folders.isEmpty())
        return;
    waiting_ = folders;
    if (folders_.running())
        folders_.stop();
    else
        start();
}

void FolderOpener::start() {
    const QStringList folders = std::exchange(waiting_, {});
    for (const QString& old : folders_.folders())
        folders_.remove(old);
    for (const QString& folder : folders)
        folders_.add(pathFromText(folder));
    folders_.scanAtLevel(similarity_ ? similarity_() : 1);
}

} // namespace quillaby
