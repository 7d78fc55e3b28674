/*
 * Presents the call collection as a read-only table whose columns follow the Field enumeration,
 * with a label table and a table of caller-identification ids held to that enumeration by static
 * asserts. Each cell is read from the call's info object when a view asks, and service errors
 * become an empty value. The owning list calls the begin/end methods around each change so the
 * rows views see match the collection.
 */
#include "TLxCallListModel.h"

#include "CallStateText.h"
#include "ITAddress.h"
#include "ITCallInfo.h"
#include "TLxTapiCalls.h"
#include "TapiReads.h"

#include <QMetaEnum>

namespace {

// Indexed by TLxCallListModel::Field.
const char *const Labels[] = {
    "Appearance", "Remote Number", "Remote Name", "Caller ID Name", "Caller ID Number", "Called ID Name",
    "Called ID Number", "Connected ID Name", "Connected ID Number", "Redirection ID Name", "Redirection ID Number",
    "Redirecting ID Name", "Redirecting ID Number", "Called Party Friendly Name", "Comment", "Displayable Address",
    "Calling Party ID", "Origin", "Call Direction", "Trunk", "Call State", "Call State", "",
};
// Both state fields share the label "Call State", and the call id column has an empty header.
static_assert(std::size(Labels) == TLxCallListModel::FieldCount);

// The caller-identification strings, fields fldCisCallerIdName to
// fldCisCallingPartyId in record order.
const CALLINFO_STRING IdStrings[] = {
    CIS_CALLERIDNAME, CIS_CALLERIDNUMBER, CIS_CALLEDIDNAME, CIS_CALLEDIDNUMBER, CIS_CONNECTEDIDNAME,
    CIS_CONNECTEDIDNUMBER, CIS_REDIRECTIONIDNAME, CIS_REDIRECTIONIDNUMBER, CIS_REDIRECTINGIDNAME,
    CIS_REDIRECTINGIDNUMBER, CIS_CALLEDPARTYFRIENDLYNAME, CIS_COMMENT, CIS_DISPLAYABLEADDRESS, CIS_CALLINGPARTYID,
};
// Example: fldCisComment is 14 and fldCisCallerIdName is 3, so the default case of FieldValue
// reads IdStrings[11], CIS_COMMENT.
static_assert(std::size(IdStrings) == TLxCallListModel::fldCisCallingPartyId - TLxCallListModel::fldCisCallerIdName + 1);

// Any TapiError from the read becomes an invalid QVariant, which data() passes on without
// converting it to text.
template<typename Read>
QVariant readOrEmpty(Read read)
{
    try {
        return QVariant::fromValue(read());
    } catch (const TapiError &) {
        return {};
    }
}

} // namespace

TLxCallListModel::TLxCallListModel(const TLxTapiCalls *calls, QObject *parent)
    : QAbstractTableModel(parent), m_calls(calls)
{
}

QVariant TLxCallListModel::FieldValue(const TLxTapiCall &call, Field field)
{
    const std::shared_ptr<ITCallInfo> info = call.CallInfo();
    switch (field) {
    // Direction and call id come from the item itself, so they are answered even when the call has
    // no info object.
    case fldCilDirection:
        return call.Inbound ? CallStateText::inbound() : CallStateText::outbound();
    case fldCallId:
        return call.ID();
    default:
        break;
    }
    if (!info)
        return {};
    switch (field) {
    case fldAppearance:
        return readOrEmpty([&] { return info->get_Address()->get_DialableAddress(); });
    case fldRemoteNumber:
        // The remote party is the caller on an inbound call and the called party on an outbound
        // one.
        return readOrEmpty([&] { return info->get_CallInfoString(call.Inbound ? CIS_CALLERIDNUMBER : CIS_CALLEDIDNUMBER); });
    case fldRemoteName:
        return readOrEmpty([&] { return info->get_CallInfoString(call.Inbound ? CIS_CALLERIDNAME : CIS_CALLEDIDNAME); });
    case fldCilOrigin:
        // Cast to quint32 first so a value with the top bit set stays positive: a long of -1
        // becomes 4294967295.
        return readOrEmpty([&] { return qint64(quint32(info->get_CallInfoLong(CIL_ORIGIN))); });
    case fldCilTrunk:
        return readOrEmpty([&] { return int(info->get_CallInfoLong(CIL_TRUNK)); });
    case fldCallState:
        return readOrEmpty([&] { return qint64(info->get_CallState()); });
    case fldCallStateDesc:
        return readOrEmpty([&] { return CallStateText::forState(info->get_CallState()); });
    default:
        return readOrEmpty([&] { return info->get_CallInfoString(IdStrings[field - fldCisCallerIdName]); });
    }
}

QString TLxCallListModel::FieldLabel(Field field)
{
    return QString::fromLatin1(Labels[field]);
}

QString TLxCallListModel::FieldName(Field field)
{
    return QString::fromLatin1(QMetaEnum::fromType<Field>().valueToKey(field));
}

int TLxCallListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_calls->Count();
}

int TLxCallListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FieldCount;
}

QVariant TLxCallListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_calls->Count() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant value = FieldValue(*m_calls->Items(index.row()), Field(index.column()));
    // An invalid value stays invalid rather than becoming an empty string.
    if (role == Qt::DisplayRole && value.isValid())
        return value.toString();
    return value;
}

QVariant TLxCallListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= FieldCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return FieldLabel(Field(section));
}

void TLxCallListModel::beginAppend()
{
    // Rows are inserted at the current count, so this must run before the collection grows and
    // endAppend after it.
    beginInsertRows({}, m_calls->Count(), m_calls->Count());
}

void TLxCallListModel::endAppend()
{
    endInsertRows();
}

void TLxCallListModel::beginRemove(int row)
{
    beginRemoveRows({}, row, row);
}

void TLxCallListModel::endRemove()
{
    endRemoveRows();
}

void TLxCallListModel::rowChanged(int row)
{
    // Rows outside the collection are ignored; otherwise all 23 columns of the row are reported
    // changed.
    if (row >= 0 && row < m_calls->Count())
        Q_EMIT dataChanged(index(row, 0), index(row, FieldCount - 1));
}
