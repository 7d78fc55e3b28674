/*
 * Drives one export's row loop: it hands rows to a writer, checks each row's width, reports
 * progress with cancel, and keeps the first error. A writer calls next() until it returns false
 * and then finish(); put() and fail() record failures in the same error slot that next() checks.
 */
#include "ExportRun.h"

#include <QIODevice>

ExportRun::ExportRun(const ExportTable &table, const ExportProgress &progress)
    : m_table(table), m_progress(progress), m_total(table.rows().rowCount())
{
}

bool ExportRun::next(QVariantList &row)
{
    // Once the rows have ended or an error is noted, next() keeps returning false without touching
    // the source again.
    if (m_ended || !m_error.isEmpty())
        return false;
    // Progress is asked before each row, so the first call reports 0 of the total. A false answer
    // stops the run as a cancel, not as an error.
    if (m_progress && !m_progress(m_done, m_total)) {
        m_canceled = true;
        return false;
    }
    if (!m_table.rows().next(row)) {
        m_ended = true;
        return false;
    }
    // A row of the wrong width stops the run before a writer can index past its values.
    if (row.size() != columns().size())
        return fail(QStringLiteral("Row %1 has %2 values for %3 columns.")
                        .arg(m_done + 1).arg(row.size()).arg(columns().size()));
    ++m_done;
    return true;
}

bool ExportRun::finish()
{
    if (m_canceled || !m_error.isEmpty())
        return false;
    // The source promised m_total rows when the run was built; with 10 announced and 9 given, this
    // fails with "9 rows instead of 10".
    if (m_done != m_total)
        return fail(QStringLiteral("The table changed while it was exported (%1 rows instead of %2).")
                        .arg(m_done).arg(m_total));
    // Final report with done equal to total; its answer is ignored because nothing remains to
    // cancel.
    if (m_progress)
        m_progress(m_done, m_total);
    return true;
}

bool ExportRun::put(QIODevice &device, const QByteArray &bytes)
{
    if (!m_error.isEmpty())
        return false;
    if (device.write(bytes) != bytes.size())
        return fail(QStringLiteral("Cannot write the file: %1").arg(device.errorString()));
    return true;
}

bool ExportRun::fail(const QString &message)
{
    // Later failures never overwrite the first message, which is what the user sees.
    if (m_error.isEmpty())
        m_error = message;
    return false;
}
