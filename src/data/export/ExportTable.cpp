/*
 * Holds the in-memory row source and the column list of the call history table. ExportRowList
 * hands out its stored rows once, in order. callHistoryColumns() fixes each column's name, type
 * and text width for the exporters.
 */
#include "ExportTable.h"

bool ExportRowList::next(QVariantList &row)
{
    // No rewind: after the last row every later call returns false.
    if (m_next >= m_rows.size())
        return false;
    // Post-increment hands out the current row and moves on, so each stored row is given exactly
    // once.
    row = m_rows.at(m_next++);
    return true;
}

QList<ExportColumn> ExportTable::callHistoryColumns()
{
    using T = ExportColumn::Type;
    // Widths count only for Text columns, where values hold at most that many characters. The
    // Comment column is a Memo, so formats with a memo file need one for this table.
    return {
        {QStringLiteral("CallHistID"), T::Integer, 0},
        {QStringLiteral("EventTime"), T::DateTime, 0},
        {QStringLiteral("CallID"), T::Text, 16},
        {QStringLiteral("CallerName"), T::Text, 16},
        {QStringLiteral("CallerNbr"), T::Text, 16},
        {QStringLiteral("CalledName"), T::Text, 16},
        {QStringLiteral("CalledNbr"), T::Text, 16},
        {QStringLiteral("Trunk"), T::Integer, 0},
        {QStringLiteral("Account"), T::Text, 16},
        {QStringLiteral("Comment"), T::Memo, 0},
        {QStringLiteral("Posted"), T::Boolean, 0},
        {QStringLiteral("Connected"), T::Boolean, 0},
        {QStringLiteral("Inbound"), T::Boolean, 0},
        {QStringLiteral("TimeRing"), T::DateTime, 0},
        {QStringLiteral("TimeHold"), T::DateTime, 0},
        {QStringLiteral("TimeCall"), T::DateTime, 0},
        {QStringLiteral("Extension"), T::Text, 8},
        {QStringLiteral("Appearance"), T::Text, 32},
        {QStringLiteral("CancelCallWaiting"), T::Boolean, 0},
        {QStringLiteral("ForceLocal"), T::Boolean, 0},
        {QStringLiteral("ForceLongDist"), T::Boolean, 0},
        {QStringLiteral("ForceExternal"), T::Boolean, 0},
        {QStringLiteral("DestAddress"), T::Text, 32},
    };
}
