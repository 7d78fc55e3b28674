/*
 * Ties the thread's store transaction to this object's lifetime; begun here, ended by commit() or
 * rolled back on destruction.
 */
#include "RegistryTransaction.h"

#include "HiveStore.h"

namespace Registry {

RegistryTransaction::RegistryTransaction(Hive hive)
    : m_store(HiveStore::forHive(hive))
{
    m_store->beginTransaction();
}

RegistryTransaction::~RegistryTransaction()
{
    if (!m_done)
        m_store->rollbackTransaction();
}

void RegistryTransaction::prepare()
{
    Q_ASSERT(!m_done);
    m_store->prepareTransaction();
}

void RegistryTransaction::commit()
{
    Q_ASSERT(!m_done);
    // m_done is set only after commitTransaction() returns, so a failed commit is still rolled
    // back by the destructor.
    m_store->commitTransaction();
    m_done = true;
}

} // namespace Registry
