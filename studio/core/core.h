#pragma once
// The application-wide services every floor of the framework may use:
// settings, translations and icons. The application object installs the
// services it makes; before that (tools, tests) a setting reads as its
// fallback, an id translates to itself and an icon is empty.

#include "studio/core/localization.h"

#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace krel {

class IconFactory;
class Settings;

namespace core {

// The services are read through the given slots, so a service the owner
// deletes and clears is gone for the functions below at once. Null slots
// uninstall. The owner keeps the services.
void installServices(Settings* const* settings, Localization* const* localization,
                     IconFactory* const* icons);

QString languageCode();
Settings* settings();
Localization* localization();
IconFactory* icons();
// The user's application-data folder (the platform's local data location).
QString appDataPath();

} // namespace core

QVariant applicationSetting(const QByteArray& key, const QVariant& fallback = QVariant());
void setApplicationSetting(const QByteArray& key, const QVariant& value);
QString translateString(const QByteArray& id);
QString translate(Translation index);
QStringList translateStringList(const QByteArray& id);
QIcon createIcon(const QByteArray& id, const QSize& size);
QPixmap createPixmapIcon(const QByteArray& id, const QSize& size);

} // namespace krel
