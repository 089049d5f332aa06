// ReviewModel: what the review screen shows of one category result and the
// edits it makes to that result's selection. It keeps a copy of the result
// and the selection; an edit changes the copy, tells the item models which
// rows changed (so a mark repaints one tile, never the list) and writes the
// selection back to its owner. The owner is the photo model (appModel and
// category set) or, without one, whoever calls setContent (tests, other
// screens), which then reads selection() after selectionEdited.
//
// Also holds the screen's keyboard position (`current`, an index into every
// group's items in order) and the hint shown after a refused mark.
//
// A GUI-thread object.
#pragma once

#include "app/AppModel.hpp"
#include "core/CategoryResult.hpp"
#include "core/Selection.hpp"

#include <algorithm>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillaby {

class ReviewGroupModel;
class ReviewItemModel;

class ReviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The photo model whose category this screen reviews; null: setContent.
    Q_PROPERTY(quillaby::AppModel* appModel READ appModel WRITE setAppModel NOTIFY sourceChanged)
    // The category's raw value ("duplicates"…).
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY sourceChanged)
    Q_PROPERTY(bool grouped READ grouped NOTIFY resultChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY resultChanged)
    // Entries of every group's items (or the flat items).
    Q_PROPERTY(int itemCount READ itemCount NOTIFY resultChanged)
    // Whether some item is a file, whose tile shows its name on a second line.
    Q_PROPERTY(bool hasFiles READ hasFiles NOTIFY resultChanged)
    // The category's own explanation.
    Q_PROPERTY(QString summary READ summary NOTIFY resultChanged)
    // The bytes of every item of the result, each counted once: what the
    // overview counts for a list.
    Q_PROPERTY(double allBytes READ allBytes NOTIFY resultChanged)
    // Marked items of the result and their bytes (never negative); marks
    // outside the result do not count.
    Q_PROPERTY(int markedCount READ markedCount NOTIFY selectionChanged)
    Q_PROPERTY(double markedBytes READ markedBytes NOTIFY selectionChanged)
    // "" when there is nothing to say.
    Q_PROPERTY(QString hint READ hint NOTIFY hintChanged)
    // Keyboard position in every group's items in order; -1 before the first move.
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    // The group of the current position (0 for a flat result), -1 when none.
    Q_PROPERTY(int currentGroup READ currentGroup NOTIFY currentChanged)
    Q_PROPERTY(quillaby::ReviewGroupModel* groups READ groups CONSTANT)
    // The flat result's items (empty for a grouped result).
    Q_PROPERTY(quillaby::ReviewItemModel* items READ items CONSTANT)

