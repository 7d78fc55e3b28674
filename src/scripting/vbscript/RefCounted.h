#pragma once

#include <utility>

namespace VBScript {

// Intrusive reference count shared by every object a script can hold.
// Script objects must die deterministically (a class's Class_Terminate runs
// the moment its last reference goes), so ownership is counted here rather
// than left to a garbage collector. Engines are single-threaded: the count
// is a plain int.
class RefCounted
{
public:
    RefCounted() = default;
    RefCounted(const RefCounted &) = delete;
    RefCounted &operator=(const RefCounted &) = delete;

    void addRef() noexcept { ++m_refs; }
    void release() noexcept
    {
        if (--m_refs == 0)
            destroy(this);
    }
    int refCount() const noexcept { return m_refs; }

protected:
    virtual ~RefCounted() = default;
    // Called when the count drops to zero; the default deletes the object.
    // Script class instances override it to run Class_Terminate first.
    virtual void lastReleased() noexcept { delete this; }
    // Drops a reference taken back inside lastReleased(); returns the count.
    int dropRef() noexcept { return --m_refs; }

private:
    // Runs lastReleased(); releases nested deeper than a few dozen levels
    // (a long linked list of script objects, arrays inside arrays) are
    // queued and run one after another, so freeing a deep structure cannot
    // exhaust the stack.
    static void destroy(RefCounted *object) noexcept;

    int m_refs = 0;
};

// Owning pointer to a RefCounted object.
template<typename T>
class Ref
{
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T *p) noexcept : m_p(p) { if (m_p) m_p->addRef(); }
    Ref(const Ref &o) noexcept : m_p(o.m_p) { if (m_p) m_p->addRef(); }
    Ref(Ref &&o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template<typename U>
    Ref(const Ref<U> &o) noexcept : m_p(o.get()) { if (m_p) m_p->addRef(); }
    ~Ref() { if (m_p) m_p->release(); }

    Ref &operator=(Ref o) noexcept { std::swap(m_p, o.m_p); return *this; }

    T *get() const noexcept { return m_p; }
    T *operator->() const noexcept { return m_p; }
    T &operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    bool operator==(const Ref &o) const noexcept { return m_p == o.m_p; }

private:
    T *m_p = nullptr;
};

template<typename T, typename... Args>
Ref<T> makeRef(Args &&...args)
{
    return Ref<T>(new T(std::forward<Args>(args)...));
}

} // namespace VBScript
