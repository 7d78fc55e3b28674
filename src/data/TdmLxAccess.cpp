/*
 * Owns the client's SQLite file, QelHC.db, in a per-user folder. The constructor creates the
 * folder, installs the file from a bundled SQL script when it is missing, then opens it read-write
 * and checks its application id and schema version. Other parts use this one named connection for
 * history, translations and macro slots, while OpenWorkerConnection gives threads read-only
 * connections of their own. CompactAndRepair checks integrity before vacuuming. Errors are
 * reported through showError.
 */
#include "TdmLxAccess.h"

#include "MessagePresenter.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <stdexcept>

namespace {

const QString DatabaseName = QStringLiteral("QelHC.db");

QString lastError(const QSqlQuery &query)
{
    return query.lastError().text();
}

// Runs statements of one script in order; the first failure's text, or empty.
QString runScript(QSqlDatabase &db, const QString &script)
{
    // Statements are split at semicolons, and lines starting with "--" are dropped, so "--
    // note\nCREATE TABLE t(a);" runs "CREATE TABLE t(a)\n". Empty pieces are skipped, and the
    // first failing statement stops the script.
    for (const QString &statement : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString text;
        for (const QString &line : statement.split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                text += line + QLatin1Char('\n');
        if (text.trimmed().isEmpty())
            continue;
        QSqlQuery query(db);
        if (!query.exec(text))
            return lastError(query);
    }
    return {};
}

} // namespace

// The database template lives in the library's resources.
static void initDataResources()
{
    // Q_INIT_RESOURCE must run before the template resource is opened, so the constructor calls it
    // before Connect.
    Q_INIT_RESOURCE(data);
}

TdmLxAccess::TdmLxAccess(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? defaultFolder() : folder)
    , m_path(QDir(m_folder).filePath(DatabaseName))
    , m_connectionName(QStringLiteral("access-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    initDataResources();
    Connect();
}

TdmLxAccess::~TdmLxAccess()
{
    // The handle is closed and emptied before removeDatabase, because Qt warns about a connection
    // that still has a live copy.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString TdmLxAccess::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/qelmark");
}

bool TdmLxAccess::InstallTemplate()
{
    // Built beside the target and renamed into place: a half-made file is
    // never taken for the database.
    QFile script(QStringLiteral(":/halcyte/data/QelHC.sql"));
    if (!script.open(QIODevice::ReadOnly))
        return false;
    const QString temporary = m_path + QStringLiteral(".new");
    // A leftover .new file from an interrupted install would otherwise receive the script on top
    // of its old tables.
    QFile::remove(temporary);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName + QStringLiteral("-template"));
        db.setDatabaseName(temporary);
        if (!db.open())
            failure = db.lastError().text();
        else
            failure = runScript(db, QString::fromUtf8(script.readAll()));
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName + QStringLiteral("-template"));
    if (failure.isEmpty()) {
        // Owner-only permissions are set before the rename, so the file never appears at m_path
        // with wider access.
        QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (QFile::rename(temporary, m_path))
            return true;
        failure = QStringLiteral("%1 could not be installed.").arg(m_path);
    }
    QFile::remove(temporary);
    showError(failure);
    return false;
}

QString TdmLxAccess::CheckFile(QSqlDatabase &db) const
{
    QSqlQuery query(db);
    // A file with a different application id is left alone. A user_version above SchemaVersion
    // marks a newer schema, and that file is refused.
    if (!query.exec(QStringLiteral("PRAGMA application_id")) || !query.next())
        return QStringLiteral("%1 is not a database of this client.").arg(m_path);
    if (query.value(0).toInt() != ApplicationId)
        return QStringLiteral("%1 belongs to another program and is left as it is.").arg(m_path);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return QStringLiteral("%1 is not a database of this client.").arg(m_path);
    if (query.value(0).toInt() > SchemaVersion)
        return QStringLiteral("%1 was written by a newer version of the client and is left as it is.").arg(m_path);
    return {};
}

