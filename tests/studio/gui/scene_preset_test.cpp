// Scene presets: how a preset object reads and writes, how presets compare,
// and how the recent list is recorded in its file.

#include "studio/core/core.h"
#include "studio/gui/scene_preset.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace krel {
namespace scene_preset_test {

// Text that does not parse gives a null document, whose object() is empty. A slip in a test's JSON
// therefore does not fail here but shows up as a preset full of defaults.
ScenePreset read(const char* json)
{
    return ScenePreset(QJsonDocument::fromJson(QByteArray(json)).object());
}

Color opaqueWhite()
{
    return Color(1.0, 1.0, 1.0, 0.0, 1.0);
}

// Without a "unit" key the preset has NoUnit and its label ends after the numbers. That state does
// not survive writing: toJson() puts "px", so the preset read back is labelled "1024 x 768 px".
TEST(ScenePreset, AMinimalObjectReadsWithTheDefaults)
{
    const ScenePreset preset = read(R"({"width":1024,"height":768})");
    EXPECT_EQ(preset.label, QStringLiteral("1024 x 768"));
    EXPECT_EQ(preset.unit, NoUnit);
    EXPECT_EQ(preset.alignment, 0);
    EXPECT_EQ(preset.color, opaqueWhite());
    EXPECT_FALSE(preset.transparent);
    EXPECT_EQ(preset.mode, 0);
    EXPECT_EQ(preset.dpi, 72) << "a preset without a resolution gets 72";
    EXPECT_EQ(preset.recentIndex, -1);
    ASSERT_EQ(preset.channels.size(), 1);
    EXPECT_EQ(preset.channels.first(), SceneChannel(QStringLiteral("Base"), RGBA8, 1));

    const QJsonObject written = preset.toJson();
    EXPECT_EQ(written.size(), 10);
    EXPECT_EQ(written.value(QStringLiteral("unit")).toString(), QStringLiteral("px"));
    const ScenePreset again(written);
    EXPECT_EQ(again.label, QStringLiteral("1024 x 768 px"));
}

// Default construction is not the same as reading an empty object. This one has no channels and a
// width of 0, while an object without keys reads as 1 x 1 with its defaults filled in.
TEST(ScenePreset, ADefaultPresetIsEmpty)
{
    const ScenePreset preset;
    EXPECT_TRUE(preset.channels.isEmpty());
    EXPECT_EQ(preset.color, Color(0.0, 0.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(preset.width, 0.0);
    EXPECT_EQ(preset.recentIndex, -1);
}

// One unit text, the unit it reads as and the text written back; the first and last differ where
// the text is not recognised.
struct UnitCase
{
    const char* text;
    Unit unit;
    const char* written;
};

class PresetUnitTest : public ::testing::TestWithParam<UnitCase>
{
};

// Matching is case sensitive, and a text that is unknown reads as Pixel: "MM" and "feet" both come
// back as "px". A missing unit is a different case and gives NoUnit.
TEST_P(PresetUnitTest, UnitTextsAreMatchedExactly)
{
    const UnitCase c = GetParam();
    // The unit text is spliced into the JSON as it is, so a case must not hold quotes or
    // backslashes.
    const QByteArray json = QByteArray(R"({"width":1,"height":1,"unit":")") + c.text + "\"}";
    const ScenePreset preset(QJsonDocument::fromJson(json).object());
    EXPECT_EQ(preset.unit, c.unit);
    EXPECT_EQ(preset.toJson().value(QStringLiteral("unit")).toString(), QString::fromLatin1(c.written));
}

INSTANTIATE_TEST_SUITE_P(Texts, PresetUnitTest,
                         ::testing::Values(UnitCase{"in", Inch, "in"}, UnitCase{"mm", Millimeter, "mm"},
                                           UnitCase{"cm", Centimeter, "cm"}, UnitCase{"pt", Point, "pt"},
                                           UnitCase{"px", Pixel, "px"}, UnitCase{"MM", Pixel, "px"},
                                           UnitCase{"feet", Pixel, "px"}));

struct FieldCase
{
    const char* json;
    double width;
    double height;
    qint32 alignment;
};

class PresetFieldTest : public ::testing::TestWithParam<FieldCase>
{
};

// Sizes are brought into the size fields' range, alignments into 0..8.
TEST_P(PresetFieldTest, OutOfRangeValuesAreBroughtIn)
{
    const FieldCase c = GetParam();
    const ScenePreset preset = read(c.json);
    EXPECT_EQ(preset.width, c.width);
    EXPECT_EQ(preset.height, c.height);
    EXPECT_EQ(preset.alignment, c.alignment);
}

// The two kinds of field treat bad values differently. Sizes go to the nearest limit: 0 and -5
// become 1, 100000 and 16384.5 become 16384, and a missing or non-numeric width becomes 1. An
// alignment outside its range falls back to 0, so 9 gives 0 and not 8.
INSTANTIATE_TEST_SUITE_P(
    Values, PresetFieldTest,
    ::testing::Values(FieldCase{R"({"width":10,"height":20,"alignment":9})", 10, 20, 0},
                      FieldCase{R"({"width":10,"height":20,"alignment":-1})", 10, 20, 0},
                      FieldCase{R"({"width":10,"height":20,"alignment":8})", 10, 20, 8},
                      FieldCase{R"({"height":20})", 1, 20, 0},
                      FieldCase{R"({"width":0,"height":-5})", 1, 1, 0},
                      FieldCase{R"({"width":"wide","height":20})", 1, 20, 0},
                      FieldCase{R"({"width":100000,"height":16384.5})", 16384, 16384, 0}));

TEST(ScenePreset, ColoursReadWithAlphaAndWriteWithout)
{
    // Eight digits are read as alpha, red, green, blue. Alpha 0x80 is 128 / 255, about 0.502,
    // hence the tolerance of 0.01. The written form has six digits, so a reread colour would be
    // opaque.
    const ScenePreset red = read(R"({"width":1,"height":1,"color":"#80ff0000"})");
    EXPECT_DOUBLE_EQ(red.color.red(), 1.0);
    EXPECT_DOUBLE_EQ(red.color.green(), 0.0);
    EXPECT_NEAR(red.color.alpha(), 0.5, 0.01);
    EXPECT_EQ(red.toJson().value(QStringLiteral("color")).toString(), QStringLiteral("#ff0000"));

    // Colour names are accepted too; the blue part of steelblue is 180 of 255.
    EXPECT_NEAR(read(R"({"width":1,"height":1,"color":"steelblue"})").color.blue(), 180 / 255.0, 1e-9);
    EXPECT_EQ(read(R"({"width":1,"height":1,"color":"no colour"})").color, opaqueWhite())
        << "a colour text that does not parse reads as opaque white";
}

TEST(ScenePreset, ChannelsReadWithTheIdsOfTheirPlaces)
{
    // Ids double with the place: 1, 2, 4, 8, then 0 for the fifth. The bare 7 is not an object,
    // yet it keeps its place as a nameless channel with id 4, so the entries after it do not move
    // up.
    const ScenePreset preset = read(R"({"width":1,"height":1,"channels":[{"name":"Main","format":8},)"
                                    R"({"name":"Mask","format":16},7,{"name":"D"},{"name":"E"}]})");
    ASSERT_EQ(preset.channels.size(), 5);
    EXPECT_EQ(preset.channels.at(0), SceneChannel(QStringLiteral("Main"), PixelFormat(8), 1));
    EXPECT_EQ(preset.channels.at(1), SceneChannel(QStringLiteral("Mask"), PixelFormat(16), 2));
    EXPECT_EQ(preset.channels.at(2).name(), QString());
    EXPECT_EQ(preset.channels.at(2).id(), 4u);
    EXPECT_EQ(preset.channels.at(3).id(), 8u);
    EXPECT_EQ(preset.channels.at(4).id(), 0u) << "a scene has no id beyond the fourth channel";
}

TEST(ScenePreset, ALabelWithoutNameShowsSizeAndUnit)
{
    // Fractions are shown only where there are any, so 8.5 keeps its decimal and 11 stays bare. A
    // given name replaces the whole text, unit included.
    EXPECT_EQ(read(R"({"width":8.5,"height":11,"unit":"in"})").label, QStringLiteral("8.5 x 11 in"));
    EXPECT_EQ(read(R"({"name":"Letter","width":8.5,"height":11,"unit":"in"})").label, QStringLiteral("Letter"));
}

TEST(ScenePreset, PresetsCompareByTheirValues)
{
    ScenePreset a = read(R"({"name":"One","width":100,"height":50,"dpi":300,"color":"#336699"})");
    ScenePreset b = read(R"({"name":"Two","width":100,"height":50,"dpi":300,"color":"#336699"})");
    b.recentIndex = 3;
    EXPECT_TRUE(a == b) << "name, label and recent position take no part";
    b.color.format = Color::HSV;
    EXPECT_TRUE(a == b) << "the colour format takes no part";
    b.dpi = 72;
    EXPECT_FALSE(a == b);
    // The assignment undoes the earlier changes, so the added channel is the only difference left
    // to compare.
    b = a;
    b.channels.append(SceneChannel(QStringLiteral("Extra"), RGBA8, 2));
    EXPECT_FALSE(a == b);
}

TEST(ScenePresetCategory, CategoriesReadTheirPresetsInOrder)
{
    // Each of the three entries yields a category, even the number-named one and the bare string,
    // so a bad entry does not shift the ones after it. Text that fails to parse, or whose top
    // level is not an array, yields none at all.
    const QList<ScenePresetCategory> categories = readShippedPresets(
        R"([{"category":"Web","presets":[{"name":"A","width":1,"height":2},3]},{"category":5},"x"])");
    ASSERT_EQ(categories.size(), 3);
    EXPECT_EQ(categories.at(0).name, QStringLiteral("Web"));
    EXPECT_FALSE(categories.at(0).isRecent);
    ASSERT_EQ(categories.at(0).presets.size(), 2);
    EXPECT_EQ(categories.at(0).presets.at(0).name, QStringLiteral("A"));
    EXPECT_EQ(categories.at(0).presets.at(1).label, QStringLiteral("1 x 1")) << "a non-object reads as empty";
    EXPECT_EQ(categories.at(1).name, QString());
    EXPECT_TRUE(categories.at(1).presets.isEmpty());
    EXPECT_TRUE(readShippedPresets("{not json").isEmpty());
    EXPECT_TRUE(readShippedPresets(R"({"category":"Web"})").isEmpty());

    // The recent file is a flat array of presets without categories. Each preset's recentIndex is
    // its place in that array, which is what recordRecentPreset() is later handed to move it.
    const ScenePresetCategory recent = readRecentPresets(R"([{"width":5,"height":6},{"width":7,"height":8}])");
    EXPECT_TRUE(recent.isRecent);
    EXPECT_EQ(recent.name, QStringLiteral("Recent"));
    ASSERT_EQ(recent.presets.size(), 2);
    EXPECT_EQ(recent.presets.at(1).recentIndex, 1);
    EXPECT_TRUE(readRecentPresets("garbage").presets.isEmpty());
}

// These tests work on the real recent file under the application data path, so it is removed both
// before and after each test.
class RecentPresetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(core::appDataPath());
        QFile::remove(recentPresetsPath());
    }
    void TearDown() override { QFile::remove(recentPresetsPath()); }

    // The width is set after reading, so the label still carries the 1 from the JSON. That does no
    // harm, as labels take no part in comparing presets.
    static ScenePreset sized(double width)
    {
        ScenePreset preset = read(R"({"width":1,"height":100,"unit":"px"})");
        preset.width = width;
        return preset;
    }

    // A file that is missing or cannot be opened reads as empty bytes.
    static QByteArray fileText()
    {
        QFile file(recentPresetsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The categories as the dialog reads them.
    static QList<ScenePresetCategory> recentCategories()
    {
        // Without a file the list has no recent category at all, rather than one without presets;
        // the first recording in each test starts from that.
        QList<ScenePresetCategory> categories;
        if (QFile::exists(recentPresetsPath()))
            categories.append(readRecentPresets(fileText()));
        return categories;
    }

    static QList<double> widths()
    {
        QList<double> result;
        const QJsonArray list = QJsonDocument::fromJson(fileText()).array();
        for (const QJsonValue& entry : list)
            result.append(entry.toObject().value(QStringLiteral("width")).toDouble());
        return result;
    }

    // Widths are recorded from 12 down to 1 and each goes to the front, so the file ends up in the
    // order 1 to 12 with 12 the oldest. The categories are read again for every call to include
    // what was just written. A failed ASSERT leaves only this helper, not the calling test.
    void writeTwelve()
    {
        for (int i = 12; i >= 1; --i)
            ASSERT_TRUE(recordRecentPreset(recentCategories(), sized(i), -1));
        ASSERT_EQ(widths().size(), 12);
    }
};

TEST_F(RecentPresetsTest, RecordingTheSameValuesTwiceLeavesTheFileAlone)
{
    ASSERT_TRUE(recordRecentPreset(recentCategories(), sized(640), -1));
    const QByteArray first = fileText();
    EXPECT_TRUE(first.startsWith("[\n")) << "written in the indented form";
    // Only the name differs, and names are not compared, so the preset counts as already recorded
    // and the bytes must stay identical.
    ScenePreset same = sized(640);
    same.name = QStringLiteral("named differently");
    ASSERT_TRUE(recordRecentPreset(recentCategories(), same, -1));
    EXPECT_EQ(fileText(), first);
    EXPECT_EQ(widths(), QList<double>({640}));
}

// A scene of two channels (ids 1 and 2) recorded twice is one entry: the
// entry read back from the file carries the same ids.
TEST_F(RecentPresetsTest, APresetOfSeveralChannelsIsRecordedOnce)
{
    ScenePreset made = sized(640);
    made.channels = {SceneChannel(QStringLiteral("Base"), RGBA8, 1), SceneChannel(QStringLiteral("Glow"), RGBA8, 2)};
    ASSERT_TRUE(recordRecentPreset(recentCategories(), made, -1));
    const QByteArray first = fileText();
    ASSERT_TRUE(recordRecentPreset(recentCategories(), made, -1));
    EXPECT_EQ(fileText(), first);
    EXPECT_EQ(widths(), QList<double>({640}));
}

TEST_F(RecentPresetsTest, ANewPresetDropsTheOldestOfTwelve)
{
    writeTwelve();
    ASSERT_TRUE(recordRecentPreset(recentCategories(), sized(500), -1));
    // 500 takes the front and 12, the last and oldest, falls out, keeping the list at twelve.
    EXPECT_EQ(widths(), QList<double>({500, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(RecentPresetsTest, ARecentPresetMovesToTheFront)
{
    writeTwelve();
    const QList<ScenePresetCategory> categories = recentCategories();
    // Index 4 holds the width 5. Passing that index instead of -1 moves the entry, so the list
    // keeps all twelve and none is dropped.
    const ScenePreset fifth = categories.first().presets.at(4);
    EXPECT_EQ(fifth.recentIndex, 4);
    ASSERT_TRUE(recordRecentPreset(categories, fifth, fifth.recentIndex));
    EXPECT_EQ(widths(), QList<double>({5, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(RecentPresetsTest, AnUnwritableFileIsLeftAsItWas)
{
    // A folder sitting at the file's path makes opening it for writing fail for any user, which
    // changed permissions would not do.
    ASSERT_TRUE(QDir().mkpath(recentPresetsPath()));
    EXPECT_FALSE(recordRecentPreset({}, sized(5), -1));
    EXPECT_TRUE(QFileInfo(recentPresetsPath()).isDir());
    // TearDown uses QFile::remove(), which does not remove folders, so the test has to clear this
    // one itself.
    QDir(recentPresetsPath()).removeRecursively();
}

} // namespace scene_preset_test
} // namespace krel
