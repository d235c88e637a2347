#include "studio/core/auto_updater.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// The shared updater of the stand-in framework: one per process, like the
// framework's own shared object.
struct SharedUpdater {
    QMutex mutex;
    QString feedUrl;
    bool automaticChecks = false;
    bool automaticDownloads = false;
    double interval = 0;
    int userChecks = 0;
    int backgroundChecks = 0;
};

SharedUpdater& shared()
{
    static SharedUpdater updater;
    return updater;
}

} // namespace

SparkleAutoUpdater::SparkleAutoUpdater(const QString& feedUrl)
{
    QMutexLocker lock(&shared().mutex);
    shared().feedUrl = feedUrl;
}

SparkleAutoUpdater::~SparkleAutoUpdater() = default;

void SparkleAutoUpdater::checkForUpdates()
{
    const bool checks = isAutomaticCheckForUpdates();
    const bool downloads = isAutomaticDownloadUpdates();
    setIsAutomaticCheckForUpdates(false);
    {
        QMutexLocker lock(&shared().mutex);
        ++shared().userChecks;
    }
    setIsAutomaticCheckForUpdates(checks);
    setIsAutomaticDownloadUpdates(downloads);
}

void SparkleAutoUpdater::backgroundCheckForUpdates()
{
    QMutexLocker lock(&shared().mutex);
    ++shared().backgroundChecks;
}

bool SparkleAutoUpdater::isAutomaticCheckForUpdates() const
{
    QMutexLocker lock(&shared().mutex);
    return shared().automaticChecks;
}

void SparkleAutoUpdater::setIsAutomaticCheckForUpdates(bool on)
{
    QMutexLocker lock(&shared().mutex);
    shared().automaticChecks = on;
}

bool SparkleAutoUpdater::isAutomaticDownloadUpdates() const
{
    QMutexLocker lock(&shared().mutex);
    return shared().automaticDownloads;
}

void SparkleAutoUpdater::setIsAutomaticDownloadUpdates(bool on)
{
    QMutexLocker lock(&shared().mutex);
    shared().automaticDownloads = on;
}

double SparkleAutoUpdater::updateCheckInterval() const
{
    QMutexLocker lock(&shared().mutex);
    return shared().interval;
}

void SparkleAutoUpdater::setUpdateCheckInterval(double seconds)
{
    QMutexLocker lock(&shared().mutex);
    shared().interval = seconds;
}

QString SparkleAutoUpdater::feedUrl() const
{
    QMutexLocker lock(&shared().mutex);
    return shared().feedUrl;
}

int SparkleAutoUpdater::userCheckCount()
{
    QMutexLocker lock(&shared().mutex);
    return shared().userChecks;
}

int SparkleAutoUpdater::backgroundCheckCount()
{
    QMutexLocker lock(&shared().mutex);
    return shared().backgroundChecks;
}

QString SparkleAutoUpdater::defaultFeedUrl()
{
    return QStringLiteral("https://updates.brevancor.invalid/macos/appcast.xml");
}
