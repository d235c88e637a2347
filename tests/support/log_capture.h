/*
 * Swaps in a process-wide Qt message handler for the object's lifetime and stores the message
 * texts in arrival order.
 */
#pragma once
// Collects the log messages written while it exists.

#include <QStringList>
#include <QtGlobal>

#include <algorithm>

namespace krel::test {

class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { current() = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& messages() const { return m_messages; }
    // Matches whole messages: after "disk full", asking for "disk" is false here but true in
    // containsPart.
    bool contains(const QString& text) const { return m_messages.contains(text); }
    bool containsPart(const QString& text) const
    {
        return std::any_of(m_messages.begin(), m_messages.end(), [&](const QString& m) { return m.contains(text); });
    }

private:
    // Qt's handler is a plain function pointer, so the static handler reaches the object through
    // this.
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        // Nothing is forwarded to m_previous, so captured messages skip the usual output.
        if (current())
            current()->m_messages.append(text);
    }

    QtMessageHandler m_previous;
    QStringList m_messages;
};

} // namespace krel::test
