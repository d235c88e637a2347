// The settings store: reading, typing, overriding, changing and writing
// back settings files.

#include "support/log_capture.h"

#include "studio/core/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace krel {
namespace settings_test {
// Returns the path even if the file could not be opened. Such a failure then shows up in the
// caller, where loading the file fails.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    // QFile doesn't create folders, so a name such as sub/a.json needs its folder made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// A file that can't be opened gives the same empty result as an empty file, so tests that care
// about the difference check for existence separately.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parsed objects are compared instead of text, so key order and white space in the saved file
// don't matter. A missing or broken file comes out as an empty object.
QJsonObject readJson(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// The type codes in the table are 1 for color, 2 for double, 3 for int, 4 for bool and 5 for
// string. Code 0 has two uses, told apart by ok: with true the entry is kept as text of unknown
// type, with false the conversion failed.
struct EntryCase {
    const char* json;       // the entry object
    bool ok;                // conversion succeeds
    int type;               // resulting type code
    const char* written;    // the entry written back (when ok)
};

class SettingEntry : public ::testing::TestWithParam<EntryCase> {};

// Takes one entry through both directions: JSON to setting, then setting back to JSON. A failed
// conversion has no written form to compare, so it must leave exactly one log message instead.
TEST_P(SettingEntry, ConvertsAndWritesBack)
{
    const EntryCase& c = GetParam();
    bool ok = false;
    test::LogCapture log;
    // The 3 is the source number handed in. It must come back in the result even when the
    // conversion fails, and it has nothing to do with the type code 3.
    const SettingData data = jsonToSetting(QJsonDocument::fromJson(c.json).object(), 3, &ok);
    EXPECT_EQ(ok, c.ok) << c.json;
    EXPECT_EQ(data.type, c.type) << c.json;
    EXPECT_EQ(data.source, 3);
    if (c.ok)
        EXPECT_EQ(settingToJson(data), QJsonDocument::fromJson(c.written).object()) << c.json;
    else
        EXPECT_EQ(log.messages().size(), 1) << c.json;
}

// Type names are accepted in different cases and spellings but written back in one form, so
// Integer becomes int and float becomes double. Values aren't converted across JSON types: the
// string "5" is no int and the number 1 is no bool. Colours lose their alpha, so #80ff8000 is
// written as #ff8000. An unrecognised or absent type keeps the value as text, so the number 3
// becomes "3", and additional members such as extra are dropped.
INSTANTIATE_TEST_SUITE_P(
    Types, SettingEntry,
    ::testing::Values(
        EntryCase{R"({"type":"INT","value":2.7})", true, 3, R"({"type":"int","value":2})"},
        EntryCase{R"({"type":"Integer","value":-4})", true, 3, R"({"type":"int","value":-4})"},
        EntryCase{R"({"type":"int","value":"5"})", false, 0, ""},
        EntryCase{R"({"type":"Double","value":0.5})", true, 2, R"({"type":"double","value":0.5})"},
        EntryCase{R"({"type":"float","value":2})", true, 2, R"({"type":"double","value":2})"},
        EntryCase{R"({"type":"double","value":true})", false, 0, ""},
        EntryCase{R"({"type":"BOOL","value":true})", true, 4, R"({"type":"bool","value":true})"},
        EntryCase{R"({"type":"boolean","value":1})", false, 0, ""},
        EntryCase{R"({"type":"color","value":"#FF8000"})", true, 1, R"({"type":"color","value":"#ff8000"})"},
        EntryCase{R"({"type":"Color","value":"#80ff8000"})", true, 1, R"({"type":"color","value":"#ff8000"})"},
        EntryCase{R"({"type":"color","value":"red"})", true, 1, R"({"type":"color","value":"#ff0000"})"},
        EntryCase{R"({"type":"color","value":"nocolour"})", false, 0, ""},
        EntryCase{R"({"type":"color","value":12})", false, 0, ""},
        EntryCase{R"({"type":"string","value":"abc"})", true, 5, R"({"type":"string","value":"abc"})"},
        EntryCase{R"({"type":"strnig","value":3})", true, 0, R"({"type":"unknown","value":"3"})"},
        EntryCase{R"({"value":"x","extra":1})", true, 0, R"({"type":"unknown","value":"x"})"}));

TEST(Settings, IntegerWithFractionReadsAsWholeNumber)
{
    QTemporaryDir dir;
    Settings settings;
    ASSERT_TRUE(settings.loadFromFile(writeFile(dir, "s.json", R"({"k":{"type":"INT","value":2.7}})")));
    EXPECT_EQ(settings.getValue("k").toInt(), 2);
}

// One bad entry doesn't fail the load: loadFromFile still returns true and j is kept. Saving
// writes only what the store holds, so k also disappears from the file on disk.
TEST(Settings, UnconvertibleEntryIsLoggedAndDropped)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "s.json", R"({"k":{"type":"int","value":"5"},"j":{"type":"int","value":1}})");
    Settings settings;
    test::LogCapture log;
    ASSERT_TRUE(settings.loadFromFile(path));
    EXPECT_TRUE(log.contains("Cannot convert: 'QJsonValue(string, \"5\")' to double"));
    EXPECT_TRUE(log.contains("Could not insert 'k'  value: QVariant(QString, \"5\")"));
    EXPECT_FALSE(settings.exists("k"));
    settings.saveToFiles();
    EXPECT_EQ(readJson(path), QJsonDocument::fromJson(R"({"j":{"type":"int","value":1}})").object());
}

// Load order decides priority. The user file is read first with k as 1, so the plugin's k of 9 is
// refused with a log message. Saving then leaves the plugin file with p alone, because the refused
// entry never entered the store.
TEST(Settings, FirstFileKeepsAKeyAndEachFileGetsItsOwnEntriesBack)
{
    QTemporaryDir dir;
    const QString user = writeFile(dir, "user.json", R"({"k":{"type":"int","value":1}})");
    const QString plugin = writeFile(dir, "plugin.json", R"({"k":{"type":"int","value":9},"p":{"type":"bool","value":false}})");
    Settings settings;
    QSignalSpy changed(&settings, &Settings::settingsChanged);
    ASSERT_TRUE(settings.loadFromFile(user));
    test::LogCapture log;
    ASSERT_TRUE(settings.loadFromFile(plugin));
    // One signal for each successful load, including the second, where one of the two entries was
    // refused.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(log.contains("Setting 'k' cannot be overridden."));
    EXPECT_EQ(settings.getValue("k").toInt(), 1);
    EXPECT_EQ(settings.size(), 2);

    // p came from the plugin file and keeps that origin when its value changes, so the new value
    // is written there and not to the user file.
    settings.setValue("p", true);
    settings.saveToFiles();
    EXPECT_EQ(readJson(user), QJsonDocument::fromJson(R"({"k":{"type":"int","value":1}})").object());
    EXPECT_EQ(readJson(plugin), QJsonDocument::fromJson(R"({"p":{"type":"bool","value":true}})").object());
}

// A file that failed to parse must not become a target for saving, or a user's typing mistake
// would cost them the rest of the file.
TEST(Settings, UnparsableFileIsNeverRewritten)
{
    QTemporaryDir dir;
    const QByteArray broken = "{\"k\": {\"type\": \"int\", \"value\": 1}, oops";
    const QString bad = writeFile(dir, "bad.json", broken);
    const QString good = writeFile(dir, "good.json", R"({"g":{"type":"int","value":4}})");
    Settings settings;
    test::LogCapture log;
    EXPECT_FALSE(settings.loadFromFile(bad));
    EXPECT_TRUE(log.contains("Json could not be parsed."));
    ASSERT_TRUE(settings.loadFromFile(good));
    settings.setValue("g", 5);
    settings.saveToFiles();
    // Compares raw bytes, since readJson would turn any broken text into an empty object and hide
    // a change.
    EXPECT_EQ(readFile(bad), broken);
    EXPECT_EQ(readJson(good), QJsonDocument::fromJson(R"({"g":{"type":"int","value":5}})").object());
}

// An absent file is an ordinary case: the load returns false without logging, and a later save
// must not create the file.
TEST(Settings, MissingFileIsSkippedSilently)
{
    QTemporaryDir dir;
    Settings settings;
    test::LogCapture log;
    EXPECT_FALSE(settings.loadFromFile(dir.filePath("none.json")));
    EXPECT_TRUE(log.messages().isEmpty());
    settings.saveToFiles();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.json")));
}

// The file that can't be written is loaded first, so the second file is only saved if the loop
// carries on after the failure.
TEST(Settings, WriteBackGoesOnAfterAFileThatCannotBeWritten)
{
    QTemporaryDir dir;
    const QString gone = writeFile(dir, "sub/a.json", R"({"a":{"type":"int","value":1}})");
    const QString kept = writeFile(dir, "b.json", R"({"b":{"type":"int","value":2}})");
    Settings settings;
    ASSERT_TRUE(settings.loadFromFile(gone));
    ASSERT_TRUE(settings.loadFromFile(kept));
    settings.setValue("b", 3);
    // Removing the whole folder makes opening the file for writing fail, since QFile won't create
    // the missing folder.
    ASSERT_TRUE(QDir(dir.filePath("sub")).removeRecursively());
    test::LogCapture log;
    settings.saveToFiles();
    EXPECT_TRUE(log.contains("Could not open file: " + gone));
    EXPECT_EQ(readJson(kept), QJsonDocument::fromJson(R"({"b":{"type":"int","value":3}})").object());
}

TEST(Settings, SetValueSignalsOnlyChangesAndCodeEntriesAreNotSaved)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "s.json", R"({"k":{"type":"int","value":1}})");
    Settings settings;
    ASSERT_TRUE(settings.loadFromFile(path));
    QSignalSpy values(&settings, &Settings::valueChanged);
    QSignalSpy changed(&settings, &Settings::settingsChanged);
    // Writing back the value already stored is no change and must stay silent.
    settings.setValue("k", settings.getValue("k"));
    EXPECT_EQ(values.count(), 0);
    // A value set from code is rounded to the entry's int type, so 4.6 is saved as 5 below.
    // Reading from a file cuts the fraction off instead, where 2.7 gives 2.
    settings.setValue("k", 4.6);
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values[0][0].toByteArray(), QByteArray("k"));
    // A new key announces its value through valueChanged, but settingsChanged stays silent. The
    // entry belongs to no file, so it is readable in the store and absent from the saved JSON.
    settings.setValue("fresh", 1);
    EXPECT_EQ(values.count(), 2);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(settings.exists("fresh"));
    settings.saveToFiles();
    EXPECT_EQ(readJson(path), QJsonDocument::fromJson(R"({"k":{"type":"int","value":5}})").object());
}

