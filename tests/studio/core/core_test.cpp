// The application object, run in child processes on a copy of the program
// folder (see core_process.h).

#include "core_process.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>

namespace krel::test {
namespace core_test {
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray preset(const QVersionNumber& version, const QByteArray& body)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << version;
    return bytes + body;
}

QJsonObject readJson(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

#define EXPECT_SCENARIO(sandbox, name)                                                     \
    do {                                                                                   \
        const ScenarioResult result = runScenario(sandbox, name);                          \
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();                      \
    } while (0)

TEST(CoreStart, FirstStartCopiesDefaultsAndPresets)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    ASSERT_TRUE(writeFile(sandbox.program + "/defaults/startup.layout", "layout"));
    ASSERT_TRUE(writeFile(sandbox.program + "/defaults/extra/notes.txt", "no"));
    ASSERT_TRUE(writeFile(sandbox.program + "/defaults/presets/shapes.brvlib",
                          preset(QVersionNumber(1, 2, 0), "shapes")));
    ASSERT_TRUE(writeFile(sandbox.program + "/test-style.css",
                          "QWidget { color: [[krel.settings.ui.color.accent]]; }"));
    ASSERT_FALSE(QDir(sandbox.appData).exists());

    EXPECT_SCENARIO(sandbox, "first_start");

    EXPECT_EQ(readFile(sandbox.appData + "/settings.json"),
              readFile(sandbox.program + "/defaults/settings.json"));
    EXPECT_EQ(readFile(sandbox.appData + "/startup.layout"), QByteArray("layout"));
    EXPECT_FALSE(QFileInfo::exists(sandbox.appData + "/extra"));
    EXPECT_FALSE(QFileInfo::exists(sandbox.appData + "/notes.txt"));
    EXPECT_EQ(readFile(sandbox.appData + "/presets/shapes.brvlib"),
              preset(QVersionNumber(1, 2, 0), "shapes"));
}

TEST(CoreStart, LaterStartRenewsOldPresetsAndKeepsCurrentOnes)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    const QString defaults = sandbox.program + "/defaults/presets/";
    const QString presets = sandbox.appData + "/presets/";
    ASSERT_TRUE(writeFile(defaults + "old.brvlib", preset(QVersionNumber(1, 2, 25), "fresh")));
    ASSERT_TRUE(writeFile(defaults + "kept.brvlib", preset(QVersionNumber(1, 2, 25), "shipped")));
    ASSERT_TRUE(writeFile(sandbox.program + "/defaults/startup.layout", "layout"));
    ASSERT_TRUE(writeFile(presets + "old.brvlib", preset(QVersionNumber(1, 1, 2), "stale")));
    ASSERT_TRUE(writeFile(presets + "kept.brvlib", preset(QVersionNumber(1, 1, 3), "mine")));
    ASSERT_TRUE(writeFile(presets + "empty.brvlib", QByteArray()));
    ASSERT_TRUE(writeFile(presets + "other.txt", QByteArray()));
    // A header that claims four billion version parts.
    ASSERT_TRUE(writeFile(presets + "hostile.brvlib", QByteArray::fromHex("ffffffff00000001")));
    // A later start: the folder exists, the user's settings were removed.
    ASSERT_TRUE(QDir().mkpath(sandbox.appData));

    EXPECT_SCENARIO(sandbox, "later_start");

    EXPECT_EQ(readFile(presets + "old.brvlib"), preset(QVersionNumber(1, 2, 25), "fresh"));
    EXPECT_EQ(readFile(presets + "kept.brvlib"), preset(QVersionNumber(1, 1, 3), "mine"));
    EXPECT_FALSE(QFileInfo::exists(presets + "empty.brvlib"));
    EXPECT_FALSE(QFileInfo::exists(presets + "hostile.brvlib"));
    EXPECT_TRUE(QFileInfo::exists(presets + "other.txt"));
    EXPECT_EQ(readFile(sandbox.appData + "/startup.layout"), QByteArray("layout"));
    EXPECT_FALSE(QFileInfo::exists(sandbox.appData + "/settings.json"));
}

TEST(CoreSettings, UserAndPluginFilesAreWrittenBackAtQuit)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    ASSERT_TRUE(writeFile(sandbox.appData + "/settings.json",
                          R"({"k":{"type":"INT","value":2.7},"bad":{"type":"int","value":"5"}})"));
    ASSERT_TRUE(writeFile(sandbox.program + "/plugin-settings.json",
                          R"({"k":{"type":"int","value":9},"p":{"type":"int","value":7}})"));

    EXPECT_SCENARIO(sandbox, "settings_writeback");

    const QJsonObject user = readJson(sandbox.appData + "/settings.json");
    EXPECT_EQ(user, QJsonDocument::fromJson(R"({"k":{"type":"int","value":2}})").object());
    const QJsonObject plugin = readJson(sandbox.program + "/plugin-settings.json");
    EXPECT_EQ(plugin, QJsonDocument::fromJson(R"({"p":{"type":"int","value":8}})").object());
}

TEST(CoreQuit, CancelKeepsTheProgramRunningAndNoQuits)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "quit_cancel");
    // The settings were written back when quitting began.
    EXPECT_FALSE(readJson(sandbox.appData + "/settings.json").isEmpty());
}

TEST(CoreQuit, YesWithAFailedSaveKeepsTheProject)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "quit_yes_save_fails");
}

TEST(CoreQuit, ClosingTheMainWindowEndsTheEventLoop)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "window_close_quits");
}

TEST(CoreProjects, CloseAndOpenFollowTheSaveQuestion)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "close_project");
}

TEST(CoreUpdate, FirstStartHandsTheWeeklyFrequencyAndOpensNoSocket)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "update_first_start");
}

TEST(CoreUpdate, LaterStartDoesNotHandTheFrequencyAgain)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    ASSERT_TRUE(writeFile(sandbox.config, "[app]\nupdate-initialized=true\n"));
    EXPECT_SCENARIO(sandbox, "update_later_start");
}

TEST(CoreEvents, KeysAreTrackedAndForgottenWhenInactiveAndMessagesDelivered)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "keys_and_messages");
}

TEST(CoreGui, UncleanShutdownOffersRecovery)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    ASSERT_TRUE(writeFile(sandbox.program + "/defaults/settings.json",
                          R"({"krel.settings.show_welcome":{"type":"bool","value":false}})"));
    // The scratch folder still holds the project file of a previous run.
    ASSERT_TRUE(writeFile(sandbox.appData + "/scratch/{0b8f0c5e-6a59-4e0a-9f61-0d7b1d2c3e4f}.project", "p"));
    ASSERT_TRUE(writeFile(sandbox.appData + "/settings.json",
                          R"({"krel.settings.show_welcome":{"type":"bool","value":false}})"));
    EXPECT_SCENARIO(sandbox, "recovery_question");
}

} // namespace core_test

} // namespace krel::test
