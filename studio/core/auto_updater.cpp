#include "studio/core/auto_updater.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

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
    SparkleAutoUpdater::UserCheckInterface userInterface;
    // Whether the preferences were read from the store in this process.
    bool loaded = false;
};

SharedUpdater& shared()
{
    static SharedUpdater updater;
    return updater;
}

// The framework keeps its preferences between runs itself; the stand-in
// keeps them in the platform settings store, so that what the settings
// page chose (automatic downloads, the check schedule) holds after a
// restart. Read once per process, before the first answer given while the
// application exists: the main program asks before it makes the
// application, whose names say where its store is, and that first answer
// is the record's own. The caller holds the shared record's lock.
const QString kPreferencesGroup = QStringLiteral("update-framework");
const QString kChecksKey = QStringLiteral("automatic-checks");
const QString kDownloadsKey = QStringLiteral("automatic-downloads");
const QString kIntervalKey = QStringLiteral("check-interval");

SharedUpdater& preferences()
{
    SharedUpdater& updater = shared();
    if (!updater.loaded && QCoreApplication::instance()) {
        updater.loaded = true;
        QSettings store;
        store.beginGroup(kPreferencesGroup);
        updater.automaticChecks = store.value(kChecksKey, false).toBool();
        updater.automaticDownloads = store.value(kDownloadsKey, false).toBool();
        updater.interval = store.value(kIntervalKey, 0.0).toDouble();
    }
    return updater;
}

void storePreference(const QString& key, const QVariant& value)
{
    if (!QCoreApplication::instance())
        return;
    QSettings store;
    store.beginGroup(kPreferencesGroup);
    store.setValue(key, value);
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
    UserCheckInterface show;
    {
        QMutexLocker lock(&shared().mutex);
        ++shared().userChecks;
        show = shared().userInterface;
    }
    // Shown without the lock: the window may run an event loop of its own.
    if (show)
        show();
    setIsAutomaticCheckForUpdates(checks);
    setIsAutomaticDownloadUpdates(downloads);
}

void SparkleAutoUpdater::installUserCheckInterface(const UserCheckInterface& show)
{
    QMutexLocker lock(&shared().mutex);
    shared().userInterface = show;
}

void SparkleAutoUpdater::backgroundCheckForUpdates()
{
    QMutexLocker lock(&shared().mutex);
    ++shared().backgroundChecks;
}

bool SparkleAutoUpdater::isAutomaticCheckForUpdates() const
{
    QMutexLocker lock(&shared().mutex);
    return preferences().automaticChecks;
}

void SparkleAutoUpdater::setIsAutomaticCheckForUpdates(bool on)
{
    QMutexLocker lock(&shared().mutex);
    preferences().automaticChecks = on;
    storePreference(kChecksKey, on);
}

bool SparkleAutoUpdater::isAutomaticDownloadUpdates() const
{
    QMutexLocker lock(&shared().mutex);
    return preferences().automaticDownloads;
}

void SparkleAutoUpdater::setIsAutomaticDownloadUpdates(bool on)
{
    QMutexLocker lock(&shared().mutex);
    preferences().automaticDownloads = on;
    storePreference(kDownloadsKey, on);
}

double SparkleAutoUpdater::updateCheckInterval() const
{
    QMutexLocker lock(&shared().mutex);
    return preferences().interval;
}

void SparkleAutoUpdater::setUpdateCheckInterval(double seconds)
{
    QMutexLocker lock(&shared().mutex);
    preferences().interval = seconds;
    storePreference(kIntervalKey, seconds);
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

void SparkleAutoUpdater::forgetPreferences()
{
    QMutexLocker lock(&shared().mutex);
    shared().loaded = false;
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
