#pragma once
// A platform updater that asks a maintenance tool beside the program for
// updates and reads its XML answer. Nothing in the application creates one.

#include "studio/core/abstract_updater.h"

#include <QProcess>
#include <QString>

#include <functional>

namespace krel {

class WindowsUpdater : public AbstractUpdater
{
    Q_OBJECT
public:
    explicit WindowsUpdater(QObject* parent = nullptr);
    ~WindowsUpdater() override;

    void init() override;
    // Starts the maintenance tool through the installed restart.
    void update() override;
    // Updating restarts the application: the application object installs
    // what that takes around starting the tool (asking first while a
    // project is open, then quitting), when the library loads. Without one
    // the tool is started and nothing else happens.
    using Restart = std::function<void(std::function<void()> startTool)>;
    static void installRestart(Restart restart);
    bool updateIsAvailable() const override { return m_available; }
    bool updateIsIgnored() const override { return m_ignored; }
    void setIgnoreUpdate(bool ignore) override;
    QString versionString() const override { return m_version; }
    void setUpdateFrequency(krel::AbstractUpdater::UpdateFrequency) override {}

    QString toolPath() const { return m_toolPath; }
    // Reads the tool's output as a completed check would.
    void readCheckOutput(const QByteArray& output);

signals:
    void updateStatusChanged();

public slots:
    void updateCheckComplete(int exitCode, QProcess::ExitStatus status);

private:
    void startCheck();
    void writeCheckState();

    QString m_toolPath;
    QString m_version;
    bool m_available = false;
    bool m_ignored = false;
    QProcess* m_process = nullptr;
};

} // namespace krel
