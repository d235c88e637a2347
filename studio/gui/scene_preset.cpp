/*
 * Converts new-scene presets between JSON and ScenePreset objects and maintains the list of
 * recently used ones. Loading passes a file's text through topLevelArray to the JSON constructors,
 * which give missing values a fallback instead of failing. Recording runs the other way:
 * recordRecentPreset reorders a copy of the loaded recent list, turns it into JSON with toJson and
 * replaces the file. The two directions are tied by position, because recentIndex is an entry's
 * place in the list as it was loaded.
 */
#include "studio/gui/scene_preset.h"

#include "studio/core/core.h"
#include "studio/core/save_file.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

constexpr int MaxRecentPresets = 12;

Color opaqueWhite()
{
    return Color(1.0, 1.0, 1.0, 0.0, 1.0);
}

QList<SceneChannel> baseChannelList()
{
    return {SceneChannel(QStringLiteral("Base"), RGBA8, SceneChannel::BaseChannel)};
}

QJsonArray topLevelArray(const QByteArray& text)
{
    // Malformed text gives a null document, for which isArray() is false, so a damaged file and
    // one holding a single object both end as an empty list.
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? document.array() : QJsonArray();
}

} // namespace

double ScenePreset::clampSize(double value)
{
    // NaN needs its own test: its comparisons are all false, so std::clamp would hand it back
    // unchanged. Otherwise 0 becomes 1 and 20000 becomes 16384.
    if (std::isnan(value))
        return MinimumSize;
    return std::clamp(value, MinimumSize, MaximumSize);
}

Unit ScenePreset::unitFromText(const QString& text)
{
    if (text == QLatin1String("in"))
        return Inch;
    if (text == QLatin1String("mm"))
        return Millimeter;
    if (text == QLatin1String("cm"))
        return Centimeter;
    if (text == QLatin1String("pt"))
        return Point;
    return Pixel;
}

QString ScenePreset::unitText(Unit unit)
{
    switch (unit) {
    case Inch: return QStringLiteral("in");
    case Millimeter: return QStringLiteral("mm");
    case Centimeter: return QStringLiteral("cm");
    case Point: return QStringLiteral("pt");
    // Units other than the four above are written as "px", which unitFromText reads back as Pixel.
    default: return QStringLiteral("px");
    }
}

ScenePreset::ScenePreset(const QJsonObject& object)
    : color(opaqueWhite()), channels(baseChannelList())
{
    if (object.contains(QLatin1String("name")))
        name = object.value(QLatin1String("name")).toString();
    // The size has no contains() test: a missing or non-numeric value reads as 0.0, and clampSize
    // raises it to 1.
    width = clampSize(object.value(QLatin1String("width")).toDouble());
    height = clampSize(object.value(QLatin1String("height")).toDouble());
    if (object.contains(QLatin1String("dpi")))
        dpi = object.value(QLatin1String("dpi")).toInt();
    if (object.contains(QLatin1String("color"))) {
        QColor parsed;
        parsed.setNamedColor(object.value(QLatin1String("color")).toString());
        // A text no colour reads as leaves the default white in place.
        if (parsed.isValid()) {
            Color read;
            read.fromQColor(parsed.toRgb());
            color = read;
        }
    }
    if (object.contains(QLatin1String("transparent")))
        transparent = object.value(QLatin1String("transparent")).toBool();
    if (object.contains(QLatin1String("alignment"))) {
        const int value = object.value(QLatin1String("alignment")).toInt();
        // Positions run from 0 to 8; a stored 9 or -1 falls back to 0.
        alignment = value >= 0 && value <= 8 ? value : 0;
    }
    mode = object.value(QLatin1String("mode")).toInt();
    if (object.contains(QLatin1String("channels"))) {
        // The default base channel goes before the stored ones are read, so an empty array gives a
        // preset without channels, while a missing key keeps the base channel.
        channels.clear();
        const QJsonArray list = object.value(QLatin1String("channels")).toArray();
        // The file keeps no ids: a channel takes the id its place gives it
        // in a scene (1, 2, 4, 8, then none), so a preset read back equals
        // the one recorded from the scene it made.
        for (const QJsonValue& entry : list) {
            const QJsonObject channel = entry.toObject();
            // Taken before the append, so it is the new channel's own place: the third entry has
            // at = 2 and gets id 4, the fifth has at = 4 and gets 0.
            const int at = channels.size();
            channels.append(SceneChannel(channel.value(QLatin1String("name")).toString(),
                                         PixelFormat(channel.value(QLatin1String("format")).toInt()),
                                         at < 4 ? SceneChannel::BaseChannel << at : 0u));
        }
    }
    if (object.contains(QLatin1String("unit")))
        unit = unitFromText(object.value(QLatin1String("unit")).toString());

    // The label is built last because it needs the clamped size and the parsed unit. An unnamed
    // preset of 1920 by 1080 reads "1920 x 1080" plus the unit's suffix; six significant digits
    // also drop trailing zeros, so 210.0 shows as "210".
    if (!name.isEmpty()) {
        label = name;
    } else {
        label = QString::number(width, 'g', 6) + QStringLiteral(" x ") + QString::number(height, 'g', 6);
        if (unit != NoUnit)
            label += UnitManager::unitSuffix(unit);
    }
}

