#pragma once

#include "ILxCallLog.h"

#include <QHash>
#include <QObject>

#include <memory>

class QSqlQuery;

class TdmLxAccess;
class TLxCallHistoryModel;

// The call history: writes every call that ends into tblCallHist while
// logging is on, shows the history through its model, clears it, and
// attaches account codes to the rows it wrote.
//
// A call's row is committed before WriteCall returns, so nothing is lost
// when the client is killed right after a call ends. Failures are shown in
// an "Error" box; the history stays as it was.
class TdmLxAccCallHist : public QObject, public ILxCallLog
{
    Q_OBJECT

public:
    TdmLxAccCallHist(TdmLxAccess *access, QObject *parent = nullptr);
    ~TdmLxAccCallHist() override;

    TLxCallHistoryModel *Model() const { return m_model; }
    // The database file, for exports that read it on a thread of their own.
    QString DatabasePath() const;

    bool Logging() const { return m_logging; }
    void SetLogging(bool on);

    // ILxCallLog: one row for the ended call (nothing while logging is off).
    void WriteCall(const TLxTapiCall &call) override;

    // Asks "Are you sure you want to clear the Call History Log?" when
    // there is history, and empties it on "Yes".
    void Clear();

    // Stores the code on the row this run wrote for the call; false when
    // logging is off or no such row exists. Never throws.
    bool SetAccountCode(int callId, const QString &accountCode);

    // The text cut to width characters, never between the halves of a
    // surrogate pair.
    static QString CutToWidth(const QString &text, int width);

Q_SIGNALS:
    void loggingChanged(bool on);

private:
    TdmLxAccess *m_access;
    TLxCallHistoryModel *m_model;
    bool m_logging = true;
    // The rows this run wrote, by call id: call ids start again every run.
    QHash<int, qint64> m_rowsWritten;
    std::unique_ptr<QSqlQuery> m_insert;
};
