/*
 * Stores what each dispatched event carried, in order of arrival. A test registers the log as a
 * listener, acts on the item, then compares the codes, counts one of them or reads the stored
 * pointers; clearing between steps keeps earlier events out of the next check.
 */
#pragma once
// Records the events a library item, folder or library dispatches.

#include "support/log_capture.h"
#include "studio/core/event_dispatcher.h"

#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <algorithm>

namespace krel::test {

struct RecordedEvent
{
    int code;
    void* sender;
    void* a;
    void* b;
};

class EventLog : public IEventListener
{
public:
    void receiveEvent(int code, void* sender, void* a, void* b) override { events.append({code, sender, a, b}); }

    QVector<int> codes() const
    {
        QVector<int> list;
        for (const RecordedEvent& e : events)
            list.append(e.code);
        return list;
    }
    int count(int code) const
    {
        return int(std::count_if(events.begin(), events.end(), [code](const RecordedEvent& e) { return e.code == code; }));
    }
    void clear() { events.clear(); }

    // Plain pointers as received, not owned, so compare them rather than follow them once the
    // sender may be gone.
    QVector<RecordedEvent> events;
};

} // namespace krel::test