QJsonObject ScenePreset::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("width"), width);
    object.insert(QStringLiteral("height"), height);
    object.insert(QStringLiteral("dpi"), dpi);
    object.insert(QStringLiteral("color"), QColor(color).name());
    object.insert(QStringLiteral("transparent"), transparent);
    object.insert(QStringLiteral("alignment"), int(alignment));
    object.insert(QStringLiteral("mode"), mode);
    QJsonArray list;
    for (const SceneChannel& channel : channels) {
        QJsonObject entry;
        entry.insert(QStringLiteral("name"), channel.name());
        entry.insert(QStringLiteral("format"), int(channel.format()));
        list.append(entry);
    }
    object.insert(QStringLiteral("channels"), list);
    object.insert(QStringLiteral("unit"), unitText(unit));
    return object;
}

bool ScenePreset::operator==(const ScenePreset& other) const
{
    return width == other.width && height == other.height && color == other.color
        && transparent == other.transparent && unit == other.unit && dpi == other.dpi
        && alignment == other.alignment && mode == other.mode && channels == other.channels;
}

ScenePresetCategory::ScenePresetCategory(const QJsonObject& object)
{
    name = object.value(QLatin1String("category")).toString();
    const QJsonArray list = object.value(QLatin1String("presets")).toArray();
    for (const QJsonValue& entry : list)
        presets.append(ScenePreset(entry.toObject()));
}

QString shippedPresetsPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/scene-presets.json");
}

QString recentPresetsPath()
{
    return core::appDataPath() + QStringLiteral("/recent-presets.json");
}

QList<ScenePresetCategory> readShippedPresets(const QByteArray& text)
{
    QList<ScenePresetCategory> categories;
    const QJsonArray list = topLevelArray(text);
    for (const QJsonValue& entry : list)
        categories.append(ScenePresetCategory(entry.toObject()));
    return categories;
}

ScenePresetCategory readRecentPresets(const QByteArray& text)
{
    ScenePresetCategory recent;
    recent.name = QStringLiteral("Recent");
    recent.isRecent = true;
    const QJsonArray list = topLevelArray(text);
    for (int i = 0; i < list.size(); ++i) {
        // An entry that is no object still becomes a preset, with the fallback values, so
        // recentIndex stays equal to the position in the file.
        ScenePreset preset(list.at(i).toObject());
        preset.recentIndex = i;
        recent.presets.append(preset);
    }
    return recent;
}

QList<ScenePresetCategory> loadScenePresetCategories(bool* shippedRead)
{
    // The recent category has to come first, since recordRecentPreset looks for it only at the
    // front. If its file does not open, no such category is added.
    QList<ScenePresetCategory> categories;
    QFile recent(recentPresetsPath());
    if (recent.open(QIODevice::ReadOnly | QIODevice::Text)) {
        categories.append(readRecentPresets(recent.readAll()));
        recent.close();
    }
    QFile shipped(shippedPresetsPath());
    const bool opened = shipped.open(QIODevice::ReadOnly | QIODevice::Text);
    if (opened) {
        categories.append(readShippedPresets(shipped.readAll()));
        shipped.close();
    } else {
        qDebug() << "Could not load";
    }
    // This reports that the file opened, not that its text held any categories.
    if (shippedRead)
        *shippedRead = opened;
    return categories;
}

bool recordRecentPreset(const QList<ScenePresetCategory>& categories, const ScenePreset& preset,
                        int loadedRecentIndex)
{
    // The changes are made to a copy, so the caller's categories keep their old order and
    // recentIndex values until they are loaded again.
    QVector<ScenePreset> list;
    if (!categories.isEmpty() && categories.first().isRecent)
        list = categories.first().presets;
    // Equality ignores the name, so a preset that differs from the leading one in name alone
    // counts as already recorded and nothing is written.
    if (!list.isEmpty() && list.first() == preset)
        return true;
    // Room is made before the prepend. With 12 entries and loaded index 4, entry 4 goes and the
    // list is 12 long again; with index -1 the oldest, entry 11, goes instead. An index past the
    // end is treated like -1.
    if (loadedRecentIndex >= 0 && loadedRecentIndex < list.size())
        list.remove(loadedRecentIndex);
    else if (list.size() >= MaxRecentPresets)
        list.remove(list.size() - 1);
    list.prepend(preset);

    QJsonArray array;
    for (const ScenePreset& entry : qAsConst(list))
        array.append(entry.toJson());
    // Written aside and renamed into place: a crash mid-write leaves the
    // old list, never an empty one.
    QDir().mkpath(core::appDataPath());
    // QSaveFile does not create missing folders, hence the mkpath before it.
    QSaveFile file(recentPresetsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QByteArray bytes = QJsonDocument(array).toJson();
    // A failed write returns -1 and a partial one a smaller count; either way the new content is
    // dropped and the old file stays.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return commitSaveFile(file);
}

} // namespace krel
