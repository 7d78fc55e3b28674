/*
 * Implements RegistryKey as a thin layer over the hive's shared HiveStore. Each key holds the
 * store, a normalised list of path names and its access, and forwards its reads and writes to the
 * store with that list. The code checks write access before any change and converts typed values
 * to and from StoredValue: UTF-8 text, a number, raw bytes, or NUL-terminated UTF-8 strings for
 * multi-strings. A missing or mistyped value becomes a RegistryError naming the key's full path,
 * and open() starts from the hive root and goes through openSubKey().
 */
#include "RegistryKey.h"

#include "HiveStore.h"

namespace Registry {

namespace {

// Drops empty elements, so "A\\B\" gives [A, B] and "" or "\" gives the empty list, which stands
// for the hive root.
QStringList splitPath(const QString &path)
{
    return path.split(u'\\', Qt::SkipEmptyParts);
}

QString valueLabel(const QString &name)
{
    // The empty name is the key's default value, shown in messages as "(Default)"; other names
    // appear as given.
    return name.isEmpty() ? QStringLiteral("(Default)") : name;
}

// Each string is written as UTF-8 followed by one NUL, so ["a", "bc"] becomes the five bytes
// a,0,b,c,0 and an empty list gives no bytes at all.
QByteArray encodeMultiString(const QStringList &strings)
{
    QByteArray bytes;
    for (const QString &string : strings) {
        // A NUL inside a string would split it in two when decoded, so it is refused before
        // anything is written.
        if (string.contains(QChar(0)))
            throw RegistryError(RegistryError::Kind::TypeMismatch,
                                QStringLiteral("A string of a REG_MULTI_SZ value cannot contain a NUL character."));
        bytes += string.toUtf8();
        bytes += '\0';
    }
    return bytes;
}

QStringList decodeMultiString(const QByteArray &bytes)
{
    QStringList strings;
    qsizetype start = 0;
    // Reads up to each NUL: a,0,b,c,0 gives "a" (start 0, end 1), then "bc" (start 2, end 4), then
    // stops when start reaches 5. A last string without its NUL is read to the end, and a lone NUL
    // gives one empty string.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        strings.append(QString::fromUtf8(bytes.mid(start, end - start)));
        start = end + 1;
    }
    return strings;
}

} // namespace

RegistryKey::RegistryKey(std::shared_ptr<HiveStore> store, QStringList path, Access access)
    : m_store(std::move(store))
    , m_path(std::move(path))
    , m_access(access)
{
}

RegistryKey RegistryKey::open(Hive hive, const QString &path, Access access, bool create)
{
    // A key with the empty path is the hive root; openSubKey() then applies the create and
    // existence rules to the whole given path.
    RegistryKey root(HiveStore::forHive(hive), {}, access);
    return root.openSubKey(path, access, create);
}

bool RegistryKey::exists(Hive hive, const QString &path)
{
    // Asks the store directly, so no key object is built and a missing key gives false instead of
    // NotFound.
    return HiveStore::forHive(hive)->keyExists(splitPath(path));
}

Hive RegistryKey::hive() const
{
    return m_store->hive();
}

QString RegistryKey::path() const
{
    return m_path.join(u'\\');
}

QString RegistryKey::fullPath() const
{
    return m_store->displayPath(m_path);
}

Access RegistryKey::access() const
{
    return m_access;
}

RegistryKey RegistryKey::openSubKey(const QString &relativePath, Access access, bool create) const
{
    // The new key carries the access passed here, not this key's own access.
    RegistryKey key(m_store, m_path + splitPath(relativePath), access);
    if (create) {
        // Checked before createKey() so a read-only request fails with AccessDenied without
        // touching the hive.
        key.requireWrite();
        m_store->createKey(key.m_path);
    } else if (!m_store->keyExists(key.m_path)) {
        throw RegistryError(RegistryError::Kind::NotFound,
                            QStringLiteral("The registry key %1 does not exist.").arg(key.fullPath()));
    }
    return key;
}

QStringList RegistryKey::subKeyNames() const
{
    return m_store->subKeyNames(m_path);
}

QStringList RegistryKey::valueNames() const
{
    return m_store->valueNames(m_path);
}

bool RegistryKey::hasValue(const QString &name) const
{
    return m_store->value(m_path, name).has_value();
}

ValueType RegistryKey::valueType(const QString &name) const
{
    const std::optional<StoredValue> value = m_store->value(m_path, name);
    if (!value) {
        throw RegistryError(RegistryError::Kind::NotFound,
                            QStringLiteral("The registry value %1 does not exist in %2.")
                                .arg(valueLabel(name), fullPath()));
    }
    return value->type;
}

