/*
 * A table model over tblCallHist that loads only the row ids at open, sorted newest first, and
 * reads whole rows a page at a time when a cell is asked for. Fetch pulls a page into a bounded
 * cache keyed by row id. Value maps model columns onto stored columns and computes the call type
 * and the remote side, and data formats those values for display. RowWritten and RowChanged keep
 * the ids and the cache in step with writes made elsewhere, while Open discards both and reads the
 * ids again.
 */
#include "TLxCallHistoryModel.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The table's columns, in table order.
const char *const StoredColumns[] = {
    "CallHistID", "EventTime", "CallID", "CallerName", "CallerNbr", "CalledName", "CalledNbr", "Trunk",
    "Account", "Comment", "Posted", "Connected", "Inbound", "TimeRing", "TimeHold", "TimeCall", "Extension",
    "Appearance", "CancelCallWaiting", "ForceLocal", "ForceLongDist", "ForceExternal", "DestAddress"};
constexpr int StoredCount = int(std::size(StoredColumns));

// These are indexes into a Record. Their order must match StoredColumns exactly, because Fetch
// fills a Record by the query's column position.
enum Stored { sId, sEventTime, sCallId, sCallerName, sCallerNbr, sCalledName, sCalledNbr, sTrunk, sAccount,
              sComment, sPosted, sConnected, sInbound, sTimeRing, sTimeHold, sTimeCall, sExtension, sAppearance,
              sCancelCallWaiting, sForceLocal, sForceLongDist, sForceExternal, sDestAddress };

// The stored column behind each model column; -1 for the computed ones.
constexpr int StoredOf[] = {sEventTime, -1, -1, -1, sCallerName, sCallerNbr, sCalledName, sCalledNbr, sTrunk,
                            sAccount, sComment, sId, sCallId, sPosted, sConnected, sInbound, sTimeRing, sTimeHold,
                            sTimeCall, sExtension, sAppearance, sCancelCallWaiting, sForceLocal, sForceLongDist,
                            sForceExternal, sDestAddress};
// Model column CallerName (4) reads sCallerName and CallHistID (11) reads sId (0). The three -1
// entries are never read, because Value handles those columns itself.
static_assert(std::size(StoredOf) == TLxCallHistoryModel::ColumnCount);

const char *const Labels[] = {"Call Ended", "Call Type", "Remote Number", "Remote Name", "Caller Name",
                              "Caller Number", "Called Name", "Called Number", "Trunk", "Account", "Comment",
                              "CallHistID", "CallID", "Posted", "Connected", "Inbound", "TimeRing", "TimeHold",
                              "Duration", "Extension", "Appearance", "CancelCallWaiting", "ForceLocal",
                              "ForceLongDist", "ForceExternal", "DestAddress"};
static_assert(std::size(Labels) == TLxCallHistoryModel::ColumnCount);

// Rows per database read; page boundaries fall at multiples of this number.
constexpr int PageSize = 64;

} // namespace

TLxCallHistoryModel::TLxCallHistoryModel(QObject *parent) : QAbstractTableModel(parent)
{
}

QString TLxCallHistoryModel::DurationText(double days)
{
    // Days become whole seconds, then hours:minutes:seconds with no wrapping of hours. For
    // example, 0.5 gives 43200 s and "12:00:00", and 1.5 gives "36:00:00".
    const qint64 seconds = qRound64(days * 86400.0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString TLxCallHistoryModel::CallTypeText(bool inbound, bool connected)
{
    if (inbound)
        return connected ? QStringLiteral("Inbound") : QStringLiteral("Missed");
    return connected ? QStringLiteral("Outbound") : QStringLiteral("Unanswered");
}

void TLxCallHistoryModel::Open(const QSqlDatabase &db)
{
    beginResetModel();
    m_db = db;
    m_ids.clear();
    m_cache.clear();
    if (m_db.isOpen()) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        // CallHistID breaks ties between calls with the same EventTime, so the order stays the
        // same across reopens. A failed query leaves the model empty.
        if (query.exec(QStringLiteral("SELECT CallHistID FROM tblCallHist ORDER BY EventTime DESC, CallHistID DESC")))
            while (query.next())
                m_ids.append(query.value(0).toLongLong());
    }
    endResetModel();
}

void TLxCallHistoryModel::RowWritten(qint64 rowId)
{
    // New rows go to row 0 without re-sorting, on the basis that a call just written is the
    // newest.
    beginInsertRows({}, 0, 0);
    m_ids.prepend(rowId);
    endInsertRows();
}

void TLxCallHistoryModel::RowChanged(qint64 rowId)
{
    // Dropping the cached record makes the next Fetch read the row again. If the id is not shown,
    // only the cache entry goes.
    m_cache.remove(rowId);
    const int row = RowOf(rowId);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

const TLxCallHistoryModel::Record *TLxCallHistoryModel::Fetch(int row) const
{
    const qint64 id = RowId(row);
    if (id < 0)
        return nullptr;
    if (const Record *record = m_cache.object(id))
        return record;
    // The page around the row, in one query.
    const int first = row - row % PageSize;
    const int last = std::min<int>(first + PageSize, m_ids.size());
    QStringList marks;
    for (int i = first; i < last; ++i)
        marks.append(QStringLiteral("?"));
    QStringList columns;
    for (const char *column : StoredColumns)
        columns.append(QString::fromLatin1(column));
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM tblCallHist WHERE CallHistID IN (%2)")
                      .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (int i = first; i < last; ++i)
        query.addBindValue(m_ids.at(i));
    if (!query.exec())
        return nullptr;
    // Records are keyed by their own CallHistID, so the rows may come back in any order. An id
    // whose row no longer exists is simply absent, and Fetch then returns null.
    while (query.next()) {
        auto *record = new Record(StoredCount);
        for (int column = 0; column < StoredCount; ++column)
            (*record)[column] = query.value(column);
        m_cache.insert(record->at(sId).toLongLong(), record);
    }
    // The pointer belongs to the cache and may be evicted by a later insert, so callers must use
    // it at once.
    return m_cache.object(id);
}

QVariant TLxCallHistoryModel::Value(int row, Column column) const
{
    const Record *record = Fetch(row);
    if (!record)
        return {};
    // Inbound decides which side is remote: the caller for inbound calls, the called party
    // otherwise.
    const bool inbound = record->at(sInbound).toBool();
    switch (column) {
    case CallType:
        return CallTypeText(inbound, record->at(sConnected).toBool());
    case RemoteNumber:
        return record->at(inbound ? sCallerNbr : sCalledNbr);
    case RemoteName:
        return record->at(inbound ? sCallerName : sCalledName);
    default:
        return record->at(StoredOf[column]);
    }
}

int TLxCallHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

int TLxCallHistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TLxCallHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant value = Value(index.row(), Column(index.column()));
    // EditRole values and nulls pass through unformatted, so editors see stored values and empty
    // cells stay empty.
    if (role == Qt::EditRole || value.isNull())
        return value;
    switch (index.column()) {
    case EventTime:
        // EventTime is parsed as ISO text with milliseconds; the display drops the milliseconds
        // and the 'T'.
        return QDateTime::fromString(value.toString(), Qt::ISODateWithMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case TimeRing:
    case TimeHold:
    case TimeCall:
        // These columns hold durations as fractions of a day, shown as hh:mm:ss.
        return DurationText(value.toDouble());
    case Posted:
    case Connected:
    case Inbound:
    case CancelCallWaiting:
    case ForceLocal:
    case ForceLongDist:
    case ForceExternal:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    default:
        return value;
    }
}

QVariant TLxCallHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(Labels[section]);
}
