#pragma once

// One owner for each kind of system handle (a descriptor, a directory stream, a Windows handle): the platform's
// handles_*.h says how its kinds are checked and closed.

#include <utility>

namespace tarnwick::os {

// Traits: Handle, the type; invalid(), the value that holds nothing; valid(h); close(h).
template<typename Traits>
class UniqueHandle
{
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle)
        : m_handle(handle)
    {
    }
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle &&other) noexcept
        : m_handle(other.release())
    {
    }
    UniqueHandle &operator=(UniqueHandle &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;

    Handle get() const { return m_handle; }
    bool valid() const { return Traits::valid(m_handle); }
    Handle release() { return std::exchange(m_handle, Traits::invalid()); }
    void reset(Handle handle = Traits::invalid())
    {
        const Handle old = std::exchange(m_handle, handle);
        if (Traits::valid(old))
            Traits::close(old);
    }

private:
    Handle m_handle = Traits::invalid();
};

} // namespace tarnwick::os
