#pragma once
// A guarded pointer that yields null as soon as its object starts being
// destroyed, not only once it is gone: signals emitted while a window or
// panel is torn down (its children's `destroyed`, for one) must not reach
// it as a half-destroyed object of its own class.

#include <QObject>
#include <QPointer>

namespace krel {

template <class T>
class LivePointer
{
public:
    LivePointer() = default;
    LivePointer(T* object) : m_object(object) {}

    T* data() const { return qobject_cast<T*>(m_object.data()); }
    operator T*() const { return data(); }
    T* operator->() const { return data(); }
    bool isNull() const { return data() == nullptr; }
    // Cleared once the object is gone.
    bool isCleared() const { return m_object.isNull(); }

    bool operator==(const LivePointer& other) const { return m_object == other.m_object; }
    bool operator==(T* other) const { return data() == other; }
    bool operator!=(T* other) const { return data() != other; }

private:
    QPointer<QObject> m_object;
};

} // namespace krel
