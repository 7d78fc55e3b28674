/*
 * Keeps a registry hive as a tree of keys and values in one SQLite file. forHive hands out one
 * shared HiveStore per hive and absolute file path. connection() lazily opens one Connection for
 * each store on each thread; the Connection caches prepared statements and counts open
 * transactions. Keys link to their parent by id from root 1 and are matched by case-folded name,
 * and values hang off key ids. Reads run in a ReadScope so they see one snapshot. Writes run in a
 * WriteScope, which starts a transaction or a savepoint inside one opened by beginTransaction and
 * rolls back unless committed. fail() turns every SQLite error into a RegistryError.
 */
#include "HiveStore.h"

#include "RegistryError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>

#include <sqlite3.h>

#include <map>
#include <unordered_map>

namespace Registry {

namespace {

// Long enough for another process's transaction to finish, short enough
// that a hive left locked by a hung process is reported instead of hanging.
constexpr int kBusyTimeoutMs = 30000;
// The row the schema inserts with a NULL parent and an empty name; every path lookup starts here,
// and an empty path means this key.
constexpr qint64 kRootKey = 1;
constexpr int kSchemaVersion = 1;

// Every statement can be run again without harm (IF NOT EXISTS, INSERT OR IGNORE), so a file set
// up only in part is completed. The unique indexes on the folded names mean two keys under one
// parent, or two values in one key, cannot differ only in case. The name column keeps the spelling
// first given.
const char *const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys (
    id INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES keys(id),
    name TEXT NOT NULL,
    name_folded TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(parent, name_folded);
CREATE TABLE IF NOT EXISTS "values" (
    key INTEGER NOT NULL REFERENCES keys(id),
    name TEXT NOT NULL,
    name_folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB,
    UNIQUE (key, name_folded)
);
INSERT OR IGNORE INTO keys(id, parent, name, name_folded) VALUES (1, NULL, '', '');
PRAGMA user_version = 1;
)sql";

// All lookups and uniqueness checks use this form, so "Location1" and "LOCATION1" address the same
// key or value.
QString fold(const QString &name)
{
    return name.toCaseFolded();
}

// The empty name is the key's default value; messages show it as "(Default)".
QString valueLabel(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("(Default)") : name;
}

} // namespace

// One thread's SQLite connection to the hive file, with its prepared
// statements and the depth of its open transactions.
class HiveStore::Connection
{
public:
    Connection(const QString &filePath, Hive hive);
    ~Connection();

    [[noreturn]] void fail(int rc) const;
    void exec(const char *sql);
    // exec() for statements SQLite does not retry while another connection
    // holds a lock: retried until the busy timeout has passed.
    void execWaiting(const char *sql);
    sqlite3_stmt *statement(const char *sql);

    // Owned by this connection and closed in its destructor, along with every cached statement.
    sqlite3 *db = nullptr;
    // 0 means no transaction is open; every scope and transaction method reads it to choose
    // between BEGIN/COMMIT and a savepoint.
    int depth = 0;   // open transactions and savepoints

private:
    void openFile();
    void refuseForeignDatabase();
    void createSchema();

    QString m_filePath;
    Hive m_hive;
    // Keyed by the SQL pointer, not the text: each Query in this file passes a string literal, so
    // the same call site finds its statement again.
    std::unordered_map<const char *, sqlite3_stmt *> m_statements;
};

namespace {

// A cached prepared statement, reset when the query ends.
class Query
{
public:
    Query(HiveStore::Connection &connection, const char *sql)
        : m_connection(connection)
        , m_statement(connection.statement(sql))
    {
    }
    // The reset makes the cached statement ready for the next Query with the same SQL, also when
    // this one ended by an exception.
    ~Query()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Query &bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since utf8 is destroyed when this call
        // returns.
        return check(sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }
    Query &bind(int index, qint64 number) { return check(sqlite3_bind_int64(m_statement, index, number)); }
    Query &bindBlob(int index, const QByteArray &bytes)
    {
        return check(sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT));
    }

