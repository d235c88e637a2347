/*
 * Forwards update queries and commands to one platform updater that it owns, and passes on changes
 * of two settings. After init, a settings change arrives through valueChanged and
 * settingsValueChanged picks the updater call by key.
 */
#include "studio/core/update_checker.h"

#include "studio/core/core.h"
#include "studio/core/mac_updater.h"
#include "studio/core/settings.h"

namespace krel {

struct UpdateChecker::Impl {
    std::unique_ptr<AbstractUpdater> updater;
    UpdateChecker* self = nullptr;
};

UpdateChecker::UpdateChecker() : d(std::make_unique<Impl>())
{
    d->updater = std::make_unique<MacUpdater>();
    d->self = this;
}

// Defined here, where Impl and AbstractUpdater are complete, as unique_ptr needs to delete them.
UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::init()
{
    // The updater is initialised before the connection exists, so no settings change reaches it
    // earlier through this class.
    d->updater->init();
    // The application's settings, when the application object runs.
    Settings* settings = core::settings();
    if (settings) {
        // Unique: init runs twice during start-up, one connection is enough.
        connect(settings, &Settings::valueChanged, this,
                &UpdateChecker::settingsValueChanged, Qt::UniqueConnection);
    }
}

bool UpdateChecker::updateIsAvailable() const
{
    return d->updater->updateIsAvailable();
}

bool UpdateChecker::updateIsIgnored() const
{
    return d->updater->updateIsIgnored();
}

QString UpdateChecker::versionString() const
{
    return d->updater->versionString();
}

bool UpdateChecker::supportsBackgroundDownload() const
{
    return d->updater->supportsBackgroundDownload();
}

bool UpdateChecker::allowBackgroundDownload() const
{
    return d->updater->allowBackgroundDownload();
}

void UpdateChecker::setAllowBackgroundDownload(bool allow)
{
    d->updater->setAllowBackgroundDownload(allow);
}

void UpdateChecker::update()
{
    d->updater->update();
}

void UpdateChecker::setIgnoreUpdate(bool ignore)
{
    d->updater->setIgnoreUpdate(ignore);
    // Sent after the updater has taken the new state, so a receiver that asks updateIsIgnored is
    // not answered too early.
    emit updateStatusChanged();
}

// Ownership stays here; the pointer is valid only as long as this object lives.
AbstractUpdater* UpdateChecker::updater() const
{
    return d->updater.get();
}

void UpdateChecker::settingsValueChanged(const QByteArray& key, const QVariant& value)
{
    if (key == "krel.settings.gui.update_frequency")
        d->updater->setUpdateFrequency(AbstractUpdater::UpdateFrequency(value.toInt()));
    else if (key == "krel.settings.gui.background_download")
        d->updater->setAllowBackgroundDownload(value.toBool());
}

} // namespace krel
