#pragma once
// Synchronous change notification between model objects.
//
// Threading: a dispatcher, its owner and its listeners belong to the GUI
// thread. Nothing here takes a lock; dispatching from another thread while
// the GUI thread adds, removes or dispatches is a data race.

#include <QByteArray>

#include <memory>

namespace krel {

class IEventListener
{
public:
    virtual ~IEventListener() = default;
    virtual void receiveEvent(int code, void* sender, void* a, void* b) = 0;
};

// Moves `listener` from the model `held` names to `next`, which `held` then
// names: the swap of a view that follows one model at a time. `Model` is
// any class with addEventListener and removeEventListener.
template <class Model>
void moveListener(Model*& held, Model* next, IEventListener* listener, const QByteArray& key)
{
    if (held == next)
        return;
    if (held)
        held->removeEventListener(listener);
    held = next;
    if (held)
        held->addEventListener(listener, key);
}

class EventDispatcher
{
public:
    // Dispatches nested deeper than this on one dispatcher are dropped, which
    // stops a pair of listeners that answer each other from recursing forever.
    static constexpr int MaximumDepth = 6;

    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void addListener(IEventListener* listener, const QByteArray& key);
    void removeListener(IEventListener* listener);
    void dispatch(int code, void* sender, void* a, void* b);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
