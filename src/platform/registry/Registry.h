#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace Registry {

// The two hives. CurrentUser is private to the user; LocalMachine holds what
// the telephony service owns (dialing locations, country list) and may be a
// file shared by an office (HALCYTE_MACHINE_HIVE).
enum class Hive { CurrentUser, LocalMachine };

enum class ValueType { String, DWord, MultiString, Binary };

enum class Access { ReadOnly, FullAccess };

// Every failure of the store: a missing key or value, a type mismatch, a
// refused write, a hive that cannot be opened. what() is the message shown
// to the user.
class RegistryError : public std::runtime_error
{
public:
    enum class Kind { NotFound, TypeMismatch, AccessDenied, Io };
    RegistryError(Kind kind, const QString &message);
    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind m_kind;
};

class HiveStore;

// An open key of one hive. Key paths are names separated by "\" and are
// compared without regard to letter case; the stored spelling is the one
// used when the key was created. A key object stays valid after the key is
// deleted by someone else: its reads then fail with NotFound.
//
// Every write is one durable, atomic transaction; several processes may use
// the same hive at once. Reads always see the latest committed state.
class RegistryKey
{
public:
    // Opens HIVE\path. With create, missing keys along the path are created
    // (which needs FullAccess). Throws RegistryError(NotFound) when the key is
    // missing and create is false.
    static RegistryKey open(Hive hive, const QString &path, Access access, bool create = false);
    // As open(), but answers false instead of throwing when the key is missing.
    static bool exists(Hive hive, const QString &path);

    Hive hive() const;
    QString path() const;          // as given to open(), normalised separators
    Access access() const;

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

    // Typed writes replace the value whatever its former type. AccessDenied
    // on a read-only key.
    void writeString(const QString &name, const QString &value);
    void writeDWord(const QString &name, quint32 value);
    void writeMultiString(const QString &name, const QStringList &value);
    void writeBinary(const QString &name, const QByteArray &value);

    void deleteValue(const QString &name);            // NotFound if missing
    void deleteSubKey(const QString &relativePath);   // with all its subkeys and values

private:
    RegistryKey(std::shared_ptr<HiveStore> store, QString path, Access access);
    std::shared_ptr<HiveStore> m_store;
    QString m_path;
    Access m_access;
};

// Groups several writes to one hive into one atomic transaction: either all
// of them are committed or none. Writes through any RegistryKey of that hive
// made on this thread while the transaction lives belong to it. Destroying
// an uncommitted transaction rolls it back.
class RegistryTransaction
{
public:
    explicit RegistryTransaction(Hive hive);
    ~RegistryTransaction();
    void commit();

    RegistryTransaction(const RegistryTransaction &) = delete;
    RegistryTransaction &operator=(const RegistryTransaction &) = delete;

private:
    std::shared_ptr<HiveStore> m_store;
    bool m_done = false;
};

// Where each hive lives: $XDG_CONFIG_HOME/qelmark/user.hive and
// $XDG_CONFIG_HOME/qelmark/machine.hive, or the file named by
// HALCYTE_MACHINE_HIVE for the machine hive.
QString hiveFilePath(Hive hive);

// "HKEY_CURRENT_USER", "HKCU", "HKEY_LOCAL_MACHINE", "HKLM" (any case) to a
// hive; answers false for anything else.
bool parseHiveName(const QString &name, Hive *hive);
QString hiveName(Hive hive);   // the full name

} // namespace Registry
