// SwipeSession: one opening of the swipe review over a category's result.
// It walks the result's items one at a time (group after group for a grouped
// result) and writes every decision straight into the model's selection of
// that category: deleting marks (refused for the last kept item of a group),
// keeping unmarks, undo restores the exact mark an item had before its
// decision. A GUI-thread object; the model must outlive it.
#pragma once

#include "core/Category.hpp"
#include "core/MediaItem.hpp"

#include <optional>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace quillaby {

class AppModel;

class SwipeSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillaby::AppModel* model READ model WRITE setModel NOTIFY inputChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY inputChanged)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    // "3 of 9", or "All reviewed" once every item is decided.
    Q_PROPERTY(QString counterText READ counterText NOTIFY changed)
    // The current item: its thumbnail address, kind and info line.
    Q_PROPERTY(QString thumbSource READ thumbSource NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString infoLine READ infoLine NOTIFY changed)
    // "12 marked to delete (48.3 MB)."
    Q_PROPERTY(QString endText READ endText NOTIFY changed)

public:
    static QString lastKeptHint() { return tr("This is the last one kept in its group, so it stays."); }

    explicit SwipeSession(QObject* parent = nullptr);

    AppModel* model() const { return model_; }
    void setModel(AppModel* model);
    QString category() const { return category_; }
    void setCategory(const QString& category);

    int index() const { return index_; }
    int count() const { return static_cast<int>(items_.size()); }
    bool finished() const { return index_ >= count(); }
    bool canUndo() const { return !history_.empty(); }
    QString hint() const { return hint_; }
    QString counterText() const;
    QString thumbSource() const;
    QString kind() const;
    QString infoLine() const;
    QString endText() const;

    // Starts over at the first item with no history (each opening).
    Q_INVOKABLE void restart();
    // Decides the current item: true marks it for deletion, false keeps it.
    // Returns false when a mark was refused (the item stays, the review
    // still moves on) or when there is nothing left to decide.
    Q_INVOKABLE bool decide(bool toDelete);
    // Steps back one decision, restoring the item's mark as it was.
    Q_INVOKABLE void undo();

signals:
    void inputChanged();
    void changed();

private:
    struct Decision {
        int index = 0;
        bool wasMarked = false;
    };
    void reload(); // the items from the model's result; keeps index and history
    std::optional<Category> parsedCategory() const;
    bool isMarked(const std::string& id) const;
    void setMarked(const std::string& id, bool marked);

    QPointer<AppModel> model_;
    QString category_;
    std::vector<MediaItem> items_;
    int index_ = 0;
    std::vector<Decision> history_;
    QString hint_;
};

} // namespace quillaby