bool TdmLxAccess::Connect()
{
    // The folder is made owner-only before any file is created in it.
    QDir().mkpath(m_folder);
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Only a missing file brings in the template; an existing file is never overwritten.
    if (!QFile::exists(m_path) && !InstallTemplate())
        return false;

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    // Read-write, never create: a file that vanished is not replaced by an
    // empty one.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
    QUrl url = QUrl::fromLocalFile(m_path);
    url.setScheme(QStringLiteral("file"));
    m_db.setDatabaseName(url.toString() + QStringLiteral("?mode=rw"));
    QString failure;
    if (!m_db.open())
        failure = m_db.lastError().text();
    else
        failure = CheckFile(m_db);
    if (failure.isEmpty()) {
        QSqlQuery pragmas(m_db);
        // WAL lets readers such as exports run while writes happen, and synchronous FULL makes
        // each commit durable when it returns.
        if (!pragmas.exec(QStringLiteral("PRAGMA journal_mode = WAL"))
            || !pragmas.exec(QStringLiteral("PRAGMA synchronous = FULL")))
            failure = lastError(pragmas);
    }
    if (!failure.isEmpty()) {
        m_db.close();
        showError(failure);
        return false;
    }
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QSqlDatabase TdmLxAccess::OpenWorkerConnection(const QString &name) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
    QUrl url = QUrl::fromLocalFile(m_path);
    db.setDatabaseName(url.toString() + QStringLiteral("?mode=ro"));
    // open's result is not checked here; the returned handle is open only if opening succeeded.
    db.open();
    return db;
}

bool TdmLxAccess::CompactAndRepair()
{
    if (!m_db.isOpen()) {
        showError(QStringLiteral("%1 is not open and cannot be compacted.").arg(m_path));
        return false;
    }
    QSqlQuery query(m_db);
    // integrity_check's first row reads "ok" for a sound file; anything else is the first problem
    // found.
    if (!query.exec(QStringLiteral("PRAGMA integrity_check")) || !query.next()) {
        showError(lastError(query));
        return false;
    }
    const QString verdict = query.value(0).toString();
    if (verdict != QLatin1String("ok")) {
        // Rebuilding a damaged file could lose what is left of it.
        showError(QStringLiteral("%1 is damaged and was left as it is: %2").arg(m_path, verdict));
        return false;
    }
    // VACUUM fails while another statement on the connection is still active, so the check's
    // result is released first.
    query.finish();
    // The TRUNCATE checkpoint folds the WAL into the main file and empties the WAL.
    if (!query.exec(QStringLiteral("VACUUM")) || !query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))) {
        showError(lastError(query));
        return false;
    }
    showMessage(QStringLiteral("Congratulations"), QStringLiteral("Your database has been successfully compacted and repaired."),
                MessagePresenter::Icon::Information);
    return true;
}

bool TdmLxAccess::ExecSQL(const QString &sql, bool reraise)
{
    QSqlQuery query(m_db);
    if (query.exec(sql))
        return true;
    // With reraise set, the error text travels as a std::runtime_error; otherwise the caller sees
    // only false.
    if (reraise)
        throw std::runtime_error(lastError(query).toStdString());
    return false;
}

QString TdmLxAccess::Translate(const QString &text, bool partial) const
{
    if (!m_db.isOpen())
        return {};
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT TextOriginal, TextMapped FROM tblTranslate ORDER BY TextOriginal")))
        return {};
    // Case is compared here, not by SQLite, whose NOCASE knows only ASCII.
    QString prefixMatch;
    bool havePrefix = false;
    while (query.next()) {
        const QString original = query.value(0).toString();
        if (original.compare(text, Qt::CaseInsensitive) == 0)
            return query.value(1).toString();
        // The first prefix match in TextOriginal order is kept, but the scan goes on, because a
        // later exact match wins. For example, with text "call" and rows "CALLER" and "call",
        // CALLER sorts first and is kept, then "call" matches exactly and its mapping is returned.
        if (partial && !havePrefix && original.startsWith(text, Qt::CaseInsensitive)) {
            prefixMatch = query.value(1).toString();
            havePrefix = true;
        }
    }
    return prefixMatch;
}

bool TdmLxAccess::LoadMacroSlots(TLxMacroSlots &macroSlots, bool inbound)
{
    // Every slot is reset first, so slots beyond the rows read keep their default values.
    for (TLxMacroSlot &slot : macroSlots)
        slot = TLxMacroSlot();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    const QString table = inbound ? QStringLiteral("tblDestIn") : QStringLiteral("tblDestOut");
    if (!query.exec(QStringLiteral("SELECT fldEnabled, fldAutoPop, fldMenuCaption, fldHotkey, fldDesc, fldMacro FROM %1 "
                                   "ORDER BY fldID").arg(table))) {
        showError(lastError(query));
        return false;
    }
    for (TLxMacroSlot &slot : macroSlots) {
        // Fewer rows than slots answers false, with the earlier slots already filled and no error
        // shown.
        if (!query.next())
            return false;
        slot.enabled = query.value(0).toBool();
        slot.autoPop = query.value(1).toBool();
        // Captions and hotkeys are cut to 16 characters and descriptions to 32; the macro text is
        // kept whole.
        slot.menuCaption = query.value(2).toString().left(16);
        slot.hotkey = query.value(3).toString().left(16);
        slot.description = query.value(4).toString().left(32);
        slot.script = query.value(5).toString();
    }
    return true;
}
