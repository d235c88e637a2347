#include "studio/core/core.h"

#include "studio/core/icon_factory.h"
#include "studio/core/localization.h"
#include "studio/core/settings.h"

#include <QStandardPaths>

namespace krel {

namespace {

Settings* const* s_settings = nullptr;
Localization* const* s_localization = nullptr;
IconFactory* const* s_icons = nullptr;

Settings* settingsService()
{
    return s_settings ? *s_settings : nullptr;
}

Localization* localizationService()
{
    return s_localization ? *s_localization : nullptr;
}

IconFactory* iconService()
{
    return s_icons ? *s_icons : nullptr;
}

} // namespace

namespace core {

void installServices(Settings* const* settings, Localization* const* localization,
                     IconFactory* const* icons)
{
    s_settings = settings;
    s_localization = localization;
    s_icons = icons;
}

QString languageCode()
{
    Localization* localization = localizationService();
    return localization ? localization->languageCode() : QString();
}

Settings* settings()
{
    return settingsService();
}

Localization* localization()
{
    return localizationService();
}

IconFactory* icons()
{
    return iconService();
}

QString appDataPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

} // namespace core

QVariant applicationSetting(const QByteArray& key, const QVariant& fallback)
{
    Settings* settings = settingsService();
    return settings ? settings->getValue(key, fallback) : fallback;
}

void setApplicationSetting(const QByteArray& key, const QVariant& value)
{
    if (Settings* settings = settingsService())
        settings->setValue(key, value);
}

// Without the service (tools, tests) an id stands for itself, as an id
// without a translation does.
QString translateString(const QByteArray& id)
{
    Localization* localization = localizationService();
    return localization ? localization->translateString(id) : QString::fromUtf8(id);
}

QString translate(Translation index)
{
    Localization* localization = localizationService();
    return localization ? localization->translateIndex(index) : QString();
}

QStringList translateStringList(const QByteArray& id)
{
    Localization* localization = localizationService();
    return localization ? localization->translateStringList(id) : QStringList();
}

QIcon createIcon(const QByteArray& id, const QSize& size)
{
    IconFactory* icons = iconService();
    return icons ? icons->createIcon(id, size) : QIcon();
}

QPixmap createPixmapIcon(const QByteArray& id, const QSize& size)
{
    IconFactory* icons = iconService();
    return icons ? icons->createPixmap(id, size) : QPixmap();
}

} // namespace krel
