// DisplayFormat: the texts the screens show for byte counts, counts and
// dates, in the user's locale. The static functions are pure (given the
// locale) and safe from any thread; the QML singleton calls them on the GUI
// thread.
#pragma once

#include <cstdint>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillaby {

class DisplayFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DisplayFormat(QObject* parent = nullptr);

    // Decimal units with one decimal place ("2.5 MB", "1.2 GB"); negative
    // counts show as zero.
    static QString bytes(std::int64_t count, const QLocale& locale = QLocale());
    // An integer with the locale's grouping separators ("12,408").
    static QString count(qint64 n, const QLocale& locale = QLocale());
    // An abbreviated date and a short time ("Dec 14, 2026 at 18:05").
    static QString dateTime(const QDateTime& when, const QLocale& locale = QLocale());

    Q_INVOKABLE QString formatBytes(double count) const;
    Q_INVOKABLE QString formatCount(double n) const;
    Q_INVOKABLE QString formatDateTime(const QDateTime& when) const;
};

} // namespace quillaby
