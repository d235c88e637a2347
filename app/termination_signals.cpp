#include "app/termination_signals.h"

#include "studio/core/scratch_manager.h"
#include "studio/document/project.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only do what is safe in a signal handler: it writes one
// byte to the socket the event loop watches.
int signalSockets[2] = {-1, -1};

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return;
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::received);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void TerminationSignals::received()
{
    m_notifier->setEnabled(false);
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(signalSockets[1], &byte, 1);
    m_notifier->setEnabled(true);
    // Nothing is asked, so unsaved work must survive the quit: its scratch
    // files are brought up to date and stay on disk, and the next start
    // offers them for recovery as after a crash. Work that is saved needs
    // no such files; they go as at any quit.
    krel::Project* project = krel::Project::current();
    krel::ScratchManager* scratch = krel::ScratchManager::current();
    if (project && scratch && project->isModifiedSinceSave()) {
        scratch->saveToScratch();
        // On disk before anything of the quit can end the process.
        krel::ScratchManager::waitForCommits();
        krel::ScratchManager::setKeepFilesForRecovery(true);
    }
    // Then the same path as the last window closing: the application
    // object's quit sequence writes the settings and the layout.
    QCoreApplication::quit();
}
