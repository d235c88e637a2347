#pragma once
// How model code (graphs, nodes, parameters, documents, evaluation) tells
// the person at the screen something without knowing about windows: the
// GUI installs a notifier, and while none is installed nothing is shown.
//
// Threading: GUI thread only, like the pop-overs the GUI's notifier shows.

#include <QString>

namespace krel {

class Notifier
{
public:
    virtual ~Notifier();

    // A message the person only acknowledges.
    virtual void alert(const QString& message) = 0;

    // The installed notifier, or null.
    static Notifier* installed();
    // Installs `notifier` (null uninstalls) and returns the one it replaces.
    // The installer keeps ownership and uninstalls before the notifier goes.
    static Notifier* install(Notifier* notifier);
    // Passes the message to the installed notifier, if any.
    static void notifyAlert(const QString& message);
};

// Installs a notifier for its own lifetime and puts the previous one back.
class ScopedNotifier
{
public:
    explicit ScopedNotifier(Notifier* notifier) : m_previous(Notifier::install(notifier)) {}
    ~ScopedNotifier() { Notifier::install(m_previous); }
    ScopedNotifier(const ScopedNotifier&) = delete;
    ScopedNotifier& operator=(const ScopedNotifier&) = delete;

private:
    Notifier* m_previous;
};

} // namespace krel
