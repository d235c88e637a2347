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
#include <QProcess>
#include <QVersionNumber>

namespace krel::test {
namespace core_test {
// Replaces a file that already exists, since WriteOnly truncates. False means that the file could
// not be opened or took fewer bytes than given.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    // The result is not looked at: without the folder, the open below fails and the caller gets
    // false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so tests that must tell them apart ask
// QFileInfo::exists instead.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a preset file: the version as QDataStream writes it, then the body as raw bytes with no
// length of its own. For 1.2.0 the header is the count 3 followed by 1, 2 and 0, each a 32-bit
// big-endian number, so the body starts at byte 16.
QByteArray preset(const QVersionNumber& version, const QByteArray& body)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << version;
    return bytes + body;
}

// A missing file, text that is no JSON and a top level that is no object all give an empty object.
// A comparison with a non-empty object therefore also proves that the file was there and could be
// parsed.
QJsonObject readJson(const QString& path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// A macro and not a function, so that a failure is reported at the line of the test. It uses
// EXPECT, so the file checks after it still run when the child fails, and the child's output is
// shown with the failure. The do/while makes it one statement and keeps result local to it.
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
    // The missing folder is what makes this a first start; the test for a later start creates it
    // beforehand.
    ASSERT_FALSE(QDir(sandbox.appData).exists());

    EXPECT_SCENARIO(sandbox, "first_start");

    // The default settings are not written by this test but come with the sandbox's program
    // folder. The copy must still match them byte for byte after the child has quit.
    EXPECT_EQ(readFile(sandbox.appData + "/settings.json"),
              readFile(sandbox.program + "/defaults/settings.json"));
    EXPECT_EQ(readFile(sandbox.appData + "/startup.layout"), QByteArray("layout"));
    // The subfolder must neither be copied as a folder nor have its file land directly in the
    // application data folder.
    EXPECT_FALSE(QFileInfo::exists(sandbox.appData + "/extra"));
    EXPECT_FALSE(QFileInfo::exists(sandbox.appData + "/notes.txt"));
    EXPECT_EQ(readFile(sandbox.appData + "/presets/shapes.brvlib"),
              preset(QVersionNumber(1, 2, 0), "shapes"));
}

// The versions stand on both sides of the limit: 1.1.2 is replaced by the shipped file, while
// 1.1.3 stays although 1.2.25 is shipped. Being older than the shipped preset is thus not enough
// to be replaced.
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
    // Neither of these two has a shipped counterpart, so a file without a usable version is
    // removed and not renewed. The equally empty other.txt stays, as it does not have the preset
    // ending.
    EXPECT_FALSE(QFileInfo::exists(presets + "empty.brvlib"));
    EXPECT_FALSE(QFileInfo::exists(presets + "hostile.brvlib"));
    EXPECT_TRUE(QFileInfo::exists(presets + "other.txt"));
    // The missing layout is filled in on a later start too, but the missing settings file is not
    // brought back.
    EXPECT_EQ(readFile(sandbox.appData + "/startup.layout"), QByteArray("layout"));
    EXPECT_FALSE(QFileInfo::exists(sandbox.appData + "/settings.json"));
}

// The key k is in both files with different values, so the result shows which file wins and where
// each key is written back.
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
    // The user's k wins over the plugin's 9: its type comes back in lower case and 2.7 is cut to
    // 2. The entry bad, an int given as a string, is dropped. Whole objects are compared, so an
    // extra key would fail the test as well.
    EXPECT_EQ(user, QJsonDocument::fromJson(R"({"k":{"type":"int","value":2}})").object());
    const QJsonObject plugin = readJson(sandbox.program + "/plugin-settings.json");
    // The plugin's k is gone from its own file, since the user's file holds that key. p went in as
    // 7 and must come back as 8, so a value changed during the run reaches the plugin file.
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

// Nothing is prepared or read back here; the exit code of the child is the whole verdict, as in
// the other tests that hold just a run.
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