namespace {

StoredValue readTyped(HiveStore &store, const QStringList &key, const QString &name, ValueType wanted)
{
    const std::optional<StoredValue> value = store.value(key, name);
    // A missing value is checked before its type, so it is always NotFound; only an existing value
    // of another type gives TypeMismatch.
    if (!value) {
        throw RegistryError(RegistryError::Kind::NotFound,
                            QStringLiteral("The registry value %1 does not exist in %2.")
                                .arg(valueLabel(name), store.displayPath(key)));
    }
    if (value->type != wanted) {
        throw RegistryError(RegistryError::Kind::TypeMismatch,
                            QStringLiteral("The registry value %1 in %2 is a %3 value, not %4.")
                                .arg(valueLabel(name), store.displayPath(key), valueTypeName(value->type),
                                     valueTypeName(wanted)));
    }
    return *value;
}

} // namespace

QString RegistryKey::readString(const QString &name) const
{
    return QString::fromUtf8(readTyped(*m_store, m_path, name, ValueType::String).bytes);
}

quint32 RegistryKey::readDWord(const QString &name) const
{
    return readTyped(*m_store, m_path, name, ValueType::DWord).number;
}

QStringList RegistryKey::readMultiString(const QString &name) const
{
    return decodeMultiString(readTyped(*m_store, m_path, name, ValueType::MultiString).bytes);
}

QByteArray RegistryKey::readBinary(const QString &name) const
{
    return readTyped(*m_store, m_path, name, ValueType::Binary).bytes;
}

void RegistryKey::writeString(const QString &name, const QString &value)
{
    requireWrite();
    // Only the StoredValue member matching the type carries data; the number is 0 for
    // byte-carrying types and the bytes are empty for DWORDs.
    m_store->setValue(m_path, name, {ValueType::String, value.toUtf8(), 0});
}

void RegistryKey::writeDWord(const QString &name, quint32 value)
{
    requireWrite();
    m_store->setValue(m_path, name, {ValueType::DWord, {}, value});
}

void RegistryKey::writeMultiString(const QString &name, const QStringList &value)
{
    requireWrite();
    m_store->setValue(m_path, name, {ValueType::MultiString, encodeMultiString(value), 0});
}

void RegistryKey::writeBinary(const QString &name, const QByteArray &value)
{
    requireWrite();
    m_store->setValue(m_path, name, {ValueType::Binary, value, 0});
}

void RegistryKey::walk(const Visitor &visit) const
{
    m_store->walk(m_path, [&visit](const QString &fullPath, const QList<HiveStore::NamedValue> &stored) {
        QList<RegistryValue> values;
        values.reserve(stored.size());
        for (const HiveStore::NamedValue &named : stored) {
            // Each stored value becomes a RegistryValue whose member for its type is filled from
            // the bytes or the number; the other members stay empty or 0.
            RegistryValue value{named.name, named.value.type, {}, 0, {}, {}};
            switch (value.type) {
            case ValueType::String: value.string = QString::fromUtf8(named.value.bytes); break;
            case ValueType::DWord: value.dword = named.value.number; break;
            case ValueType::MultiString: value.strings = decodeMultiString(named.value.bytes); break;
            case ValueType::Binary: value.binary = named.value.bytes; break;
            }
            values.append(std::move(value));
        }
        visit(fullPath, values);
    });
}

void RegistryKey::deleteValue(const QString &name)
{
    requireWrite();
    m_store->deleteValue(m_path, name);
}

void RegistryKey::deleteSubKey(const QString &relativePath)
{
    // Access is checked first, so a read-only key reports AccessDenied even when the path is
    // empty.
    requireWrite();
    const QStringList subKey = splitPath(relativePath);
    // An empty or all-separator path would otherwise name this key itself, and deleteKey() would
    // remove the whole subtree.
    if (subKey.isEmpty()) {
        throw RegistryError(RegistryError::Kind::NotFound,
                            QStringLiteral("No subkey of %1 was named to be deleted.").arg(fullPath()));
    }
    m_store->deleteKey(m_path + subKey);
}

void RegistryKey::requireWrite() const
{
    // Only FullAccess passes; each write method and openSubKey() with create call this before
    // reaching the store.
    if (m_access != Access::FullAccess) {
        throw RegistryError(RegistryError::Kind::AccessDenied,
                            QStringLiteral("The registry key %1 was opened read-only and cannot be changed.")
                                .arg(fullPath()));
    }
}

} // namespace Registry
