#pragma once

#include "Registry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// One typed value as the tool moves it between the hives, the command line
// and .reg files.
struct RegValue
{
    Registry::ValueType type = Registry::ValueType::String;
    QString string;
    quint32 dword = 0;
    QStringList strings;
    QByteArray binary;

    static RegValue read(const Registry::RegistryKey &key, const QString &name);
    static RegValue from(const Registry::RegistryValue &value);
    void writeTo(Registry::RegistryKey &key, const QString &name) const;

    // The data column of "query": text as is, DWORDs as 0x…, multi-strings
    // joined by "\0", binary as hex digits.
    QString displayText() const;

    // From the /d argument of "add": DWORDs in decimal or 0x hex, binary as
    // hex digits, multi-strings split at the separator. Throws ToolError.
    static RegValue fromArgument(Registry::ValueType type, const QString &data, const QString &separator);
};
