// FolderOpener: what "Open with Quillaby" on folders does, whether the
// folders came on the command line or from a later start over the session
// bus: the folder search's list becomes those folders and a search over
// them starts at the photo setting's similarity level. A search that runs
// is stopped first and the new one starts when it has ended.
//
// A GUI-thread object; the folder model must outlive it.
#pragma once

#include <functional>
#include <QObject>
#include <QStringList>

namespace quillaby {

class FolderModel;

class FolderOpener : public QObject {
    Q_OBJECT

public:
    // similarity: the level the search uses (the photo setting), read when
    // the search starts.
    FolderOpener(FolderModel& folders, std::function<int()> similarity, QObject* parent = nullptr);

    // Replaces the list with the folders (absolute local paths) and searches
    // them; nothing when the list is empty.
    void open(const QStringList& folders);

private:
    void start();

    FolderModel& folders_;
    std::function<int()> similarity_;
    QStringList waiting_; // folders to search once the running search ends
};

} // namespace quillaby
