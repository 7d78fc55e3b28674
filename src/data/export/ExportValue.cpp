/*
 * Formats date/times as fixed text and turns them into serial days, for example 1899-12-31 12:00
 * gives 1.5.
 */
#include "ExportValue.h"

QString ExportValue::dateTimeText(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

double ExportValue::serialDays(const QDateTime &value)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}
