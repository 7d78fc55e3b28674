#pragma once

#include "Hive.h"

#include <memory>

namespace Registry {

class HiveStore;

// Groups several writes to one hive into one atomic transaction: either all
// of them are committed or none. It takes the hive's write lock at once, so
// other writers (threads or processes) wait until it ends: keep it short, and
// never wait for another thread that may write to the hive while holding it.
// Writes through any RegistryKey of that hive made on this thread while the
// transaction lives belong to it, and reads on this thread see them.
// Transactions nest: an inner one commits into the outer one, and rolling it
// back undoes only its own writes. Destroying an uncommitted transaction
// rolls it back. A transaction belongs to the thread that created it and
// must end there, innermost first.
class RegistryTransaction
{
public:
    explicit RegistryTransaction(Hive hive);
    ~RegistryTransaction();

    // Writes the changes into the hive's journal without committing them, so
    // that a full disk or a file-size limit shows here rather than in
    // commit(). A transaction spanning two hives prepares both before it
    // commits either; after that a commit writes only its commit mark.
    // Throws RegistryError(Io) when the hive refuses the changes; they are
    // then lost. Outermost transactions only.
    void prepare();
    // Throws RegistryError(Io) when the hive refuses the commit; the writes
    // are then lost.
    void commit();

    RegistryTransaction(const RegistryTransaction &) = delete;
    RegistryTransaction &operator=(const RegistryTransaction &) = delete;

private:
    std::shared_ptr<HiveStore> m_store;
    bool m_done = false;
};

} // namespace Registry
