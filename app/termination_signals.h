#pragma once
// Turns SIGTERM and SIGINT (a session logging out, Ctrl+C in a terminal)
// into the program's normal quit: the settings and the window layout are
// written as at any quit. Nothing is asked; a modified project stays
// recoverable from its scratch files.

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject
{
public:
    // Installs the handlers; without a socket pair the signals keep their
    // default action.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void received();

    QSocketNotifier* m_notifier = nullptr;
};
