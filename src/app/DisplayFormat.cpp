#include "app/DisplayFormat.hpp"

#include <algorithm>
#include <QRegularExpression>

namespace quillaby {

DisplayFormat::DisplayFormat(QObject* parent) : QObject(parent) {}

QString DisplayFormat::bytes(std::int64_t count, const QLocale& locale) {
    return locale.formattedDataSize(std::max<std::int64_t>(count, 0), 1, QLocale::DataSizeSIFormat);
}

QString DisplayFormat::count(qint64 n, const QLocale& locale) {
    return locale.toString(n);
}

QString DisplayFormat::dateTime(const QDateTime& when, const QLocale& locale) {
    // The locale's long date without the weekday and with short month names
    // is its abbreviated date; Qt has no such format of its own.
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QDateTime local = when.toLocalTime();
    // Some locales' short time carries seconds; a shortened time has none.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    timeFormat.remove(seconds);
    // "at" is English; other languages get the neutral comma.
    const QString joiner =
        locale.language() == QLocale::English ? QStringLiteral(" at ") : QStringLiteral(", ");
    return locale.toString(local.date(), format.trimmed()) + joiner +
           locale.toString(local.time(), timeFormat);
}

QString DisplayFormat::formatBytes(double count) const {
    return bytes(static_cast<std::int64_t>(count));
}

QString DisplayFormat::formatCount(double n) const {
    return count(static_cast<qint64>(n));
}

QString DisplayFormat::formatDateTime(const QDateTime& when) const {
    return dateTime(when);
}

} // namespace quillaby
