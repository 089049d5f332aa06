// PreviewSession: what the preview sheet shows of one item of a review
// screen's result, and the steps to the item before or after it. It reads the
// result through the screen's ReviewModel (photo categories and folder
// results alike) and, for library videos and Live Photos, asks the photo
// model's library where the video file is. It never changes the selection.
//
// A video that cannot be played gets no source and a one-line reason instead
// (file gone, unreadable); problems only the player finds (a missing codec)
// are reported by the view through playerFailed.
//
// A GUI-thread object; the review and photo models must outlive it.
#pragma once

#include "app/AppModel.hpp"
#include "app/review/ReviewModel.hpp"
#include "core/MediaItem.hpp"

#include <optional>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantList>
#include <vector>

namespace quillaby {

class PreviewSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The screen's result; the items the preview steps through.
    Q_PROPERTY(quillaby::ReviewModel* review READ review WRITE setReview NOTIFY inputChanged)
    // Where library videos are found; null: no item gets a player.
    Q_PROPERTY(quillaby::AppModel* appModel READ appModel WRITE setAppModel NOTIFY inputChanged)
    // ItemIdText's spelling of the shown item's identifier; "" when none.
    Q_PROPERTY(QString itemId READ itemId NOTIFY changed)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY changed)
    // Position of the item in the result's items, and their number.
    Q_PROPERTY(int position READ position NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "photo", "video" or "file": the placeholder's symbol.
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString thumbSource READ thumbSource NOTIFY changed)
    // The facts table: a list of {label, value}, in order.
    Q_PROPERTY(QVariantList facts READ facts NOTIFY changed)
    // A library video: the player's source, or empty with videoProblem set.
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY changed)
    Q_PROPERTY(QUrl videoSource READ videoSource NOTIFY changed)
    // A Live Photo whose motion can be played: the motion's file; else empty.
    Q_PROPERTY(QUrl motionSource READ motionSource NOTIFY changed)
    // Why the video (or the motion) cannot be played; "" when nothing is known against it.
    Q_PROPERTY(QString videoProblem READ videoProblem NOTIFY changed)

public:
    struct Fact {
        QString label;
        QString value;
        bool operator==(const Fact&) const = default;
    };

    // The one line shown instead of a player, by what went wrong.
    static QString videoUnavailable() { return tr("This video cannot be played: its file is not available."); }
    static QString videoGone() { return tr("This video cannot be played: its file is no longer there."); }
    static QString videoUnreadable() { return tr("This video cannot be played: its file cannot be read."); }
    static QString videoUnsupported() { return tr("This video cannot be played here: its format is not supported."); }
    static QString motionUnsupported() {
        return tr("The motion of this Live Photo cannot be played here: its format is not supported.");
    }

    explicit PreviewSession(QObject* parent = nullptr);

    ReviewModel* review() const { return review_; }
    void setReview(ReviewModel* review);
    AppModel* appModel() const { return appModel_; }
    void setAppModel(AppModel* model);

    QString itemId() const;
    bool hasItem() const { return item_.has_value(); }
    int position() const { return position_; }
    int count() const { return static_cast<int>(items_.size()); }
    QString title() const;
    QString kind() const;
    QString thumbSource() const;
    QVariantList facts() const;
    bool isVideo() const { return item_ && item_->kind == MediaKind::video; }
    QUrl videoSource() const { return videoSource_; }
    QUrl motionSource() const { return motionSource_; }
    QString videoProblem() const { return videoProblem_; }

    // Shows the item with this identifier (ItemIdText's spelling); false,
    // showing nothing, when the result has no such item.
    Q_INVOKABLE bool show(const QString& itemId);
    // Shows the item `by` places after (negative: before) the current one;
    // false, changing nothing, past either end.
    Q_INVOKABLE bool step(int by);
    // Forgets the item (the sheet closed).
    Q_INVOKABLE void clear();
    // The line shown when the player fails on the video (or the motion).
    Q_INVOKABLE QString playerProblem(bool motion) const;
    // A player's time ("1:15"), from milliseconds.
    Q_INVOKABLE QString timeText(double milliseconds) const;

    // The title line: the file's name, else "Video" or "Photo".
    static QString titleOf(const MediaItem& item);
    // The rows of the facts table that apply to the item, in order.
    static std::vector<Fact> factsOf(const MediaItem& item);

signals:
    void inputChanged();
    void changed();

private:
    void reload();
    void showAt(int position);
    void findVideo();

    QPointer<ReviewModel> review_;
    QPointer<AppModel> appModel_;
    std::vector<MediaItem> items_; // the result's items in the screen's order
    std::optional<MediaItem> item_;
    int position_ = -1;
    QUrl videoSource_;
    QUrl motionSource_;
    QString videoProblem_;
};

} // namespace quillaby
