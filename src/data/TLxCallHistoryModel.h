#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QSqlDatabase>
#include <QVector>

// The call history as the history grid shows it: the rows of tblCallHist,
// newest first, with the three computed columns (call type, remote number,
// remote name) after the end time. The model holds only the row ids and
// reads rows in small pages as the view asks for them, so a history of a
// million calls opens as fast as one of a thousand. A call written while
// the history is shown is inserted at the top; nothing else moves.
class TLxCallHistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        EventTime, CallType, RemoteNumber, RemoteName, CallerName, CallerNbr, CalledName, CalledNbr, Trunk,
        Account, Comment, CallHistID, CallID, Posted, Connected, Inbound, TimeRing, TimeHold, TimeCall,
        Extension, Appearance, CancelCallWaiting, ForceLocal, ForceLongDist, ForceExternal, DestAddress,
        ColumnCount
    };

    explicit TLxCallHistoryModel(QObject *parent = nullptr);

    // Reads the row ids anew (an empty model without a database).
    void Open(const QSqlDatabase &db);
    // A row just written: shown at the top.
    void RowWritten(qint64 rowId);
    // A row changed in place (its account code).
    void RowChanged(qint64 rowId);
    qint64 RowId(int row) const { return row >= 0 && row < m_ids.size() ? m_ids.at(row) : -1; }
    int RowOf(qint64 rowId) const { return int(m_ids.indexOf(rowId)); }
    // The stored value of a column of a row ("DestAddress"), for callers
    // that act on a row.
    QVariant Value(int row, Column column) const;

    // "Inbound"/"Missed" or "Outbound"/"Unanswered".
    static QString CallTypeText(bool inbound, bool connected);
    // A duration in days as "hh:mm:ss".
    static QString DurationText(double days);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    using Record = QVector<QVariant>;   // the stored columns, in table order
    const Record *Fetch(int row) const;

    QSqlDatabase m_db;
    QVector<qint64> m_ids;
    mutable QCache<qint64, Record> m_cache{512};
};
