#pragma once
// The one subject an editor listens to (a bolt, a library item): setting
// another lets go of the one before and listens to the new one under the
// holder's key; the holder lets go when it goes. A subject being deleted
// is let go of first, so that nothing reaches it afterwards.
//
// Threading: GUI thread only, like the subjects.

#include "studio/core/event_dispatcher.h"

#include <QByteArray>

#include <utility>

namespace krel::standard {

template <class Subject>
class ListenedSubject
{
public:
    ListenedSubject(IEventListener* listener, QByteArray key) : m_listener(listener), m_key(std::move(key)) {}
    ~ListenedSubject() { set(nullptr); }
    ListenedSubject(const ListenedSubject&) = delete;
    ListenedSubject& operator=(const ListenedSubject&) = delete;

    // Listens to `subject` (null: to nothing) instead.
    void set(Subject* subject)
    {
        if (m_subject)
            m_subject->removeEventListener(m_listener);
        m_subject = subject;
        if (m_subject)
            m_subject->addEventListener(m_listener, m_key);
    }

    Subject* get() const { return m_subject; }
    operator Subject*() const { return m_subject; }
    Subject* operator->() const { return m_subject; }

private:
    IEventListener* m_listener;
    QByteArray m_key;
    Subject* m_subject = nullptr;
};

} // namespace krel::standard
