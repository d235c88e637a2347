#pragma once
// Records the events a library item, folder or library dispatches, and the
// log messages written while a capture exists.

#include "studio/parameters/event_dispatcher.h"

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

    QVector<RecordedEvent> events;
};

class MessageLog
{
public:
    MessageLog() : m_previous(qInstallMessageHandler(&MessageLog::handle)) { current() = this; }
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    const QStringList& messages() const { return m_messages; }
    bool contains(const QString& text) const { return m_messages.contains(text); }
    bool containsPart(const QString& text) const
    {
        return std::any_of(m_messages.begin(), m_messages.end(), [&](const QString& m) { return m.contains(text); });
    }

private:
    static MessageLog*& current()
    {
        static MessageLog* log = nullptr;
        return log;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (current())
            current()->m_messages.append(text);
    }

    QtMessageHandler m_previous;
    QStringList m_messages;
};

} // namespace krel::test
