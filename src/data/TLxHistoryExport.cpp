/*
 * Exports tblCallHist from a database file, read through a read-only connection of its own inside
 * one transaction, so the row count and the rows come from one snapshot. HistoryRows runs the
 * count and the ordered select, then yields each row converted to its export column's type. Run
 * hands those rows either to writeDatabase, which builds a one-table SQLite file, or to
 * ExportWriter for the written formats. Output goes to ".part" files that are renamed over the
 * target and its companion only on success, and are removed otherwise.
 */
#include "TLxHistoryExport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <cstdio>

namespace {

// Durations are kept as fractions of a day; the writers take them as
// date/times on the day before 1899-12-31, as spreadsheets count them.
QVariant durationValue(const QVariant &days)
{
    // A null duration stays null, so its cell stays empty. Otherwise, for example, 0.25 days
    // becomes 06:00 on the epoch day.
    if (days.isNull())
        return {};
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.addMSecs(qRound64(days.toDouble() * 86400000.0));
}

// The rows of tblCallHist, newest first, as the export columns want them.
class HistoryRows : public ExportRowSource
{
public:
    explicit HistoryRows(QSqlDatabase db) : m_db(db), m_query(db)
    {
        m_columns = ExportTable::callHistoryColumns();
    }

    QString Start()
    {
        // Counted before the select and inside the caller's transaction, so the progress total
        // matches the rows that follow.
        QSqlQuery count(m_db);
        if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM tblCallHist")) || !count.next())
            return count.lastError().text();
        m_count = count.value(0).toLongLong();
        QStringList names;
        for (const ExportColumn &column : std::as_const(m_columns))
            names.append(column.name);
        m_query.setForwardOnly(true);
        // Columns are selected by their export names, so position i in the result is m_columns[i]
        // in next().
        if (!m_query.exec(QStringLiteral("SELECT %1 FROM tblCallHist ORDER BY EventTime DESC, CallHistID DESC")
                              .arg(names.join(QLatin1Char(',')))))
            return m_query.lastError().text();
        return {};
    }

    qint64 rowCount() override { return m_count; }

    bool next(QVariantList &row) override
    {
        if (!m_query.next())
            return false;
        // The caller reuses the row, so clearing it keeps the previous row's values out.
        row.clear();
        for (int i = 0; i < m_columns.size(); ++i) {
            const QVariant value = m_query.value(i);
            const ExportColumn &column = m_columns.at(i);
            if (value.isNull()) {
                row.append(QVariant());
            } else if (column.type == ExportColumn::Type::Boolean) {
                row.append(value.toBool());
            } else if (column.type == ExportColumn::Type::Integer) {
                row.append(value.toInt());
            } else if (column.type == ExportColumn::Type::DateTime) {
                // EventTime is the only DateTime column held as ISO text; every other DateTime
                // column is a duration in days.
                row.append(column.name == QLatin1String("EventTime")
                               ? QVariant(QDateTime::fromString(value.toString(), Qt::ISODateWithMs))
                               : durationValue(value));
            } else {
                row.append(value.toString());
            }
        }
        return true;
    }

