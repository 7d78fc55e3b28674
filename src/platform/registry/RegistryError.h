#pragma once

#include <QString>

#include <stdexcept>

namespace Registry {

// Every failure of the hive store: a missing key or value, a type mismatch,
// a refused write, a hive that cannot be opened or written. what() is the
// message shown to the user.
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

} // namespace Registry
