/*
 * Stores the error's kind and hands the message to std::runtime_error as UTF-8 text for what().
 */
#include "RegistryError.h"

namespace Registry {

RegistryError::RegistryError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
{
}

} // namespace Registry
