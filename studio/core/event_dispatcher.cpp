
/*
 * Delivers an event to listeners in the order they were added, and stays consistent when a
 * listener adds, removes or dispatches from inside its own callback. While a dispatch runs, a
 * removal only marks its entry, and the outermost dispatch erases the marked ones at its end.
 * Listeners are held as plain pointers, so each must be removed before it is destroyed.
 */
#include "studio/core/event_dispatcher.h"
#include <algorithm>
#include <vector>

namespace krel {

struct EventDispatcher::Impl
{
    struct Entry
    {
        IEventListener* listener;
        bool removed;
        QByteArray key;
    };

    std::vector<Entry> entries;
    int depth = 0;
    bool purgePending = false;

    Entry* find(IEventListener* listener)
    {
        for (Entry& e : entries)
            if (e.listener == listener)
                return &e;
        return nullptr;
    }
};

EventDispatcher::EventDispatcher() : d(new Impl) {}

EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::addListener(IEventListener* listener, const QByteArray& key)
{
    if (!listener)
        return;
    // A listener is listed once; adding it again keeps the first key.
    if (Impl::Entry* e = d->find(listener)) {
        // Removed and added again inside one dispatch: it keeps its place.
        e->removed = false;
        return;
    }
    d->entries.push_back(Impl::Entry{listener, false, key});
}

void EventDispatcher::removeListener(IEventListener* listener)
{
    if (!listener)
        return;
    if (d->depth == 0) {
        d->entries.erase(std::remove_if(d->entries.begin(), d->entries.end(),
                                        [listener](const Impl::Entry& e) { return e.listener == listener; }),
                         d->entries.end());
        return;
    }
    if (Impl::Entry* e = d->find(listener)) {
        e->removed = true;
        d->purgePending = true;
    }
}

void EventDispatcher::dispatch(int code, void* sender, void* a, void* b)
{
    // Six calls can be nested: the sixth enters at depth 5 and raises it to 6, and a seventh finds
    // 6 and returns.
    if (d->depth >= MaximumDepth)
        return;
    ++d->depth;
    // By index, re-reading the size each step: listeners may append entries
    // (which then hear this event) and the vector may reallocate meanwhile.
    for (std::size_t i = 0; i < d->entries.size(); ++i) {
        const Impl::Entry& e = d->entries[i];
        if (!e.removed)
            e.listener->receiveEvent(code, sender, a, b);
    }
    // Erasing at a deeper level would shift entries under the indices of the outer loops.
    if (d->purgePending && d->depth == 1) {
        d->entries.erase(std::remove_if(d->entries.begin(), d->entries.end(),
                                        [](const Impl::Entry& e) { return e.removed; }),
                         d->entries.end());
        d->purgePending = false;
    }
    --d->depth;
}

} // namespace krel
