// CategoryListModel: one row per review category, in declaration order, with
// what the sidebar and the overview show of the last scan's result (title,
// symbol, colour, badge count, summary, amount). A GUI-thread object; it
// copies nothing but the texts it shows, so it may outlive the results.
#pragma once

#include "app/AppModel.hpp"
#include "core/CategoryResult.hpp"
#include "core/ScanResults.hpp"

#include <cstdint>
#include <optional>
#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace quillaby {

class CategoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The model whose results the rows follow; null shows no results.
    Q_PROPERTY(quillaby::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(bool resultsPresent READ resultsPresent NOTIFY resultsChanged)
    // What the suggestions of the results would free (0 without results).
    Q_PROPERTY(double suggestedBytes READ suggestedBytes NOTIFY resultsChanged)
    // Items the scan produced (0 without results).
    Q_PROPERTY(int checked READ checked NOTIFY resultsChanged)

public:
    enum Role {
        RawRole = Qt::UserRole + 1, // the category's raw value ("screenRecordings")
        TitleRole,                  // its display title
        SymbolRole,                 // its symbol name
        ColorNameRole,              // its standard colour's name ("purple")
        GroupedRole,                // shown as groups rather than a list
        CountRole,                  // the sidebar badge: groups or items; 0 without results
        EmptyRole,                  // the result holds nothing
        SummaryRole,                // "3 groups, 7 to clear", "12 photos", "Nothing found"
        AmountRole,                 // "None", or the reclaimable bytes as text
        BytesRole,                  // the reclaimable bytes (never negative)
    };

    explicit CategoryListModel(QObject* parent = nullptr);

    AppModel* appModel() const { return appModel_; }
    void setAppModel(AppModel* model);

    // Shows these results; nullopt shows every category without results.
    void setResults(const std::optional<ScanResults>& results);
    bool resultsPresent() const { return present_; }
    double suggestedBytes() const { return double(suggestedBytes_); }
    int checked() const { return checked_; }

    // The row of a category by raw value; -1 when there is none.
    Q_INVOKABLE int indexOf(const QString& raw) const;
    Q_INVOKABLE QString symbolAt(int row) const;
    Q_INVOKABLE QString colorNameAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Grouped: bytes of every group's members that are not kept; flat: bytes
    // of every item.
    static std::int64_t reclaimableBytes(const CategoryResult& result);
    static QString summary(const CategoryResult& result);
    // Groups of a grouped result, items of a flat one.
    static int size(const CategoryResult& result);

signals:
    void resultsChanged();
    void appModelChanged();

private:
    struct Row {
        int count = 0;
        bool empty = true;
        QString summary;
        QString amount;
        std::int64_t bytes = 0;
    };
    void follow();

    QPointer<AppModel> appModel_;
    QMetaObject::Connection connection_;
    std::vector<Row> rows_;
    bool present_ = false;
    std::int64_t suggestedBytes_ = 0;
    int checked_ = 0;
};

} // namespace quillaby