    const QList<ExportColumn> &Columns() const { return m_columns; }

private:
    QSqlDatabase m_db;
    QSqlQuery m_query;
    QList<ExportColumn> m_columns;
    qint64 m_count = 0;
};

// Replaces target with the finished temporary file in one step.
bool replaceWith(const QString &temporary, const QString &target)
{
    // std::rename moves the file in one step, and a zero result is the only sign of success.
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0;
}

ExportResult failed(const QString &message)
{
    return {ExportResult::Status::Failed, message};
}

// The two database entries: the history as a one-table database file.
ExportResult writeDatabase(HistoryRows &rows, const QString &temporary, const ExportProgress &progress)
{
    // A unique connection name keeps concurrent exports from sharing a Qt connection.
    const QString name = QStringLiteral("export-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    ExportResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temporary);
        if (!db.open())
            return failed(db.lastError().text());
        QStringList definitions;
        QStringList marks;
        for (const ExportColumn &column : rows.Columns()) {
            // Booleans and integers go in as INTEGER; text, date/times and durations go in as
            // TEXT.
            const char *type = column.type == ExportColumn::Type::Integer || column.type == ExportColumn::Type::Boolean
                                   ? "INTEGER"
                                   : "TEXT";
            definitions.append(QStringLiteral("%1 %2").arg(column.name, QLatin1String(type)));
            marks.append(QStringLiteral("?"));
        }
        QSqlQuery query(db);
        // One transaction covers the whole table. No commit happens on a failure or cancel, so
        // nothing partial is committed.
        db.transaction();
        if (!query.exec(QStringLiteral("CREATE TABLE tblCallHist (%1)").arg(definitions.join(QLatin1Char(',')))))
            return failed(query.lastError().text());
        query.prepare(QStringLiteral("INSERT INTO tblCallHist VALUES (%1)").arg(marks.join(QLatin1Char(','))));
        QVariantList row;
        qint64 done = 0;
        while (rows.next(row)) {
            for (const QVariant &value : std::as_const(row))
                query.addBindValue(value.typeId() == QMetaType::QDateTime
                                       ? QVariant(value.toDateTime().toString(Qt::ISODateWithMs))
                                       : value);
            if (!query.exec()) {
                result = failed(query.lastError().text());
                break;
            }
            // Returning false from progress cancels the export; the rows inserted so far are never
            // committed.
            if (progress && !progress(++done, rows.rowCount())) {
                result = {ExportResult::Status::Canceled, {}};
                break;
            }
        }
        if (result.ok() && !db.commit())
            result = failed(db.lastError().text());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace

ExportResult TLxHistoryExport::Run(const QString &databasePath, ExportFormat::Type type, const QString &target,
                                   const ExportProgress &progress)
{
    const ExportFormat &format = ExportFormat::of(type);
    const QString connection = QStringLiteral("history-export-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString temporary = target + QStringLiteral(".part");
    const QString companion = format.companionPath(target);
    const QString companionTemporary = companion + QStringLiteral(".part");
    ExportResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // The connection is read-only with a busy timeout, so the export waits out the logger's
        // writes instead of failing at once, and it cannot change the live file.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        db.setDatabaseName(QUrl::fromLocalFile(databasePath).toString() + QStringLiteral("?mode=ro"));
        if (!db.open()) {
            result = failed(db.lastError().text());
        } else {
            // One snapshot: calls written meanwhile do not change the count.
            db.transaction();
            HistoryRows rows(db);
            // A query error from Start fails the export before any file is created.
            if (const QString problem = rows.Start(); !problem.isEmpty()) {
                result = failed(problem);
            } else if (!format.isWritten()) {
                // A leftover .part file from an earlier run is removed, so SQLite starts a new
                // file instead of adding to an old one.
                QFile::remove(temporary);
                result = writeDatabase(rows, temporary, progress);
            } else {
                // The table is named after the target's base name and pulls rows from HistoryRows
                // as the writer asks for them.
                const ExportTable table(QFileInfo(target).baseName(), rows.Columns(), &rows);
                const bool withCompanion = format.needsCompanion(table.columns());
                QFile main(temporary);
                QFile memo(companionTemporary);
                if (!main.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    result = failed(QStringLiteral("%1: %2").arg(temporary, main.errorString()));
                else if (withCompanion && !memo.open(QIODevice::ReadWrite | QIODevice::Truncate))
                    result = failed(QStringLiteral("%1: %2").arg(companionTemporary, memo.errorString()));
                else
                    result = ExportWriter::write(type, table, &main, withCompanion ? &memo : nullptr, progress);
                // flush reports write errors that are still sitting in the buffer.
                if (result.ok() && !main.flush())
                    result = failed(QStringLiteral("%1: %2").arg(temporary, main.errorString()));
                main.close();
                memo.close();
                // The companion is renamed before the main file, which is renamed only after the
                // connection is gone.
                if (result.ok() && withCompanion && !replaceWith(companionTemporary, companion))
                    result = failed(QStringLiteral("%1 could not be written.").arg(companion));
            }
            // Rollback ends the read transaction; nothing was written through this connection.
            db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (result.ok() && !replaceWith(temporary, target))
        result = failed(QStringLiteral("%1 could not be written.").arg(target));
    // Any failure or cancel removes both temporary files, so earlier targets stay untouched.
    if (!result.ok()) {
        QFile::remove(temporary);
        QFile::remove(companionTemporary);
    }
    return result;
}
