// ReviewGrid: the adaptive columns of the review screen's grids: as many
// columns as fit at the narrowest tile width, each tile at most the widest,
// with a fixed gap. Pure; the QML singleton is used on the GUI thread.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillaby {

class ReviewGrid : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int spacing READ spacing CONSTANT)
    Q_PROPERTY(int minTile READ minTile CONSTANT)
    Q_PROPERTY(int maxTile READ maxTile CONSTANT)

public:
    static constexpr int kMinTile = 104;
    static constexpr int kMaxTile = 180;
    static constexpr int kSpacing = 8;

    explicit ReviewGrid(QObject* parent = nullptr) : QObject(parent) {}

    int spacing() const { return kSpacing; }
    int minTile() const { return kMinTile; }
    int maxTile() const { return kMaxTile; }

    // Columns of a grid this wide (at least one).
    Q_INVOKABLE static int columns(double width);
    // The width of one tile in such a grid.
    Q_INVOKABLE static double tileWidth(double width);
};

} // namespace quillaby