// The fallback passed to getValue is returned only for a missing key; without one the result is an
// invalid QVariant. getColor also reads a string entry that holds a colour, and gives an invalid
// QColor for a missing key.
TEST(Settings, GetValueAndColors)
{
    QTemporaryDir dir;
    Settings settings;
    ASSERT_TRUE(settings.loadFromFile(writeFile(dir, "s.json", R"({"c":{"type":"color","value":"#102030"},"s":{"type":"string","value":"#405060"}})")));
    EXPECT_EQ(settings.getValue("none", 7).toInt(), 7);
    EXPECT_FALSE(settings.getValue("none").isValid());
    EXPECT_EQ(settings.getColor("c"), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(settings.getColor("s"), QColor(0x40, 0x50, 0x60));
    EXPECT_FALSE(settings.getColor("none").isValid());
}

struct ScaleCase {
    Qt::KeyboardModifiers modifiers;
    double expected;
};

class ParameterScale : public ::testing::TestWithParam<ScaleCase> {};

// The file sets 3 and 0.5, which differ from the defaults of 2.5 and 0.25. The test therefore also
// shows that init(), called after the load, leaves loaded values in place.
TEST_P(ParameterScale, FollowsModifiers)
{
    QTemporaryDir dir;
    Settings settings;
    ASSERT_TRUE(settings.loadFromFile(writeFile(dir, "s.json",
        R"({"krel.settings.parameter.scale.increase":{"type":"double","value":3},
            "krel.settings.parameter.scale.decrease":{"type":"double","value":0.5}})")));
    settings.init();
    EXPECT_DOUBLE_EQ(settings.parameterScale(GetParam().modifiers), GetParam().expected);
}

// Control selects the increase and Alt the decrease. With both held Alt wins, giving 0.5 and not
// the product 1.5; Shift alone changes nothing.
INSTANTIATE_TEST_SUITE_P(Modifiers, ParameterScale,
                         ::testing::Values(ScaleCase{Qt::NoModifier, 1.0}, ScaleCase{Qt::ControlModifier, 3.0},
                                           ScaleCase{Qt::AltModifier, 0.5},
                                           ScaleCase{Qt::AltModifier | Qt::ControlModifier, 0.5},
                                           ScaleCase{Qt::ShiftModifier, 1.0}));

TEST(Settings, DragScalesDefaultWithoutEntries)
{
    Settings settings;
    settings.init();
    EXPECT_DOUBLE_EQ(settings.parameterScale(Qt::ControlModifier), 2.5);
    EXPECT_DOUBLE_EQ(settings.parameterScale(Qt::AltModifier), 0.25);
}

// general and second share the order 100000, so they keep their registration order, and scratch
// with 0 comes last although it was registered first.
TEST(Settings, PagesAreOrderedByDescendingOrderThenRegistration)
{
    Settings settings;
    int made = 0;
    // The factories only count their calls and return null, so the test needs no real widgets.
    settings.registerSettingsPage("scratch", [&] { ++made; return nullptr; }, 0);
    settings.registerSettingsPage("general", [&] { ++made; return nullptr; }, 100000);
    settings.registerSettingsPage("second", [&] { ++made; return nullptr; }, 100000);
    EXPECT_EQ(settings.pageIds(), (QList<QByteArray>{"general", "second", "scratch"}));
    EXPECT_EQ(settings.pageForId("second"), nullptr);
    // The count shows that a page is made on request: registering and listing ran no factory, and
    // asking for second ran one.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(settings.pageForId("none"), nullptr);
    // Both lookups return null, so only the unchanged count shows that an unknown id runs no
    // factory.
    EXPECT_EQ(made, 1);
}

} // namespace settings_test

} // namespace krel
