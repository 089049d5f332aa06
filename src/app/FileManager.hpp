// FileManager: shows a file in the desktop's file manager, selected in its
// folder, through the freedesktop.org FileManager1 interface on the session
// bus; where no file manager answers there, the folder is opened instead.
// A QML singleton used on the GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillaby {

class FileManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FileManager(QObject* parent = nullptr);

    // Shows the file (an absolute path) selected in its folder; false when
    // the file is gone or neither the file manager nor the folder opened.
    Q_INVOKABLE bool showFile(const QString& path) const;
};

} // namespace quillaby
