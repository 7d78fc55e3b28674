/*
 * Turns key names into a hive and a path and back again. parse keeps only the non-empty elements
 * between backslashes, so "HKCU\\a\\\\b\\" gets the path "a\b". parent and leafName cut that path
 * at its last backslash.
 */
#include "KeyPath.h"

std::optional<KeyPath> KeyPath::parse(const QString &text)
{
    const qsizetype separator = text.indexOf(u'\\');
    KeyPath key;
    // With no backslash the separator is -1, and left(-1) gives the whole text, so a bare "HKLM"
    // names the hive's root.
    if (!Registry::parseHiveName(text.left(separator), &key.hive))
        return std::nullopt;
    if (separator >= 0)
        key.path = text.mid(separator + 1).split(u'\\', Qt::SkipEmptyParts).join(u'\\');
    return key;
}

QString KeyPath::fullName() const
{
    const QString hive = Registry::hiveName(this->hive);
    return path.isEmpty() ? hive : hive + u'\\' + path;
}

KeyPath KeyPath::parent() const
{
    const qsizetype separator = path.lastIndexOf(u'\\');
    return {hive, separator < 0 ? QString() : path.left(separator)};
}

QString KeyPath::leafName() const
{
    return path.mid(path.lastIndexOf(u'\\') + 1);
}
