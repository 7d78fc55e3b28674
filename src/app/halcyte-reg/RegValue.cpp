/*
 * Converts one typed registry value between a RegistryKey, a RegistryValue, the text column of
 * query and the /d argument of add. Each conversion switches on type and fills or uses only the
 * member that type uses; the others keep their defaults.
 */
#include "RegValue.h"

#include "ToolError.h"

#include <QRegularExpression>

using namespace Registry;

RegValue RegValue::read(const RegistryKey &key, const QString &name)
{
    RegValue value;
    // The type is read first so that only the reader for that type is called.
    value.type = key.valueType(name);
    switch (value.type) {
    case ValueType::String: value.string = key.readString(name); break;
    case ValueType::DWord: value.dword = key.readDWord(name); break;
    case ValueType::MultiString: value.strings = key.readMultiString(name); break;
    case ValueType::Binary: value.binary = key.readBinary(name); break;
    }
    return value;
}

RegValue RegValue::from(const RegistryValue &value)
{
    // The braced list follows the field order of RegValue: type, string, dword, strings, binary.
    return {value.type, value.string, value.dword, value.strings, value.binary};
}

void RegValue::writeTo(RegistryKey &key, const QString &name) const
{
    switch (type) {
    case ValueType::String: key.writeString(name, string); break;
    case ValueType::DWord: key.writeDWord(name, dword); break;
    case ValueType::MultiString: key.writeMultiString(name, strings); break;
    case ValueType::Binary: key.writeBinary(name, binary); break;
    }
}

QString RegValue::displayText() const
{
    switch (type) {
    case ValueType::String: return string;
    // Hex digits are lower case with no padding, so 255 shows as "0xff".
    case ValueType::DWord: return QStringLiteral("0x") + QString::number(dword, 16);
    // The list {"a", "b"} shows as a\0b, with a literal backslash and zero between the items.
    case ValueType::MultiString: return strings.join(QStringLiteral("\\0"));
    // The bytes 0x0a 0xff show as "0AFF".
    case ValueType::Binary: return QString::fromLatin1(binary.toHex().toUpper());
    }
    // Reached only when type holds none of the four cases above.
    return {};
}

RegValue RegValue::fromArgument(ValueType type, const QString &data, const QString &separator)
{
    RegValue value;
    value.type = type;
    switch (type) {
    case ValueType::String:
        value.string = data;
        break;
    case ValueType::DWord: {
        bool ok = false;
        const QString trimmed = data.trimmed();
        // Surrounding spaces are trimmed, so "0x1F" gives 31 and " 42 " gives 42. The number is
        // parsed as 64-bit so that values past 32 bits are caught here instead of wrapping.
        const qulonglong number = trimmed.startsWith(QLatin1StringView("0x"), Qt::CaseInsensitive)
                                      ? trimmed.mid(2).toULongLong(&ok, 16)
                                      : trimmed.toULongLong(&ok, 10);
        // For example, 4294967296 is rejected here.
        if (!ok || number > 0xffffffffu)
            throw ToolError(QStringLiteral("Invalid REG_DWORD data \"%1\": give a number from 0 to 4294967295.").arg(data));
        value.dword = quint32(number);
        break;
    }
    case ValueType::MultiString:
        // Empty data gives an empty list, not a list of one empty string.
        if (!data.isEmpty()) {
            // With separator ",", "a,b," splits into "a", "b" and "".
            value.strings = data.split(separator);
            // A trailing separator ends the list, as it does for reg.exe.
            if (value.strings.size() > 1 && value.strings.last().isEmpty())
                value.strings.removeLast();
        }
        break;
    case ValueType::Binary: {
        // The empty string matches, which gives empty binary data, while "ABC" is rejected for its
        // odd digit count. The pattern is static, so it is compiled once.
        static const QRegularExpression hexDigits(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
        if (!hexDigits.match(data).hasMatch())
            throw ToolError(QStringLiteral("Invalid REG_BINARY data \"%1\": give an even number of hex digits.").arg(data));
        value.binary = QByteArray::fromHex(data.toLatin1());
        break;
    }
    }
    return value;
}
