/*
 * Builds one parameter for each general preference and writes later changes straight back to the
 * application settings. The constructor creates and adopts the parameters, layoutParameters() then
 * decides which of them get a row, and setParameterValue() finds the settings key of a changed id
 * through keyForId(). Ids, key constants, the switch and the row table therefore have to be
 * changed together. Whether the background download gets a row depends on a replaceable function
 * that all pages of the process share.
 */
#include "plugins/standard/panels/general_settings_page.h"

#include "kernel/raster/color.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/core/update_checker.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include <QColor>
#include <QStringList>

namespace krel::standard {

const QByteArray GeneralSettingsPage::PageId = QByteArrayLiteral("krel.core.settings.general");

namespace {

const QByteArray kLanguageKey = QByteArrayLiteral("krel.core.language");
// The one key of the accent colour: the style, the menu buttons and the
// commands' icons read it, and the user's settings file holds it.
const QByteArray kAccentKey = QByteArrayLiteral("krel.settings.ui.color.accent");
const QByteArray kUndoSizeKey = QByteArrayLiteral("krel.settings.undo.max_size");
const QByteArray kScaleIncreaseKey = QByteArrayLiteral("krel.settings.parameter.scale.increase");
const QByteArray kScaleDecreaseKey = QByteArrayLiteral("krel.settings.parameter.scale.decrease");
const QByteArray kSaveOnExitKey = QByteArrayLiteral("krel.settings.gui.save_on_exit");
const QByteArray kUpdateFrequencyKey = QByteArrayLiteral("krel.settings.gui.update_frequency");
const QByteArray kBackgroundDownloadKey = QByteArrayLiteral("krel.settings.gui.background_download");
const QByteArray kViewportMarginKey = QByteArrayLiteral("krel.settings.gui.viewport_margin");

// The slot is a function-local static, so it is built on first use and does not depend on the
// order in which other statics are initialised. It starts empty, which sends
// supportsBackgroundDownload() to the update checker.
GeneralSettingsPage::DownloadSupport& downloadSupport()
{
    static GeneralSettingsPage::DownloadSupport support;
    return support;
}

UpdateChecker* updateChecker()
{
    KrelCore* core = KrelCore::instance();
    return core ? core->updateChecker() : nullptr;
}

bool supportsBackgroundDownload()
{
    // An installed answer wins outright, even when it is false. The checker is asked only while
    // the slot is empty, and without a checker the answer is no.
    if (downloadSupport())
        return downloadSupport()();
    UpdateChecker* checker = updateChecker();
    return checker && checker->supportsBackgroundDownload();
}

// An unknown id gives an empty key, which setParameterValue() takes to mean that there is nothing
// to store here. A new id without a case in this switch would still reach the base class, but this
// page would not write it to the settings.
QByteArray keyForId(unsigned int id)
{
    switch (id) {
    case GeneralSettingsPage::LanguageId: return kLanguageKey;
    case GeneralSettingsPage::AccentColorId: return kAccentKey;
    case GeneralSettingsPage::UndoSizeId: return kUndoSizeKey;
    case GeneralSettingsPage::ScaleIncreaseId: return kScaleIncreaseKey;
    case GeneralSettingsPage::ScaleDecreaseId: return kScaleDecreaseKey;
    case GeneralSettingsPage::SaveOnExitId: return kSaveOnExitKey;
    case GeneralSettingsPage::UpdateFrequencyId: return kUpdateFrequencyKey;
    case GeneralSettingsPage::BackgroundDownloadId: return kBackgroundDownloadKey;
    case GeneralSettingsPage::ViewportMarginId: return kViewportMarginKey;
    default: return QByteArray();
    }
}

// The stored accent colour; anything that is not a colour leaves the
// parameter's own default.
Color storedAccent()
{
    // Two stored forms are accepted: the application's own Color, and the QColor that
    // setParameterValue() writes. An invalid QColor is passed over like any other unusable value.
    const QVariant stored = applicationSetting(kAccentKey);
    if (stored.userType() == qMetaTypeId<Color>())
        return stored.value<Color>();
    Color color;
    if (stored.userType() == QMetaType::QColor) {
        const QColor qt = stored.value<QColor>();
        if (qt.isValid())
            color.fromQColor(qt);
    }
    return color;
}

} // namespace

using namespace krel::rows;

const ParameterRow GeneralSettingsPageRows[] = {
    {GeneralSettingsPage::LanguageId, plain("Language")},
    {GeneralSettingsPage::AccentColorId, plain("Accent Color")},
    {GeneralSettingsPage::UndoSizeId, key("krel.settings.undo.max_size")},
    {GeneralSettingsPage::ScaleIncreaseId, plain("Parameter Increase Scale")},
    {GeneralSettingsPage::ScaleDecreaseId, plain("Parameter Decrease Scale")},
    {GeneralSettingsPage::SaveOnExitId, plain("Save Layout on Exit")},
    {GeneralSettingsPage::UpdateFrequencyId, plain("Check for Updates")},
    {GeneralSettingsPage::BackgroundDownloadId, plain("Download Updates in the Background")},
    {GeneralSettingsPage::ViewportMarginId, plain("Viewport Selection Margin")},
};

GeneralSettingsPage::GeneralSettingsPage(QWidget* parent) : WithParameterRows(GeneralSettingsPageRows, parent)
{
    QStringList languages;
    if (Localization* localization = core::localization())
        for (const LanguageInfo& language : localization->languages())
            languages << language.nativeName;

    auto* language = new OptionParameter(LanguageId, languages, 0, 0);
    language->setValue(applicationSetting(kLanguageKey, 0));
    auto* frequency = new OptionParameter(UpdateFrequencyId,
                                          {QStringLiteral("Daily"), QStringLiteral("Weekly"),
                                           QStringLiteral("Monthly"), QStringLiteral("Never")},
                                          1, 0);
    // The fallback for a missing setting repeats the number given to the constructor above, so an
    // empty settings file leaves the option where it started.
    frequency->setValue(applicationSetting(kUpdateFrequencyKey, 1));
    UpdateChecker* checker = updateChecker();
    // Unlike its neighbours, this parameter takes its first state from the update checker and not
    // from the settings. Without a checker it starts switched off.
    auto* download = new BoolParameter(BackgroundDownloadId, checker && checker->allowBackgroundDownload(), 0);
    auto* accent = new ColorParameter(AccentColorId, storedAccent(), 0);
    auto* undo = IntegerParameter::createBoundedMin(UndoSizeId, applicationSetting(kUndoSizeKey, 50), 0, 0);
    // The lower bound of 0.0001 keeps both scales strictly above zero.
    auto* increase =
        DoubleParameter::createBoundedMin(ScaleIncreaseId, applicationSetting(kScaleIncreaseKey, 2.5), 0.0001, 0);
    auto* decrease =
        DoubleParameter::createBoundedMin(ScaleDecreaseId, applicationSetting(kScaleDecreaseKey, 0.25), 0.0001, 0);
    auto* saveOnExit = new BoolParameter(SaveOnExitId, applicationSetting(kSaveOnExitKey, true).toBool(), 0);
    auto* margin = IntegerParameter::createBounded(ViewportMarginId, applicationSetting(kViewportMarginKey, 4), 1, 10, 0);

    // The order of this list is not the order on the page; layoutParameters() adds the rows by id.
    adoptParameters({language, frequency, download, accent, undo, increase, decrease, saveOnExit, margin});
}

void GeneralSettingsPage::installDownloadSupport(DownloadSupport support)
{
    // The answer is read when rows are laid out, so a page that already has its rows does not
    // change when another one is installed.
    downloadSupport() = std::move(support);
}

void GeneralSettingsPage::layoutParameters()
{
    // Rows appear in this order, which differs from the numeric order of the ids.
    for (unsigned int id : {LanguageId, UndoSizeId, ScaleIncreaseId, ScaleDecreaseId, ViewportMarginId, SaveOnExitId,
                            UpdateFrequencyId})
        addParameterRow(id);
    if (supportsBackgroundDownload())
        addParameterRow(BackgroundDownloadId);
}

// Stores the value first and hands it to the base class afterwards, so the settings already hold
// the new value when the base class handles the change. A value that arrives as a QColor is stored
// as it is; only the application's Color needs converting.
bool GeneralSettingsPage::setParameterValue(const unsigned int& id, const QVariant& value)
{
    const QByteArray key = keyForId(id);
    if (key.isEmpty())
        return SettingsPage::setParameterValue(id, value);
    // The settings file keeps colours in Qt's form, which is what its
    // readers take.
    if (id == AccentColorId && value.userType() == qMetaTypeId<Color>())
        setApplicationSetting(key, QColor(value.value<Color>()));
    else
        setApplicationSetting(key, value);
    return SettingsPage::setParameterValue(id, value);
}

} // namespace krel::standard
