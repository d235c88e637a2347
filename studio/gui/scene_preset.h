#pragma once
// The stored values of a new scene and their two files: the categories the
// program ships ("scene-presets.json" beside the program, read only) and
// the scenes the user created last ("recent-presets.json" in the
// application-data folder, newest first). The create-scene dialog is their
// only reader and writer.
//
// Threading: GUI thread only.

#include "kernel/raster/color.h"
#include "studio/graph/scene_channel.h"
#include "studio/parameters/unit_manager.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVector>

namespace krel {

class ScenePreset
{
public:
    // The size fields' range: a preset is brought into it when read, so no
    // page and no scene is ever made from a size outside it.
    static constexpr double MinimumSize = 1.0;
    static constexpr double MaximumSize = 16384.0;
    // The resolution of a preset that names none.
    static constexpr int DefaultDpi = 72;

    ScenePreset() = default;
    explicit ScenePreset(const QJsonObject& object);

    // All ten keys; the colour as six hex digits, so its alpha is not kept.
    QJsonObject toJson() const;

    // Size, colour, flags, unit, dpi, alignment, mode and channels; the name,
    // label and recent position take no part.
    bool operator==(const ScenePreset& other) const;
    bool operator!=(const ScenePreset& other) const { return !(*this == other); }

    // The size clamped into the size fields' range; a size that is no
    // number becomes the smallest.
    static double clampSize(double value);
    // "in", "mm", "cm", "pt"; any other text is Pixel.
    static Unit unitFromText(const QString& text);
    static QString unitText(Unit unit);

    QString name;
    QString label;
    qint32 alignment = 0;
    Color color;
    QList<SceneChannel> channels;
    bool transparent = false;
    double width = 0.0;
    double height = 0.0;
    int recentIndex = -1;
    Unit unit = NoUnit;
    int dpi = DefaultDpi;
    int mode = 0;
};

class ScenePresetCategory
{
public:
    ScenePresetCategory() = default;
    explicit ScenePresetCategory(const QJsonObject& object);

    QVector<ScenePreset> presets;
    QString name;
    bool isRecent = false;
};

// Where the two files live.
QString shippedPresetsPath();
QString recentPresetsPath();

// The categories as the create-scene dialog shows them: "Recent" first when
// the recent file opens, then the shipped ones. `shippedRead` tells whether
// the shipped file opened.
QList<ScenePresetCategory> loadScenePresetCategories(bool* shippedRead = nullptr);
// The categories of one file's text: a top-level array of category objects
// (shipped) or of preset objects (recent). Text that is no array reads as
// an empty one.
QList<ScenePresetCategory> readShippedPresets(const QByteArray& text);
ScenePresetCategory readRecentPresets(const QByteArray& text);

// Puts `preset` at the front of the recent list and writes the file, unless
// it already leads the list. `loadedRecentIndex` is the position of the
// preset the dialog had loaded when it came from the recent list (else -1):
// that entry moves to the front; otherwise the list keeps at most 12. The
// file is replaced whole or not at all; false when it could not be written
// (nothing is reported to the user).
bool recordRecentPreset(const QList<ScenePresetCategory>& categories, const ScenePreset& preset,
                        int loadedRecentIndex);

} // namespace krel
