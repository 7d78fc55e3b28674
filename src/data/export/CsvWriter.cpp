/*
 * Writes the run as CSV: the header line goes out before any row, then each row from run.next is
 * formatted field by field and put as UTF-8, and run.finish closes the run.
 */
#include "CsvWriter.h"

#include "ExportRun.h"
#include "ExportValue.h"

#include <QIODevice>

namespace {

QString quoted(QString text)
{
    // For example, a"b becomes "a""b".
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString field(const ExportColumn &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (column.type) {
    case ExportColumn::Type::Integer:
        // Integers print as plain digits, so a 64-bit value stays exact.
        return QString::number(value.toLongLong());
    case ExportColumn::Type::DateTime:
        return ExportValue::dateTimeText(value.toDateTime());
    case ExportColumn::Type::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ExportColumn::Type::Text:
    case ExportColumn::Type::Memo:
        break;
    }
    return quoted(value.toString());
}

} // namespace

bool CsvWriter::write(ExportRun &run, QIODevice &out)
{
    const QLatin1String lineEnd("\r\n");
    QString line;
    for (const ExportColumn &column : run.columns()) {
        if (!line.isEmpty())
            line += QLatin1Char(',');
        line += quoted(column.name);
    }
    if (!run.put(out, (line + lineEnd).toUtf8()))
        return false;

    QVariantList row;
    while (run.next(row)) {
        line.clear();
        // Values pair with columns by position.
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                line += QLatin1Char(',');
            line += field(run.columns().at(i), row.at(i));
        }
        if (!run.put(out, (line + lineEnd).toUtf8()))
            return false;
    }
    return run.finish();
}
