#pragma once

#include "ExportTable.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// The state one writer shares with ExportWriter while it writes a table:
// the rows in order, progress and cancel, and the first error.
class ExportRun
{
public:
    ExportRun(const ExportTable &table, const ExportProgress &progress);

    const QString &tableName() const { return m_table.name(); }
    const QList<ExportColumn> &columns() const { return m_table.columns(); }
    qint64 total() const { return m_total; }

    // The next row, after reporting the rows done so far; false at the end
    // of the rows, on a cancel and on a row of the wrong size.
    bool next(QVariantList &row);
    // After the last row: whether the source gave the rows it announced.
    bool finish();

    // Writes all of `bytes`, or notes the device's error.
    bool put(QIODevice &device, const QByteArray &bytes);
    bool fail(const QString &message);

    bool canceled() const { return m_canceled; }
    const QString &error() const { return m_error; }

private:
    const ExportTable &m_table;
    const ExportProgress &m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    bool m_canceled = false;
    bool m_ended = false;
    QString m_error;
};
