#include "plugins/standard/panels/scratch_settings_page.h"

#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/core/scratch_manager.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/unit_manager.h"

#include <QDir>

#include <cmath>

namespace krel::standard {

const QByteArray ScratchSettingsPage::PageId = QByteArrayLiteral("krel.core.settings.scratch");

namespace {

const QByteArray kScratchFolderKey = QByteArrayLiteral("krel.settings.scratch");
const QByteArray kScratchFrequencyKey = QByteArrayLiteral("krel.settings.scratch_save_frequency");
// Durations convert without a resolution; the argument only has to be sane.
constexpr double kDurationDpi = 72.0;

} // namespace

using namespace krel::rows;

const ParameterRow ScratchSettingsPageRows[] = {
    {ScratchSettingsPage::FolderId, key("krel.settings.scratch")},
    {ScratchSettingsPage::FrequencyId, key("krel.settings.scratch_save_frequency")},
};

ScratchSettingsPage::ScratchSettingsPage(QWidget* parent) : WithParameterRows(ScratchSettingsPageRows, parent)
{
    auto* folder = new FileParameter(FolderId, applicationSetting(kScratchFolderKey, QDir::homePath()).toString(),
                                     FileParameter::FolderOption, QByteArrayLiteral("krel.settings.scratch.title"), 0);
    const double minutes = applicationSetting(kScratchFrequencyKey, 3).toDouble();
    const double milliseconds = UnitManager::convertValue(minutes, Minute, Millisecond, kDurationDpi);
    auto* frequency = IntegerParameter::createBoundedMin(FrequencyId, QVariant(milliseconds), 1, 0);
    frequency->setUnit(Minute);

    adoptParameters({folder, frequency});
}

void ScratchSettingsPage::layoutParameters()
{
    addParameterRow(FrequencyId);
}

bool ScratchSettingsPage::setParameterValue(const unsigned int& id, const QVariant& value)
{
    if (id == FrequencyId) {
        // The autosave runs at least once a minute apart: a shorter period
        // (0 typed, a value from elsewhere) is refused and the setting and
        // the parameter keep what they hold.
        bool ok = false;
        const double minutes =
            UnitManager::convertVariant(value, Millisecond, Minute, kDurationDpi).toDouble(&ok);
        if (!ok || !std::isfinite(minutes) || minutes < 1.0) {
            qCDebug(lcGui) << "scratch save frequency refused:" << value;
            return false;
        }
        qCDebug(lcGui) << "scratch save frequency in minutes:" << minutes;
        setApplicationSetting(kScratchFrequencyKey, QVariant(minutes));
        // Not only from the next autosave on: a person who shortens it
        // waits no longer than the new interval.
        if (ScratchManager* scratch = ScratchManager::current())
            scratch->followIntervalSetting();
        return SettingsPage::setParameterValue(id, value);
    }
    if (id == FolderId)
        setApplicationSetting(kScratchFolderKey, value);
    return SettingsPage::setParameterValue(id, value);
}

} // namespace krel::standard