TEST(CoreServices, TheManagersAndTheShellAreReachableOnlyWhileTheApplicationObjectLives)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "services_go_with_the_application");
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
    // This entry is the only difference in preparation from the first start test above.
    ASSERT_TRUE(writeFile(sandbox.config, "[app]\nupdate-initialized=true\n"));
    EXPECT_SCENARIO(sandbox, "update_later_start");
}

TEST(CoreEvents, KeysAreTrackedAndForgottenWhenInactiveAndMessagesDelivered)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "keys_and_messages");
}

// The scratch folder still holds the project file (unreadable: one byte)
// of a previous run, in the folder of that run, which no process holds any
// more; the welcome page is off, so the question is asked.
bool writeEndedRun(const CoreSandbox& sandbox)
{
    // Written to the defaults and to the user's settings alike, so the welcome page is off
    // whichever of the two is read.
    const QByteArray noWelcome = R"({"krel.settings.show_welcome":{"type":"bool","value":false}})";
    return writeFile(sandbox.program + "/defaults/settings.json", noWelcome) &&
           writeFile(sandbox.appData + "/scratch/process-old/{0b8f0c5e-6a59-4e0a-9f61-0d7b1d2c3e4f}.project", "p") &&
           writeFile(sandbox.appData + "/settings.json", noWelcome);
}

TEST(CoreGui, UncleanShutdownOffersRecovery)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    ASSERT_TRUE(writeEndedRun(sandbox));
    EXPECT_SCENARIO(sandbox, "recovery_question");
}

TEST(CoreGui, UnreadableRecoveryFilesAreReported)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    ASSERT_TRUE(writeEndedRun(sandbox));
    EXPECT_SCENARIO(sandbox, "recovery_unreadable");
}

TEST(CoreEvents, FileOpenImportsIntoTheLibraryAndTheSelectionSetsTheMaterial)
{
    CoreSandbox sandbox;
    ASSERT_TRUE(sandbox.valid);
    EXPECT_SCENARIO(sandbox, "file_open_and_material");
}

// The process folders under the scratch folder that hold a project file.
QStringList foldersWithProjects(const QString& root)
{
    QStringList found;
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only a project file makes a folder count: one that was emptied, or holds just other
        // files, is left out.
        if (!QDir(root + "/" + name).entryList({"*.project"}, QDir::Files).isEmpty())
            found.append(name);
    }
    return found;
}

// Sorted by name, so two lists taken at different times can be compared directly. A folder that
// does not exist gives an empty list, just like an empty one.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A scenario child that keeps running until it is told to finish.
struct RunningScenario {
    // Returns without waiting for the child; a failed start shows up as false from
    // waitUntilReady().
    RunningScenario(const CoreSandbox& sandbox, const QString& name)
    {
        process.setProcessEnvironment(sandbox.environment(QStringLiteral("KREL_CORE_SCENARIO"), name));
        process.setWorkingDirectory(sandbox.root);
        process.start(sandbox.executable, QStringList());
    }
    // The output is collected across reads because the word may arrive in pieces. The two minutes
    // apply to each wait, not to the whole; false means that a wait ran out or the child ended
    // first.
    bool waitUntilReady()
    {
        while (process.waitForReadyRead(120000)) {
            output += process.readAllStandardOutput();
            if (output.contains("ready\n"))
                return true;
        }
        return false;
    }
    // Gives the child's exit code, -2 if it crashed or was killed, or -3 if it did not end within
    // two minutes and had to be killed here. Closing the channel lets a child that reads on see
    // the end of its input.
    int finish()
    {
        process.write("done\n");
        process.closeWriteChannel();
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return -3;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }
    // A failed ASSERT leaves the test before finish() is called. The child is then ended here,
    // before the fixture's sandbox goes away.
    ~RunningScenario()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    QProcess process;
    QByteArray output;
};

class CoreRecovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // these files.
        ASSERT_TRUE(sandbox.valid);
        // Asked at start, as with the welcome page off.
        ASSERT_TRUE(writeFile(sandbox.appData + "/settings.json",
                              R"({"krel.settings.show_welcome":{"type":"bool","value":false}})"));
        root = sandbox.appData + "/scratch";
        // A file that belongs to no run; the tests check that cleaning up the scratch folder
        // leaves it alone.
        ASSERT_TRUE(writeFile(root + "/notes.txt", "mine"));
    }

    // A child changes a node, autosaves and is killed; answers its folder.
    QString crash()
    {
        // The new folder is found by difference: with A before and A and B after, B is the answer.
        // The checks are EXPECT because ASSERT needs a function returning void, so callers must
        // test for the empty string.
        const QStringList before = foldersWithProjects(root);
        const ScenarioResult killed = runScenario(sandbox, "recovery_crash");
        EXPECT_EQ(killed.exitCode, -2) << killed.output.toStdString();
        QStringList after = foldersWithProjects(root);
        for (const QString& name : before)
            after.removeAll(name);
        EXPECT_EQ(after.size(), 1);
        return after.isEmpty() ? QString() : root + "/" + after.first();
    }

    CoreSandbox sandbox;
    QString root;
};

TEST_F(CoreRecovery, KilledRunIsRestoredAndRunningInstancesAreLeftAlone)
{
    const QString crashed = crash();
    ASSERT_FALSE(crashed.isEmpty());
    // The lock file outlives the killed process, so its mere presence does not show that a run is
    // still alive.
    EXPECT_TRUE(QFile::exists(crashed + ".lock"));

    // Must start after the crash and keep running until the end, so that both later instances meet
    // a killed run or its remains next to a live one.
    RunningScenario live(sandbox, "recovery_live");
    ASSERT_TRUE(live.waitUntilReady()) << live.output.toStdString();
    QStringList liveFolders = foldersWithProjects(root);
    // The killed run's folder still holds its project at this point and would otherwise be counted
    // as a live one.
    liveFolders.removeAll(QFileInfo(crashed).fileName());
    ASSERT_EQ(liveFolders.size(), 1);
    const QString liveFolder = root + "/" + liveFolders.first();
    const QStringList liveFiles = filesIn(liveFolder);
    ASSERT_EQ(liveFiles.size(), 2);

    const ScenarioResult restored = runScenario(sandbox, "recovery_restore");
    EXPECT_EQ(restored.exitCode, 0) << restored.output.toStdString();
    EXPECT_TRUE(filesIn(crashed).isEmpty());
    EXPECT_EQ(filesIn(liveFolder), liveFiles);
    EXPECT_EQ(readFile(root + "/notes.txt"), QByteArray("mine"));

    // Another instance started while one runs: no question, nothing of the
    // running one's deleted.
    const ScenarioResult second = runScenario(sandbox, "recovery_second");
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_EQ(filesIn(liveFolder), liveFiles);
    EXPECT_EQ(readFile(root + "/notes.txt"), QByteArray("mine"));

    EXPECT_EQ(live.finish(), 0) << live.output.toStdString()
                                << QString::fromLocal8Bit(live.process.readAllStandardError()).toStdString();
    EXPECT_EQ(readFile(root + "/notes.txt"), QByteArray("mine"));
}

TEST_F(CoreRecovery, DecliningClearsTheKilledRunAfterWhichTheCommandLineProjectOpens)
{
    const QString crashed = crash();
    ASSERT_FALSE(crashed.isEmpty());
    // Put inside the killed run's own folder, to show that declining deletes that run's files one
    // by one and not the folder with everything in it.
    ASSERT_TRUE(writeFile(crashed + "/notes.txt", "also mine"));
    const ScenarioResult declined =
        runScenario(sandbox, "recovery_decline", {sandbox.home + "/work.brv"});
    EXPECT_EQ(declined.exitCode, 0) << declined.output.toStdString();
    EXPECT_EQ(filesIn(crashed), QStringList{"notes.txt"});
    EXPECT_EQ(readFile(crashed + "/notes.txt"), QByteArray("also mine"));
    EXPECT_EQ(readFile(root + "/notes.txt"), QByteArray("mine"));
}

} // namespace core_test
} // namespace krel::test
