#pragma once

#include "Hive.h"
#include "RegistryError.h"
#include "ValueType.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Registry {

enum class Access { ReadOnly, FullAccess };

// A value as RegistryKey::walk() reads it: its stored name and its data in
// the member of its type.
struct RegistryValue
{
    QString name;
    ValueType type = ValueType::String;
    QString string;
    quint32 dword = 0;
    QStringList strings;
    QByteArray binary;
};

class HiveStore;

// An open key of one hive. Key paths are names separated by "\" and are
// compared without regard to letter case (full Unicode case folding); the
// stored spelling is the one used when the key or value was created. Empty
// path elements are ignored, so "A\\B\" is "A\B"; the empty path is the root
// of the hive. The empty value name is the key's default value.
//
// A key object only names the key: it stays valid after the key is deleted
// by someone else, and its operations then fail with NotFound. Every write is
// one durable, atomic transaction unless a RegistryTransaction of this thread
// groups it with others; several processes and threads may use a hive at
// once, and reads see the latest committed state (and this thread's own
// uncommitted writes). Every operation may also fail with Io when the hive
// file cannot be opened or written.
class RegistryKey
{
public:
    // Opens HIVE\path. With create, missing keys along the path are created,
    // which needs FullAccess (AccessDenied otherwise). Throws NotFound when
    // the key is missing and create is false.
    static RegistryKey open(Hive hive, const QString &path, Access access, bool create = false);
    // Whether HIVE\path exists; never throws NotFound.
    static bool exists(Hive hive, const QString &path);

    Hive hive() const;
    QString path() const;          // normalised: no empty elements, no leading "\"
    QString fullPath() const;      // with the hive's full name in front
    Access access() const;

    // Opens or creates a key below this one (same rules as open()).
    RegistryKey openSubKey(const QString &relativePath, Access access, bool create = false) const;

    QStringList subKeyNames() const;   // stored spelling, in order of creation
    QStringList valueNames() const;    // stored spelling, in order of creation
    bool hasValue(const QString &name) const;
    ValueType valueType(const QString &name) const;   // NotFound if missing

    // Typed reads: NotFound when the value is missing, TypeMismatch when it
    // is stored with another type.
    QString readString(const QString &name) const;
    quint32 readDWord(const QString &name) const;
    QStringList readMultiString(const QString &name) const;
    QByteArray readBinary(const QString &name) const;

    // Typed writes replace the value whatever its former type, keeping its
    // stored spelling and position. AccessDenied on a read-only key. Strings
    // of a multi-string must not contain NUL characters.
    void writeString(const QString &name, const QString &value);
    void writeDWord(const QString &name, quint32 value);
    void writeMultiString(const QString &name, const QStringList &value);
    void writeBinary(const QString &name, const QByteArray &value);

    // Visits this key and every key below it as one snapshot of the hive,
    // each key before its subkeys, siblings in order of creation: the key's
    // full path (with the hive's full name in front; this key's path as it
    // was opened, stored spelling below it) and its values in order of
    // creation. Reads each key once, so its cost grows with the number of
    // keys only, however deep the tree. NotFound if this key is missing.
    using Visitor = std::function<void(const QString &fullPath, const QList<RegistryValue> &values)>;
    void walk(const Visitor &visit) const;

    void deleteValue(const QString &name);            // NotFound if missing
    // Deletes a key below this one with all its subkeys and values, in one
    // transaction. NotFound if missing; the path must name a subkey.
    void deleteSubKey(const QString &relativePath);

private:
    RegistryKey(std::shared_ptr<HiveStore> store, QStringList path, Access access);
    void requireWrite() const;

    std::shared_ptr<HiveStore> m_store;
    QStringList m_path;
    Access m_access;
};

} // namespace Registry
