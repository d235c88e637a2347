/*
 * Asks an external tool whether an update exists and keeps the answer in the settings between
 * runs. init restores the last answer and calls startCheck only when a check is due. The tool runs
 * asynchronously: its finished signal leads to updateCheckComplete, which passes the output to
 * readCheckOutput, and writeCheckState stores the result. A non-null m_process marks a check in
 * progress.
 */
#include "studio/core/windows_updater.h"

#include "studio/core/core.h"
#include "studio/core/installed_hook.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QXmlStreamReader>

namespace krel {

// The path is absolute, so it does not depend on the working directory. The application object
// must exist first, since applicationDirPath needs it.
WindowsUpdater::WindowsUpdater(QObject* parent)
    : AbstractUpdater(parent),
      m_toolPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("Maintenance.exe")))
{
}

WindowsUpdater::~WindowsUpdater() = default;

void WindowsUpdater::installRestart(Restart restart)
{
    installedHook<WindowsUpdater, Restart>() = std::move(restart);
}

void WindowsUpdater::update()
{
    // The path is taken now: the restart may start the tool later, once a
    // person has answered.
    const QString toolPath = m_toolPath;
    auto startTool = [toolPath] {
        // Detached, so the tool keeps running after this program quits.
        QProcess::startDetached(toolPath, {QStringLiteral("--su"), QStringLiteral("--al")});
    };
    // An empty function tests false here, as when none was installed, and the tool is then started
    // directly.
    if (const Restart& restart = installedHook<WindowsUpdater, Restart>()) {
        restart(startTool);
        return;
    }
    startTool();
}

void WindowsUpdater::init()
{
    QSettings store;
    store.beginGroup(QStringLiteral("app"));
    // With no stored time the epoch is used, which makes a first check long overdue.
    const QDateTime lastCheck =
        store.value(QStringLiteral("update-check"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC)).toDateTime();
    m_version = store.value(QStringLiteral("update-version")).toString();
    m_available = store.value(QStringLiteral("update-available"), false).toBool();
    m_ignored = store.value(QStringLiteral("ignore-update"), false).toBool();
    store.endGroup();

    const int frequency = applicationSetting("krel.settings.gui.update_frequency", 1).toInt();
    if (frequency == Never) {
        // Only the flag in memory is cleared; the stored one is not written here.
        m_available = false;
        return;
    }
    const double interval = intervalForFrequency(frequency);
    const qint64 elapsed = lastCheck.secsTo(QDateTime::currentDateTimeUtc());
    // Both sides are compared as seconds: with an interval of 86400, a check made 90000 seconds
    // ago is repeated, one made exactly 86400 seconds ago is not. An update already known needs no
    // new check.
    if (!m_available && double(elapsed) > interval)
        startCheck();
}

void WindowsUpdater::startCheck()
{
    if (m_process)
        return;
    m_process = new QProcess(this);
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &WindowsUpdater::updateCheckComplete);
    m_process->start(m_toolPath, {QStringLiteral("ch")}, QIODevice::ReadWrite);
}

void WindowsUpdater::updateCheckComplete(int exitCode, QProcess::ExitStatus)
{
    // Cleared before the exit code is looked at, so a failed check does not block the next one.
    // Deletion is deferred because this slot runs inside the process's own signal, and its output
    // is still read below.
    QProcess* process = m_process;
    m_process = nullptr;
    if (process)
        process->deleteLater();
    // A failed check leaves the stored time alone, so the check stays due.
    if (exitCode != 0 || !process)
        return;
    readCheckOutput(process->readAllStandardOutput());
}

void WindowsUpdater::readCheckOutput(const QByteArray& output)
{
    const int zero = output.indexOf('\0');
    const QString text = QString::fromLocal8Bit(zero < 0 ? output : output.left(zero));
    QString xml;
    // Parts without a '<' are dropped, so plain text lines around the XML do not reach the reader.
    for (const QString& part : text.split(QStringLiteral("\r\n"))) {
        if (part.contains(QLatin1Char('<')))
            xml += part;
    }
    QXmlStreamReader reader(xml);
    // atEnd is also true after a parse error, so malformed XML ends the loop.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("update")) {
            const QString version = reader.attributes().value(QLatin1String("version")).toString();
            // The same version again keeps the user's choice to ignore it; a different one
            // withdraws that choice.
            if (version != m_version) {
                m_version = version;
                m_available = true;
                m_ignored = false;
                emit updateStatusChanged();
            }
        }
    }
    // Written even when nothing new was found, since the time of the check has to move on.
    writeCheckState();
}

void WindowsUpdater::writeCheckState()
{
    QSettings store;
    store.beginGroup(QStringLiteral("app"));
    store.setValue(QStringLiteral("update-check"), QDateTime::currentDateTimeUtc());
    store.setValue(QStringLiteral("update-available"), m_available);
    store.setValue(QStringLiteral("update-version"), m_version);
    store.endGroup();
    store.sync();
}

void WindowsUpdater::setIgnoreUpdate(bool ignore)
{
    m_ignored = ignore;
    QSettings store;
    store.beginGroup(QStringLiteral("app"));
    store.setValue(QStringLiteral("ignore-update"), ignore);
    store.endGroup();
    store.sync();
}

} // namespace krel
