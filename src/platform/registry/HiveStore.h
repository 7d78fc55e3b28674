#pragma once

#include "Hive.h"
#include "ValueType.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Registry {

// One value as the hive file keeps it: text for strings, a number for
// DWORDs, bytes for binary values and multi-strings (UTF-8, each string
// followed by a NUL).
struct StoredValue
{
    ValueType type = ValueType::String;
    QByteArray bytes;
    quint32 number = 0;
};

// The SQLite file behind one hive. Every thread gets a connection of its own
// (opened on first use, closed when the thread ends), so the store may be
// used from any thread; SQLite's WAL journal and locks let other processes
// share the file. Each write runs in a transaction of its own, or as a
// savepoint of the thread's open transaction. Key paths are lists of
// names; every operation throws RegistryError.
class HiveStore
{
public:
    // The store of the file the hive lives in now (see hiveFilePath()); one
    // object per file for the life of the process.
    static std::shared_ptr<HiveStore> forHive(Hive hive);

    Hive hive() const { return m_hive; }
    QString filePath() const { return m_filePath; }
    QString displayPath(const QStringList &key) const;

    bool keyExists(const QStringList &key);
    void createKey(const QStringList &key);
    QStringList subKeyNames(const QStringList &key);
    QStringList valueNames(const QStringList &key);
    std::optional<StoredValue> value(const QStringList &key, const QString &name);
    void setValue(const QStringList &key, const QString &name, const StoredValue &value);
    void deleteValue(const QStringList &key, const QString &name);
    void deleteKey(const QStringList &key);

    // One value of a key, as walk() hands it over.
    struct NamedValue
    {
        QString name;
        StoredValue value;
    };
    // Visits key and every key below it in one snapshot, parents first and
    // siblings in order of creation: the display path (key as given, then
    // stored names) and the values in order of creation. A constant number
    // of statements per key, and memory for one path of keys.
    using Visitor = std::function<void(const QString &displayPath, const QList<NamedValue> &values)>;
    void walk(const QStringList &key, const Visitor &visit);

    // The thread's transaction (see RegistryTransaction).
    void beginTransaction();
    void prepareTransaction();
    void commitTransaction();
    void rollbackTransaction() noexcept;

    HiveStore(Hive hive, QString filePath);

    class Connection;   // a thread's connection; defined with the store

private:
    Connection &connection();
    qint64 requireKey(Connection &c, const QStringList &key);

    Hive m_hive;
    QString m_filePath;
};

} // namespace Registry
