#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// One column of an exported table. Values in the rows follow the type:
// Integer: int; DateTime: QDateTime in local time (durations are date/times
// on the day 1899-12-30 holding a fraction of a day); Text: QString of at
// most `width` characters; Memo: QString of any length; Boolean: bool.
// A null QVariant is an empty cell in every type.
struct ExportColumn
{
    enum class Type { Integer, DateTime, Text, Memo, Boolean };

    QString name;
    Type type = Type::Text;
    int width = 0; // characters, for Text only
};

// Yields the rows of a table in order, one at a time, so a writer never
// needs the whole table in memory. rowCount() is asked once before the
// first row and must match the number of rows next() then gives.
class ExportRowSource
{
public:
    virtual ~ExportRowSource() = default;

    virtual qint64 rowCount() = 0;
    // Fills `row` with one value per column; false when the rows are done.
    virtual bool next(QVariantList &row) = 0;
};

// Rows held in memory.
class ExportRowList : public ExportRowSource
{
public:
    explicit ExportRowList(QList<QVariantList> rows = {}) : m_rows(std::move(rows)) {}

    qint64 rowCount() override { return m_rows.size(); }
    bool next(QVariantList &row) override;

private:
    QList<QVariantList> m_rows;
    qsizetype m_next = 0;
};

// Called after every written row with the rows written so far and the
// total; returning false cancels the export.
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;

// A named table to export: its columns and where its rows come from.
class ExportTable
{
public:
    ExportTable(QString name, QList<ExportColumn> columns, ExportRowSource *rows)
        : m_name(std::move(name)), m_columns(std::move(columns)), m_rows(rows) {}

    // The columns of the call history table, in table order.
    static QList<ExportColumn> callHistoryColumns();

    const QString &name() const { return m_name; }
    const QList<ExportColumn> &columns() const { return m_columns; }
    ExportRowSource &rows() const { return *m_rows; }

private:
    QString m_name;
    QList<ExportColumn> m_columns;
    ExportRowSource *m_rows;
};
