#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <array>

// One call-pop macro slot, as the macro tables keep it.
struct TLxMacroSlot
{
    bool enabled = false;
    bool autoPop = false;
    QString menuCaption;   // at most 16 characters
    QString hotkey;        // at most 16 characters
    QString description;   // at most 32 characters
    QString script;
};
using TLxMacroSlots = std::array<TLxMacroSlot, 5>;

// The client's local database, "QelHC.db" in the data folder
// ($XDG_DATA_HOME/qelmark): the call history, the string translation table
// and the call-pop macro slots. It is opened once at start-up and stays
// open.
//
// The file is never created empty: when it is absent, the template (the
// schema with its disabled macro slots) is installed in its place first. A
// file that exists but cannot be opened, belongs to another program or to
// a newer client is left as it is, and the client runs without it after
// one "Error" box. Writes are durable when they return (WAL, synchronous
// FULL). Only the user may read the folder and the files.
class TdmLxAccess : public QObject
{
    Q_OBJECT

public:
    static constexpr int ApplicationId = 1212957507;
    static constexpr int SchemaVersion = 1;

    // Opens the database in folder (the data folder when empty).
    explicit TdmLxAccess(const QString &folder = {}, QObject *parent = nullptr);
    ~TdmLxAccess() override;

    static QString defaultFolder();
    QString filePath() const { return m_path; }
    bool IsOpen() const { return m_db.isOpen(); }
    // The connection, for this thread; invalid when the database is not open.
    QSqlDatabase Database() const { return m_db; }
    // Another connection to the same file for a worker thread (name must
    // be unique); the caller removes it.
    QSqlDatabase OpenWorkerConnection(const QString &name) const;

    // Checks the file, rebuilds it in place and shows the result:
    // "Congratulations" on success, "Error" with the first problem
    // otherwise. A damaged file is left byte for byte as it was.
    bool CompactAndRepair();

    // Runs one statement; on failure throws when reraise is set, otherwise
    // answers false.
    bool ExecSQL(const QString &sql, bool reraise);
    // The mapped value of text in the translation table, ignoring case;
    // with partial, a row whose lookup string begins with text also
    // matches. Empty when none does.
    QString Translate(const QString &text, bool partial) const;
    // The five macro slots of one direction; false (after an "Error" box
    // on a failure) when fewer than five rows exist, the missing slots
    // cleared.
    bool LoadMacroSlots(TLxMacroSlots &macroSlots, bool inbound);

private:
    bool Connect();
    bool InstallTemplate();
    QString CheckFile(QSqlDatabase &db) const;

    QString m_folder;
    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
};
