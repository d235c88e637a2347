/*
 * Passes update checks and preferences on to an owned SparkleAutoUpdater built with its default
 * feed address. init() applies the configured frequency once and records that in QSettings, so
 * later starts leave the wrapper's settings alone.
 */
#include "studio/core/mac_updater.h"

#include "studio/core/auto_updater.h"
#include "studio/core/core.h"

#include <QSettings>

namespace krel {

MacUpdater::MacUpdater(QObject* parent)
    : AbstractUpdater(parent),
      m_updater(std::make_unique<SparkleAutoUpdater>(SparkleAutoUpdater::defaultFeedUrl()))
{
}

// Defaulted here because unique_ptr needs the complete SparkleAutoUpdater, which the header only
// forward-declares.
MacUpdater::~MacUpdater() = default;

void MacUpdater::init()
{
    QSettings store;
    store.beginGroup(QStringLiteral("app"));
    if (!store.contains(QStringLiteral("update-initialized"))) {
        const int frequency = applicationSetting("krel.settings.gui.update_frequency", 1).toInt();
        setUpdateFrequency(UpdateFrequency(frequency));
    }
    store.setValue(QStringLiteral("update-initialized"), true);
    store.endGroup();
    store.sync();
}

void MacUpdater::update()
{
    m_updater->checkForUpdates();
}

bool MacUpdater::allowBackgroundDownload() const
{
    return m_updater->isAutomaticDownloadUpdates();
}

void MacUpdater::setAllowBackgroundDownload(bool allow)
{
    m_updater->setIsAutomaticDownloadUpdates(allow);
}

void MacUpdater::setUpdateFrequency(UpdateFrequency frequency)
{
    // Never switches the checks off and returns before an interval is worked out; other
    // frequencies switch them back on first.
    if (int(frequency) == Never) {
        m_updater->setIsAutomaticCheckForUpdates(false);
        return;
    }
    m_updater->setIsAutomaticCheckForUpdates(true);
    m_updater->setUpdateCheckInterval(intervalForFrequency(int(frequency)));
}

SparkleAutoUpdater* MacUpdater::autoUpdater() const
{
    return m_updater.get();
}

} // namespace krel
