/*
 * Logs ended calls into tblCallHist through the connection owned by TdmLxAccess and keeps a
 * TLxCallHistoryModel in step. WriteCall gathers the call's details, cuts strings to their column
 * widths and inserts them with one prepared query reused for every call. The new row's id is
 * stored under the call id, so SetAccountCode can later update that row and tell the model. Clear
 * deletes every row after confirmation and reopens the model.
 */
#include "TdmLxAccCallHist.h"

#include "ITAddress.h"
#include "ITCallInfo.h"
#include "MessagePresenter.h"
#include "TLxCallHistoryModel.h"
#include "TLxTapiCall.h"
#include "TapiReads.h"
#include "TdmLxAccess.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QVariant text(const QString &value, int width)
{
    // A null value stays null, so the column stores NULL and not an empty string.
    return value.isNull() ? QVariant() : QVariant(TdmLxAccCallHist::CutToWidth(value, width));
}

} // namespace

TdmLxAccCallHist::TdmLxAccCallHist(TdmLxAccess *access, QObject *parent)
    : QObject(parent), m_access(access), m_model(new TLxCallHistoryModel(this))
{
    m_model->Open(m_access->Database());
}

TdmLxAccCallHist::~TdmLxAccCallHist() = default;

QString TdmLxAccCallHist::DatabasePath() const
{
    return m_access->filePath();
}

void TdmLxAccCallHist::SetLogging(bool on)
{
    if (m_logging == on)
        return;
    m_logging = on;
    Q_EMIT loggingChanged(on);
}

QString TdmLxAccCallHist::CutToWidth(const QString &text, int width)
{
    if (text.size() <= width)
        return text;
    int cut = width;
    // Example: with width 16, when index 15 holds the first half of a pair, the cut falls at 15,
    // so the pair is dropped whole.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

void TdmLxAccCallHist::WriteCall(const TLxTapiCall &call)
{
    if (!m_logging)
        return;
    const std::shared_ptr<ITCallInfo> info = call.CallInfo();
    // Null when the call has no info; otherwise the read goes through TapiReads::orFallback with a
    // null string as its fallback.
    auto string = [&](CALLINFO_STRING item) -> QString {
        if (!info)
            return {};
        return TapiReads::orFallback([&] { return info->get_CallInfoString(item); }, QString());
    };

    QString appearance;
    if (info) {
        appearance = TapiReads::orFallback(
            [&] {
                const auto address = info->get_Address();
                const QString dialable = address->get_DialableAddress().trimmed();
                // The dialable address is preferred; the address name stands in when it is blank.
                return dialable.isEmpty() ? address->get_AddressName() : dialable;
            },
            QString());
    }
    QString destination;
    // The remote number is the caller's for inbound calls. For outbound calls it is the number
    // dialed, with the called id as a fallback.
    if (call.Inbound)
        destination = string(CIS_CALLERIDNUMBER).trimmed();
    else {
        destination = call.RemoteNumber().trimmed();
        if (destination.isEmpty())
            destination = string(CIS_CALLEDIDNUMBER).trimmed();
    }
    const qint32 trunk = info ? TapiReads::orFallback([&] { return info->get_CallInfoLong(CIL_TRUNK); }, qint32(0)) : 0;

    if (!m_insert) {
        // Prepared once: a call ends every few seconds for the whole run.
        m_insert = std::make_unique<QSqlQuery>(m_access->Database());
        m_insert->prepare(QStringLiteral(
            "INSERT INTO tblCallHist (EventTime, CallID, TimeRing, TimeHold, TimeCall, Appearance, DestAddress, "
            "CancelCallWaiting, ForceLocal, ForceLongDist, ForceExternal, CallerName, CallerNbr, CalledName, "
            "CalledNbr, Trunk, Connected, Inbound, Posted, Account) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"));
    }
    QSqlQuery &query = *m_insert;
    query.addBindValue(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    // Call ids are stored as eight uppercase hex digits; for example, id 255 is stored as
    // "000000FF".
    query.addBindValue(QStringLiteral("%1").arg(quint32(call.ID()), 8, 16, QLatin1Char('0')).toUpper());
    query.addBindValue(call.RingTime);
    query.addBindValue(call.HoldTime);
    query.addBindValue(call.CallTime);
    query.addBindValue(text(appearance.trimmed(), 32));
    query.addBindValue(destination.isEmpty() ? QVariant() : text(destination, 32));
    query.addBindValue(call.CancelCallWaiting);
    query.addBindValue(call.ForceLocal);
    query.addBindValue(call.ForceLongDistance);
    query.addBindValue(call.ForceOutsideLine);
    query.addBindValue(text(string(CIS_CALLERIDNAME), 16));
    query.addBindValue(text(string(CIS_CALLERIDNUMBER), 16));
    query.addBindValue(text(string(CIS_CALLEDIDNAME), 16));
    query.addBindValue(text(string(CIS_CALLEDIDNUMBER), 16));
    query.addBindValue(trunk);
    // A call counts as connected when its state before it ended was connected or on hold.
    query.addBindValue(call.PrevState == CS_CONNECTED || call.PrevState == CS_HOLD);
    query.addBindValue(call.Inbound);
    query.addBindValue(call.AccountCode.trimmed().isEmpty() ? QVariant() : text(call.AccountCode.trimmed(), 16));
    if (!query.exec()) {
        showError(query.lastError().text());
        return;
    }
    const qint64 rowId = query.lastInsertId().toLongLong();
    // finish releases the statement's result, so the reused query holds nothing between calls.
    query.finish();
    // Keyed by call id; a repeated id in the same run maps to the newest row.
    m_rowsWritten.insert(call.ID(), rowId);
    m_model->RowWritten(rowId);
}

void TdmLxAccCallHist::Clear()
{
    if (m_model->rowCount() == 0)
        return;
    if (showMessage(QStringLiteral("Clear Call History?"), QStringLiteral("Are you sure you want to clear the Call History Log?"),
                    MessagePresenter::Icon::Warning, MessagePresenter::Buttons::YesNo)
        != MessagePresenter::Answer::Yes)
        return;
    try {
        // With reraise set, ExecSQL throws on failure. The error is shown and the model is still
        // reopened, so the grid shows whatever rows remain.
        m_access->ExecSQL(QStringLiteral("DELETE FROM tblCallHist"), true);
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()));
    }
    m_rowsWritten.clear();
    m_model->Open(m_access->Database());
}

bool TdmLxAccCallHist::SetAccountCode(int callId, const QString &accountCode)
{
    if (!m_logging || !m_rowsWritten.contains(callId))
        return false;
    const qint64 rowId = m_rowsWritten.value(callId);
    QSqlQuery query(m_access->Database());
    query.prepare(QStringLiteral("UPDATE tblCallHist SET Account = ? WHERE CallHistID = ?"));
    query.addBindValue(CutToWidth(accountCode, 16));
    query.addBindValue(rowId);
    // Exactly one row must change; any other count answers false and leaves the model alone.
    if (!query.exec() || query.numRowsAffected() != 1)
        return false;
    m_model->RowChanged(rowId);
    return true;
}