public:
    static QString refusedHint() {
        return tr("Keep at least one item of each group. Use \u201CKeep only this one\u201D "
                  "to keep a different one.");
    }
    static QString lockedHint() {
        return tr("This file is in a folder whose files are always kept.");
    }

    // Where an entry of allItems sits: its group (-1 for a flat item) and row.
    struct Place {
        int group = -1;
        int row = 0;
    };

    explicit ReviewModel(QObject* parent = nullptr);
    ~ReviewModel() override;

    AppModel* appModel() const { return appModel_; }
    void setAppModel(AppModel* model);
    QString category() const { return category_; }
    void setCategory(const QString& raw);

    // Shows this result and selection without an owner model.
    void setContent(CategoryResult result, Selection selection);
    const CategoryResult& result() const { return result_; }
    const Selection& selection() const { return selection_; }
    // Follows an outside change of the selection, repainting only the rows
    // whose mark changed.
    void setSelection(Selection selection);

    bool grouped() const { return result_.grouped; }
    bool empty() const { return result_.isEmpty(); }
    int itemCount() const { return int(places_.size()); }
    bool hasFiles() const { return hasFiles_; }
    QString summary() const;
    int markedCount() const { return markedCount_; }
    double markedBytes() const { return double(std::max<std::int64_t>(markedBytes_, 0)); }
    double allBytes() const { return double(allBytes_); }
    QString hint() const { return hint_; }
    int current() const { return current_; }
    void setCurrent(int position);
    int currentGroup() const;
    ReviewGroupModel* groups() const { return groups_; }
    ReviewItemModel* items() const { return items_; }

    // The item at a place; null when out of range.
    const MediaItem* item(int group, int row) const;
    // Rows of group (-1: the flat items).
    int rows(int group) const;
    // Position in allItems of a place; -1 when out of range.
    int position(int group, int row) const;
    bool isMarked(const std::string& id) const { return selection_.isMarked(id); }
    bool isKept(int group, const std::string& id) const;
    // The photo library's folder, below which its assets are files; empty
    // for folder results.
    std::filesystem::path libraryRoot() const;
    // Why the group suggests keeping this item, in the words of the rule
    // that chose it ("the oldest copy"); "" when it is not the suggestion.
    QString keepReason(int group, const std::string& id) const;
    // The same for an item wherever it is in the result; "" for a list.
    QString keepReason(const std::string& id) const;

    // A click on a tile: unmarks a marked item, else marks it unless it is
    // the last unmarked one of its group (then sets the hint). Returns
    // whether the click did what it asked.
    Q_INVOKABLE bool toggle(const QString& id);
    Q_INVOKABLE void keepOnly(const QString& id);
    Q_INVOKABLE void keepBest(int group);
    // "Keep best" of a grouped result and "Select all" of a flat one.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void clearHint();
    // The marked identifiers that are items of the result: what a deletion
    // may be given.
    Q_INVOKABLE QStringList idsToDelete() const;
    // The identifier at a position; "" when out of range.
    Q_INVOKABLE QString idAt(int position) const;
    // The row of a position within its group (or the flat list); -1 when out of range.
    Q_INVOKABLE int rowAt(int position) const;
    // The item's file as an absolute path, for the file manager; "" when the
    // item is not in the result or has no file.
    Q_INVOKABLE QString fileLocation(const QString& id) const;
    // Toggles the current item; false when there is none or it was refused.
    Q_INVOKABLE bool toggleCurrent();
    // Moves the keyboard position by dx items or dy rows of a grid with
    // `columns` columns per group; the first move lands on the first item.
    Q_INVOKABLE void moveCurrent(int dx, int dy, int columns);

signals:
    void sourceChanged();
    // The result is about to be replaced, and was replaced: every item model
    // starts over.
    void resultAboutToChange();
    void resultChanged();
    void selectionChanged();
    // Rows first…last of group (-1: flat) changed their mark.
    void marksChanged(int group, int first, int last);
    // The current position moved from one place to another (-1: none).
    void currentMoved(int fromPosition, int toPosition);
    void currentChanged();
    void hintChanged();
    // An edit changed the selection (after the owner has it).
    void selectionEdited();

private:
    void follow();
    void followSelection();
    void load(CategoryResult result, Selection selection);
    void edit(Selection next);
    void setHint(const QString& hint);
    // Selection::count and Selection::bytes of the result, without copying its items.
    void recount();
    // One item's mark in selection_ changed: repaints its rows, moves the
    // counts and tells the owner.
    void markChanged(const std::string& id, bool marked);

    QPointer<AppModel> appModel_;
    QString category_;
    std::vector<QMetaObject::Connection> connections_;
    CategoryResult result_;
    Selection selection_;
    std::vector<Place> places_;                            // allItems order
    std::unordered_map<std::string, std::vector<int>> at_; // id -> positions
    std::vector<int> groupStart_;                          // first position of each group
    bool hasFiles_ = false;
    int markedCount_ = 0;
    std::int64_t markedBytes_ = 0; // may dip below 0 with negative sizes; shown as 0
    bool editing_ = false;         // telling the owner of our own edit
    std::int64_t allBytes_ = 0;
    QString hint_;
    int current_ = -1;
    ReviewGroupModel* groups_;
    ReviewItemModel* items_;
};

} // namespace quillaby
