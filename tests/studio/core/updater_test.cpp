// The platform updaters, the update stand-in, the autosave interval rule
// and revealing files.

#include "studio/core/auto_updater.h"
#include "studio/core/file_manager.h"
#include "studio/core/mac_updater.h"
#include "studio/core/scratch_manager.h"
#include "studio/core/windows_updater.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace krel {
namespace updater_test {
struct FrequencyCase {
    int frequency;
    bool checks;
    double interval; // expected after the call; -1: unchanged
};

class Frequency : public ::testing::TestWithParam<FrequencyCase> {};

// The automatic flag starts as the opposite of the expected value and the interval as 42, which no
// table row uses. A call that does nothing therefore can't pass, and an interval left alone can be
// recognised.
TEST_P(Frequency, SetsFrameworkFlags)
{
    MacUpdater updater;
    SparkleAutoUpdater* framework = updater.autoUpdater();
    framework->setIsAutomaticCheckForUpdates(!GetParam().checks);
    framework->setUpdateCheckInterval(42);
    updater.setUpdateFrequency(AbstractUpdater::UpdateFrequency(GetParam().frequency));
    EXPECT_EQ(framework->isAutomaticCheckForUpdates(), GetParam().checks);
    EXPECT_EQ(framework->updateCheckInterval(), GetParam().interval < 0 ? 42 : GetParam().interval);
}

// The intervals are seconds: 3600 is an hour, 604800 is 7 days and 2678400 is 31 days. Frequency 3
// turns the checks off and leaves the interval alone. Values outside 0 to 3 turn them on with an
// interval of 0.
INSTANTIATE_TEST_SUITE_P(Table, Frequency,
                         ::testing::Values(FrequencyCase{0, true, 3600}, FrequencyCase{1, true, 604800},
                                           FrequencyCase{2, true, 2678400}, FrequencyCase{3, false, -1},
                                           FrequencyCase{7, true, 0}, FrequencyCase{-1, true, 0}));

TEST(UpdateStandIn, UserCheckKeepsAutomaticFlags)
{
    MacUpdater updater;
    SparkleAutoUpdater* framework = updater.autoUpdater();
    framework->setIsAutomaticCheckForUpdates(true);
    updater.setAllowBackgroundDownload(true);
    // The counter is static and other tests add to it, so only the difference is checked.
    const int before = SparkleAutoUpdater::userCheckCount();
    updater.update();
    EXPECT_EQ(SparkleAutoUpdater::userCheckCount(), before + 1);
    EXPECT_TRUE(framework->isAutomaticCheckForUpdates());
    EXPECT_TRUE(updater.allowBackgroundDownload());
    EXPECT_TRUE(updater.supportsBackgroundDownload());
    EXPECT_FALSE(updater.updateIsAvailable());
    EXPECT_TRUE(updater.updateIsIgnored());
    EXPECT_TRUE(framework->feedUrl().endsWith("/macos/appcast.xml"));
    EXPECT_TRUE(framework->feedUrl().startsWith("https://"));
}

// A check the user asked for shows what the program installed, with the
// automatic checks held off meanwhile; a background check shows nothing.
TEST(UpdateStandIn, OnlyAUserCheckShowsTheInstalledInterface)
{
    MacUpdater updater;
    SparkleAutoUpdater* framework = updater.autoUpdater();
    framework->setIsAutomaticCheckForUpdates(true);
    int shown = 0;
    bool checksWhileShown = true;
    // The interface is shared by the whole process and the lambda refers to locals of this test,
    // so it has to be removed again before the test ends.
    SparkleAutoUpdater::installUserCheckInterface([&] {
        ++shown;
        // The flag is read inside the callback because it is only held off during the check; after
        // update() returns it is true again.
        checksWhileShown = framework->isAutomaticCheckForUpdates();
    });
    updater.update();
    framework->backgroundCheckForUpdates();
    SparkleAutoUpdater::installUserCheckInterface({});
    // With the interface removed, a user check shows nothing. shown stays at 1 over two user
    // checks and one background check.
    updater.update();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(checksWhileShown);
    EXPECT_TRUE(framework->isAutomaticCheckForUpdates());
}

// The framework keeps its preferences between runs: the background
// download the settings page turned on, and the schedule the frequency
// set, are still there when the program starts again.
TEST(UpdateStandIn, PreferencesHoldBetweenRuns)
{
    {
        MacUpdater updater;
        updater.setAllowBackgroundDownload(true);
        updater.setUpdateFrequency(AbstractUpdater::UpdateFrequency(0));
    }
    // Plays the part of a restart: the next updater can't rely on values held in memory and has to
    // get them from the stored preferences.
    SparkleAutoUpdater::forgetPreferences();
    {
        MacUpdater updater;
        EXPECT_TRUE(updater.allowBackgroundDownload());
        EXPECT_TRUE(updater.autoUpdater()->isAutomaticCheckForUpdates());
        EXPECT_EQ(updater.autoUpdater()->updateCheckInterval(), 3600);
        updater.setAllowBackgroundDownload(false);
        updater.setUpdateFrequency(AbstractUpdater::UpdateFrequency(3));
    }
    SparkleAutoUpdater::forgetPreferences();
    MacUpdater updater;
    EXPECT_FALSE(updater.allowBackgroundDownload());
    EXPECT_FALSE(updater.autoUpdater()->isAutomaticCheckForUpdates());
    // Frequency 3 only switches the checks off, so the 3600 set by the first updater is still
    // stored.
    EXPECT_EQ(updater.autoUpdater()->updateCheckInterval(), 3600) << "Never leaves the schedule as it was";
    // Clears the stored preferences and then the remembered ones, so later tests don't start from
    // the values set here.
    QSettings().remove(QStringLiteral("update-framework"));
    SparkleAutoUpdater::forgetPreferences();
}

TEST(WindowsUpdater, ReadsOnlyXmlLinesAndSignalsNewVersionsOnce)
{
    WindowsUpdater updater;
    EXPECT_TRUE(updater.toolPath().endsWith("/Maintenance.exe"));
    QSignalSpy status(&updater, &WindowsUpdater::updateStatusChanged);
    // Only the lines that begin with markup are parsed, and together they form one valid document.
    // The noise between them would otherwise break the XML.
    updater.readCheckOutput("noise line\r\n<updates>\r\nmore noise\r\n<update version=\"2.0.1\"/></updates>\r\n");
    EXPECT_EQ(status.count(), 1);
    EXPECT_TRUE(updater.updateIsAvailable());
    EXPECT_EQ(updater.versionString(), "2.0.1");
    updater.setIgnoreUpdate(true);
    EXPECT_TRUE(updater.updateIsIgnored());
    // Reporting the same version again is no news: there is no second signal and the user's choice
    // to ignore it stands.
    updater.readCheckOutput("<update version=\"2.0.1\"/>");
    EXPECT_EQ(status.count(), 1);
    EXPECT_TRUE(updater.updateIsIgnored());
    // A different version cancels the ignore choice, which only applied to 2.0.1, and signals
    // again.
    updater.readCheckOutput("<update version=\"2.0.2\"/>");
    EXPECT_EQ(status.count(), 2);
    EXPECT_FALSE(updater.updateIsIgnored());
    QSettings store;
    EXPECT_EQ(store.value("app/update-version").toString(), "2.0.2");
    EXPECT_TRUE(store.value("app/update-available").toBool());
}

TEST(WindowsUpdater, BrokenOrEmptyOutputKeepsState)
{
    WindowsUpdater updater;
    QSignalSpy status(&updater, &WindowsUpdater::updateStatusChanged);
    updater.readCheckOutput("");
    updater.readCheckOutput("<update version=");
    // The length is given because a QByteArray built from the bare literal would end at the
    // embedded zero. The 26 bytes are the 25 characters, that zero among them, plus the literal's
    // closing zero.
    updater.readCheckOutput(QByteArray("<x>\0<update version=\"9\"/>", 26));
    EXPECT_EQ(status.count(), 0);
    EXPECT_FALSE(updater.updateIsAvailable());
}

struct IntervalCase {
    QVariant minutes;
    int milliseconds;
};

class AutosaveInterval : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(AutosaveInterval, IsNeverBelowOneMinute)
{
    EXPECT_EQ(ScratchManager::autosaveIntervalMs(GetParam().minutes), GetParam().milliseconds);
}

// Minutes are multiplied by 60000, so 5 gives 300000. An unset or non-numeric value falls back to
// three minutes, while 0 and negative numbers are raised to one minute. The upper limit is a day,
// 86400000 ms; without it 1e12 minutes would not fit in an int.
INSTANTIATE_TEST_SUITE_P(Values, AutosaveInterval,
                         ::testing::Values(IntervalCase{QVariant(), 180000}, IntervalCase{QVariant(5), 300000},
                                           IntervalCase{QVariant(0), 60000}, IntervalCase{QVariant(-3), 60000},
                                           IntervalCase{QVariant(QStringLiteral("x")), 180000},
                                           IntervalCase{QVariant(1e12), 24 * 60 * 60000}));

TEST(FileManager, RevealsTheFolderAsAUrlWithoutInterpretingThePath)
{
    QTemporaryDir dir;
    // Quotes, spaces and a shell substitution in the name would change the meaning of a command
    // line. The result must be a plain file URL for the folder, whatever the name contains.
    const QString name = dir.filePath("odd \" name'; $(rm -rf x).brv");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QUrl url = FileManager::folderUrlFor(name);
    // The expected path is canonical because the temporary folder may be reached through a
    // symbolic link, and the two spellings would not compare equal.
    EXPECT_EQ(url, QUrl::fromLocalFile(QFileInfo(dir.path()).canonicalFilePath()));
    // A file that doesn't exist gives an empty URL, even though its folder is there.
    EXPECT_TRUE(FileManager::folderUrlFor(dir.filePath("missing.brv")).isEmpty());
}

} // namespace updater_test

} // namespace krel
