#pragma once

#include <QObject>
#include <QString>

// The base of the client settings store. It owns the storage rules of the
// per-user key HKEY_CURRENT_USER\Software\Qelmark Systems: every read goes
// to the hive and never fails (a missing or mistyped value reads as the
// default), every write creates the keys it needs and fails with a
// Registry::RegistryError the caller sees.
//
// Storage format:
//   - integers are DWORD values; text holding a whole number reads too;
//   - strings are string values;
//   - booleans are the strings "TRUE" and "FALSE"; "TRUE", "YES", "Y" and
//     "FALSE", "NO", "N" read in any letter case, and other text holding a
//     whole number reads as true unless it is 0.
//
// Paths are relative to the root key; the part before the last "\" names
// subkeys and the last part the value.
class TdmQelConfig : public QObject
{
    Q_OBJECT

public:
    explicit TdmQelConfig(QObject *parent = nullptr);

    // "Software\Qelmark Systems".
    static QString rootPath();

    qint32 ReadInteger(const QString &path, qint32 defaultValue) const;
    void WriteInteger(const QString &path, qint32 value);
    QString ReadString(const QString &path, const QString &defaultValue) const;
    void WriteString(const QString &path, const QString &value);
    bool ReadBoolean(const QString &path, bool defaultValue) const;
    void WriteBoolean(const QString &path, bool value);
    QByteArray ReadBinary(const QString &path) const;
    void WriteBinary(const QString &path, const QByteArray &value);
    // True when the key path (relative to the root) exists.
    bool KeyExists(const QString &path) const;

    // "Check TCP/IP Configuration": offer the tuning at the next start.
    bool GetCheckTcpIp() const;
    void SetCheckTcpIp(bool check);

    // Offers, once, to tune the machine's TCP/IP parameters: asks only when
    // they can be read and are not yet at their targets; a refused write
    // shows the system's message in an "Error" box.
    void OfferTcpIpTuning();

protected:
    // The path below the root that the settings of this store live under;
    // empty for the base.
    virtual QString settingsPath() const { return {}; }

private:
    QString fullPath(const QString &path) const;
};
