#pragma once

#include <QDateTime>

// Times and durations as the client keeps them: local date-times counted in
// days since 1899-12-30 00:00, as double-precision numbers (1.0 is one day).
// The same form the call history stores and the scripts see as dates.
namespace DayTime {

constexpr double MsecsPerDay = 86400000.0;
// 1970-01-01 in days since 1899-12-30.
constexpr double UnixEpoch = 25569.0;

inline double fromDateTime(const QDateTime &dateTime)
{
    const qint64 local = dateTime.toMSecsSinceEpoch() + qint64(dateTime.offsetFromUtc()) * 1000;
    return UnixEpoch + double(local) / MsecsPerDay;
}

inline QDateTime toDateTime(double days)
{
    const qint64 local = qint64((days - UnixEpoch) * MsecsPerDay + (days >= UnixEpoch ? 0.5 : -0.5));
    QDateTime utc = QDateTime::fromMSecsSinceEpoch(local, Qt::UTC);
    return QDateTime(utc.date(), utc.time());
}

inline double now()
{
    return fromDateTime(QDateTime::currentDateTime());
}

} // namespace DayTime