    // Steps to the next row; false when there is none.
    bool next()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // fail() throws, so no value is returned on this path.
        m_connection.fail(rc);
    }
    // For statements whose rows, if any, are not needed; it throws on an error like next().
    void run()
    {
        while (next()) {
        }
    }

    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
    }
    QByteArray bytes(int column) const
    {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QByteArray(data, sqlite3_column_bytes(m_statement, column));
    }

private:
    Query &check(int rc)
    {
        if (rc != SQLITE_OK)
            m_connection.fail(rc);
        return *this;
    }

    HiveStore::Connection &m_connection;
    sqlite3_stmt *m_statement;
};

// A write: a transaction of its own, or a savepoint inside the thread's
// open transaction, so a failing write never leaves half of itself behind.
class WriteScope
{
public:
    explicit WriteScope(HiveStore::Connection &connection)
        : m_connection(connection)
    {
        // The outermost write takes the write lock at once, so a clash with another writer shows
        // here before anything has changed. A write nested in an open transaction opens a
        // savepoint named write instead.
        m_connection.exec(m_connection.depth == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT write");
        ++m_connection.depth;
    }
    // Without commit(), the write is undone: the whole transaction when it was the outermost, else
    // only back to its savepoint, which is then released so the outer transaction can go on.
    // Results are ignored, since a destructor must not throw.
    ~WriteScope()
    {
        if (m_done)
            return;
        --m_connection.depth;
        if (m_connection.depth == 0) {
            sqlite3_exec(m_connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            sqlite3_exec(m_connection.db, "ROLLBACK TO write", nullptr, nullptr, nullptr);
            sqlite3_exec(m_connection.db, "RELEASE write", nullptr, nullptr, nullptr);
        }
    }
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    void commit()
    {
        // Only the outermost commit makes the write permanent; a nested one folds it into the
        // enclosing transaction, which can still roll it back.
        m_connection.exec(m_connection.depth == 1 ? "COMMIT" : "RELEASE write");
        --m_connection.depth;
        m_done = true;
    }

private:
    HiveStore::Connection &m_connection;
    bool m_done = false;
};

// A read of several statements sees one snapshot of the hive.
class ReadScope
{
public:
    explicit ReadScope(HiveStore::Connection &connection)
        : m_connection(connection)
        , m_own(connection.depth == 0)
    {
        // Only a read with no transaction open starts its own; inside a running transaction the
        // reads already share that transaction's view.
        if (m_own)
            m_connection.exec("BEGIN");
    }
    ~ReadScope()
    {
        // Nothing was written, so COMMIT only ends the read transaction.
        if (m_own)
            sqlite3_exec(m_connection.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;

private:
    HiveStore::Connection &m_connection;
    bool m_own;
};

// Follows the path one name at a time from the root, matching folded names, and gives no id as
// soon as one part is missing. For {"SOFTWARE", "Telephony"} it finds SOFTWARE under key 1, then
// Telephony under that key's id; an empty path gives kRootKey.
std::optional<qint64> findKey(HiveStore::Connection &c, const QStringList &key)
{
    qint64 id = kRootKey;
    for (const QString &name : key) {
        Query query(c, "SELECT id FROM keys WHERE parent = ?1 AND name_folded = ?2");
        query.bind(1, id).bind(2, fold(name));
        if (!query.next())
            return std::nullopt;
        id = query.integer(0);
    }
    return id;
}

} // namespace

HiveStore::Connection::Connection(const QString &filePath, Hive hive)
    : m_filePath(filePath)
    , m_hive(hive)
{
    try {
        openFile();
        createSchema();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the statements prepared so far
        // and the handle are freed here before the error goes on.
        for (auto &[sql, statement] : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close_v2(db);
        throw;
    }
}

HiveStore::Connection::~Connection()
{
    for (auto &[sql, statement] : m_statements)
        sqlite3_finalize(statement);
    sqlite3_close_v2(db);
}

void HiveStore::Connection::openFile()
{
    const QFileInfo info(m_filePath);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        throw RegistryError(RegistryError::Kind::Io,
                            QStringLiteral("The registry hive %1 cannot be created: the folder %2 cannot be made.")
                                .arg(hiveName(m_hive), QDir::toNativeSeparators(info.absolutePath())));
    }
    // The per-user hive is the user's own: nobody else may read it. SQLite
    // gives its journal files the permissions of the hive file.
    if (m_hive == Hive::CurrentUser && !info.exists()) {
        QFile file(m_filePath);
        // NewOnly creates the file only if it is still absent, so a file that appeared meanwhile
        // is left untouched; SQLite then opens the empty file as a new database.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // Without the no-mutex flag SQLite would guard the connection itself; here each connection is
    // used by the one thread whose thread_local map holds it. READWRITE falls back to read-only
    // when the file is write-protected.
    const int rc = sqlite3_open_v2(QFile::encodeName(m_filePath).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    // Extended codes give the message its detail; fail() reduces them to the primary code.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A hive this user may only read (an office's shared machine hive) is
    // opened read-only by SQLite; its writers have set it up already, and
    // every write is refused with AccessDenied.
    refuseForeignDatabase();
    if (sqlite3_db_readonly(db, "main") == 1)
        return;
    // Switching a new file to WAL needs it to itself for a moment and does
    // not wait for the busy timeout on its own.
    execWaiting("PRAGMA journal_mode = WAL");
    // FULL makes every commit reach the disk before it is reported done.
    exec("PRAGMA synchronous = FULL");
    // The journal files stay when the last writer leaves, so users who may
    // only read the hive can still read it from a folder they cannot write.
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
}

// Another program's SQLite file where the hive should be is not taken over:
// it is refused before anything is written to it.
void HiveStore::Connection::refuseForeignDatabase()
{
    // The first count covers every schema object, and the second can reach only 2, when both hive
    // tables exist. A new empty file has no objects and passes, a set-up hive passes, and anything
    // else is refused.
    Query query(*this, R"(SELECT count(*), count(*) FILTER (WHERE type = 'table' AND name IN ('keys', 'values'))
                          FROM sqlite_master)");
    if (!query.next())
        return;
    const qint64 objects = query.integer(0);
    const qint64 hiveTables = query.integer(1);
    if (objects > 0 && hiveTables != 2) {
        throw RegistryError(RegistryError::Kind::Io,
                            QStringLiteral("The file %2 is not a registry hive (%1): it holds another program's "
                                           "database, which is left as it is.")
                                .arg(hiveName(m_hive), QDir::toNativeSeparators(m_filePath)));
    }
}

void HiveStore::Connection::createSchema()
{
    // A file never set up reads as version 0.
    const auto version = [this] {
        Query query(*this, "PRAGMA user_version");
        return query.next() ? query.integer(0) : 0;
    };
    if (version() == kSchemaVersion)
        return;
    if (sqlite3_db_readonly(db, "main") == 1 && version() == 0) {
        throw RegistryError(RegistryError::Kind::AccessDenied,
                            QStringLiteral("The registry hive %1 (%2) is empty and this user may not set it up.")
                                .arg(hiveName(m_hive), QDir::toNativeSeparators(m_filePath)));
    }
    WriteScope write(*this);
    // Read again under the write lock, because another process may have set up the file since the
    // first check; if it has, the schema is not run again.
    const qint64 found = version();
    if (found > kSchemaVersion) {
        throw RegistryError(RegistryError::Kind::Io,
                            QStringLiteral("The registry hive %1 (%2) was written by a newer version of this program.")
                                .arg(hiveName(m_hive), QDir::toNativeSeparators(m_filePath)));
    }
    if (found < kSchemaVersion)
        exec(kSchema);
    write.commit();
}

// Never returns. The connection's own message is used as detail while the handle exists, and
// SQLite's generic text for the code when it is null.
void HiveStore::Connection::fail(int rc) const
{
    const QString file = QDir::toNativeSeparators(m_filePath);
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // The mask reduces an extended code to its primary one, so SQLITE_BUSY_SNAPSHOT is handled as
    // SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw RegistryError(RegistryError::Kind::Io,
                            QStringLiteral("The registry hive %1 (%2) is locked by another program; try again later.")
                                .arg(hiveName(m_hive), file));
    case SQLITE_READONLY:
    case SQLITE_PERM:
        throw RegistryError(RegistryError::Kind::AccessDenied,
                            QStringLiteral("The registry hive %1 (%2) is read-only for this user: %3.")
                                .arg(hiveName(m_hive), file, detail));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw RegistryError(RegistryError::Kind::Io,
                            QStringLiteral("The file %2 is not a readable registry hive (%1): %3.")
                                .arg(hiveName(m_hive), file, detail));
    default:
        throw RegistryError(RegistryError::Kind::Io,
                            QStringLiteral("The registry hive %1 (%2) cannot be used: %3.")
                                .arg(hiveName(m_hive), file, detail));
    }
}

void HiveStore::Connection::exec(const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

void HiveStore::Connection::execWaiting(const char *sql)
{
    // Retries every 5 ms while the result is busy until kBusyTimeoutMs has passed since the first
    // try; any other error is thrown at once.
    QDeadlineTimer deadline(kBusyTimeoutMs);
    for (;;) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        if ((rc & 0xff) != SQLITE_BUSY || deadline.hasExpired())
            fail(rc);
        QThread::msleep(5);
    }
}

// Each SQL text is prepared once per connection and kept until the connection closes. If preparing
// fails, the error is thrown before anything is cached.
sqlite3_stmt *HiveStore::Connection::statement(const char *sql)
{
    const auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return found->second;
    sqlite3_stmt *prepared = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    m_statements.emplace(sql, prepared);
    return prepared;
}

std::shared_ptr<HiveStore> HiveStore::forHive(Hive hive)
{
    // Stores are never freed, so a thread's connection (found by the
    // store's address) never outlives its store.
    static QMutex mutex;
    static std::map<std::pair<Hive, QString>, std::shared_ptr<HiveStore>> stores;
    // The path is read from the environment on every call, so changing HALCYTE_MACHINE_HIVE or
    // XDG_CONFIG_HOME gives a separate store for the new file.
    const QString filePath = QFileInfo(hiveFilePath(hive)).absoluteFilePath();
    // The store is looked up and created under the lock, so two threads asking at once get the
    // same one.
    const QMutexLocker lock(&mutex);
    std::shared_ptr<HiveStore> &store = stores[{hive, filePath}];
    if (!store)
        store = std::make_shared<HiveStore>(hive, filePath);
    return store;
}

HiveStore::HiveStore(Hive hive, QString filePath)
    : m_hive(hive)
    , m_filePath(std::move(filePath))
{
}

HiveStore::Connection &HiveStore::connection()
{
    // Each thread has its own map of connections, one per store, opened on first use and closed
    // when the thread ends. If opening throws, the slot stays empty and the next call tries again.
    thread_local std::unordered_map<const HiveStore *, std::unique_ptr<Connection>> connections;
    std::unique_ptr<Connection> &connection = connections[this];
    if (!connection)
        connection = std::make_unique<Connection>(m_filePath, m_hive);
    return *connection;
}

QString HiveStore::displayPath(const QStringList &key) const
{
    // For CurrentUser and {"Software", "X"} this gives "HKEY_CURRENT_USER\Software\X".
    return key.isEmpty() ? hiveName(m_hive) : hiveName(m_hive) + u'\\' + key.join(u'\\');
}

// Throws NotFound with the key's full path when any part of it is missing.
qint64 HiveStore::requireKey(Connection &c, const QStringList &key)
{
    const std::optional<qint64> id = findKey(c, key);
    if (!id) {
        throw RegistryError(RegistryError::Kind::NotFound,
                            QStringLiteral("The registry key %1 does not exist.").arg(displayPath(key)));
    }
    return *id;
}

bool HiveStore::keyExists(const QStringList &key)
{
    Connection &c = connection();
    const ReadScope read(c);
    return findKey(c, key).has_value();
}

// Returns early when the whole path exists, without taking the write lock. Otherwise it creates
// each missing part below the last existing one, all in one write, so a failure leaves no partial
// chain. Parts that already exist keep their spelling; new ones take the spelling given here.
void HiveStore::createKey(const QStringList &key)
{
    Connection &c = connection();
    if (keyExists(key))
        return;
    WriteScope write(c);
    qint64 id = kRootKey;
    for (const QString &name : key) {
        Query find(c, "SELECT id FROM keys WHERE parent = ?1 AND name_folded = ?2");
        find.bind(1, id).bind(2, fold(name));
        if (find.next()) {
            id = find.integer(0);
            continue;
        }
        Query insert(c, "INSERT INTO keys(parent, name, name_folded) VALUES (?1, ?2, ?3)");
        insert.bind(1, id).bind(2, name).bind(3, fold(name)).run();
        // The new row's id becomes the parent of the next name.
        id = sqlite3_last_insert_rowid(c.db);
    }
    write.commit();
}

QStringList HiveStore::subKeyNames(const QStringList &key)
{
    Connection &c = connection();
    const ReadScope read(c);
    // Ordering by id lists subkeys in the order they were created.
    Query query(c, "SELECT name FROM keys WHERE parent = ?1 ORDER BY id");
    query.bind(1, requireKey(c, key));
    QStringList names;
    while (query.next())
        names.append(query.text(0));
    return names;
}

QStringList HiveStore::valueNames(const QStringList &key)
{
    Connection &c = connection();
    const ReadScope read(c);
    // Ordering by rowid gives creation order; setValue updates an existing row in place, so a
    // rewritten value keeps its position.
    Query query(c, R"(SELECT name FROM "values" WHERE key = ?1 ORDER BY rowid)");
    query.bind(1, requireKey(c, key));
    QStringList names;
    while (query.next())
        names.append(query.text(0));
    return names;
}

std::optional<StoredValue> HiveStore::value(const QStringList &key, const QString &name)
{
    Connection &c = connection();
    const ReadScope read(c);
    Query query(c, R"(SELECT type, data FROM "values" WHERE key = ?1 AND name_folded = ?2)");
    // The key must exist (NotFound otherwise); a missing value only gives an empty optional.
    query.bind(1, requireKey(c, key)).bind(2, fold(name));
    if (!query.next())
        return std::nullopt;
    StoredValue value;
    value.type = ValueType(query.integer(0));
    // A DWord is stored as an integer; every other type is read back as bytes, and a String stored
    // as text comes back as its UTF-8.
    if (value.type == ValueType::DWord)
        value.number = quint32(query.integer(1));
    else
        value.bytes = query.bytes(1);
    return value;
}

void HiveStore::setValue(const QStringList &key, const QString &name, const StoredValue &value)
{
    Connection &c = connection();
    WriteScope write(c);
    // An existing value keeps its row, and so its spelling and position.
    Query query(c, R"(INSERT INTO "values"(key, name, name_folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5)
                      ON CONFLICT(key, name_folded) DO UPDATE SET type = excluded.type, data = excluded.data)");
    // The key must already exist; this does not create it.
    query.bind(1, requireKey(c, key)).bind(2, name).bind(3, fold(name)).bind(4, qint64(value.type));
    switch (value.type) {
    case ValueType::DWord:
        query.bind(5, qint64(value.number));
        break;
    case ValueType::String:
        // A String is stored as text decoded from the UTF-8 bytes, and value() returns the same
        // bytes.
        query.bind(5, QString::fromUtf8(value.bytes));
        break;
    case ValueType::MultiString:
    case ValueType::Binary:
        query.bindBlob(5, value.bytes);
        break;
    }
    query.run();
    write.commit();
}

void HiveStore::deleteValue(const QStringList &key, const QString &name)
{
    Connection &c = connection();
    WriteScope write(c);
    Query query(c, R"(DELETE FROM "values" WHERE key = ?1 AND name_folded = ?2)");
    query.bind(1, requireKey(c, key)).bind(2, fold(name)).run();
    // No deleted row means the value did not exist; the throw leaves WriteScope to roll back.
    if (sqlite3_changes(c.db) == 0) {
        throw RegistryError(RegistryError::Kind::NotFound,
                            QStringLiteral("The registry value %1 does not exist in %2.")
                                .arg(valueLabel(name), displayPath(key)));
    }
    write.commit();
}

void HiveStore::deleteKey(const QStringList &key)
{
    // The root is the row every path starts from.
    if (key.isEmpty()) {
        throw RegistryError(RegistryError::Kind::AccessDenied,
                            QStringLiteral("The root of %1 cannot be deleted.").arg(hiveName(m_hive)));
    }
    Connection &c = connection();
    WriteScope write(c);
    const qint64 id = requireKey(c, key);
    // The recursive query gathers the key and every key below it. Their values are deleted first,
    // then all those keys in one statement, inside the same write.
    Query values(c, R"(WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)
                       DELETE FROM "values" WHERE key IN tree)");
    values.bind(1, id).run();
    Query keys(c, R"(WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)
                     DELETE FROM keys WHERE id IN tree)");
    keys.bind(1, id).run();
    write.commit();
}

// Visits the key and each key below it depth-first, each parent before its children and children
// in creation order. visit gets the full display path and that key's values. A stack of levels
// replaces recursion: path grows by "\name" when a child is entered and is cut back to nameStart
// when its level is done.
void HiveStore::walk(const QStringList &key, const Visitor &visit)
{
    Connection &c = connection();
    const ReadScope read(c);
    // The keys still to visit below each key of the current path, and where
    // the key's name starts in the path.
    struct Level
    {
        QList<std::pair<qint64, QString>> children;
        qsizetype next = 0;
        qsizetype nameStart = 0;
    };
    std::vector<Level> levels;
    QString path = displayPath(key);
    const auto enter = [&](qint64 id, qsizetype nameStart) {
        QList<NamedValue> values;
        {
            Query query(c, R"(SELECT name, type, data FROM "values" WHERE key = ?1 ORDER BY rowid)");
            query.bind(1, id);
            while (query.next()) {
                NamedValue named{query.text(0), {ValueType(query.integer(1)), {}, 0}};
                if (named.value.type == ValueType::DWord)
                    named.value.number = quint32(query.integer(2));
                else
                    named.value.bytes = query.bytes(2);
                values.append(std::move(named));
            }
        }
        visit(path, values);
        Level level;
        level.nameStart = nameStart;
        Query query(c, "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY id");
        query.bind(1, id);
        while (query.next())
            level.children.append({query.integer(0), query.text(1)});
        levels.push_back(std::move(level));
    };

    // The root level's nameStart is the whole starting path, so the last truncate leaves path as
    // it began.
    enter(requireKey(c, key), path.size());
    while (!levels.empty()) {
        // A reference into the vector; enter() below may push a level and move the vector, so
        // level is not used after that call.
        Level &level = levels.back();
        if (level.next == level.children.size()) {
            path.truncate(level.nameStart);
            levels.pop_back();
            continue;
        }
        // The pair is copied, so it stays valid when enter() grows the vector.
        const auto [id, name] = level.children.at(level.next++);
        const qsizetype nameStart = path.size();
        path += u'\\' + name;
        enter(id, nameStart);
    }
}

// Opens a transaction for several writes on this thread: the outermost takes the write lock, and
// nested calls open savepoints. Each call must be matched on the same thread by commitTransaction
// or rollbackTransaction, since depth is counted per connection.
void HiveStore::beginTransaction()
{
    Connection &c = connection();
    c.exec(c.depth == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT write");
    ++c.depth;
}

void HiveStore::prepareTransaction()
{
    Connection &c = connection();
    // Only the outermost transaction is flushed; a savepoint has nothing of its own to prepare.
    Q_ASSERT(c.depth == 1);
    // Writes every changed page to the write-ahead log, where the commit
    // finds it; only the commit mark is left to write.
    const int rc = sqlite3_db_cacheflush(c.db);
    if (rc != SQLITE_OK)
        c.fail(rc);
}

void HiveStore::commitTransaction()
{
    Connection &c = connection();
    Q_ASSERT(c.depth > 0);
    c.exec(c.depth == 1 ? "COMMIT" : "RELEASE write");
    --c.depth;
}

// Cannot throw, so it can run during cleanup: when no connection can be had there is nothing to
// roll back, and SQLite results are ignored. The unwinding matches that of an uncommitted
// WriteScope.
void HiveStore::rollbackTransaction() noexcept
{
    Connection *c = nullptr;
    try {
        c = &connection();
    } catch (const RegistryError &) {
        return;
    }
    Q_ASSERT(c->depth > 0);
    --c->depth;
    if (c->depth == 0) {
        sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        sqlite3_exec(c->db, "ROLLBACK TO write", nullptr, nullptr, nullptr);
        sqlite3_exec(c->db, "RELEASE write", nullptr, nullptr, nullptr);
    }
}

} // namespace Registry
