// The tool manager: registration, activation of fresh instances with the
// values of the last one, the project's close and reopen, and the
// "tool.settings" file.

#include "tool_test_support.h"

#include "support/log_capture.h"

#include <QAction>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSignalSpy>

namespace krel {
namespace tool_manager_test {

using test::RecordingTool;

// The manager is shared by all tests of the program, so this fixture registers the recording tool
// and makes sure that no tool is current both before and after each test.
class ToolManagerTest : public test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        test::registerRecordingTool();
        test::tools()->setTool(nullptr);
    }
    void TearDown() override
    {
        // The tool goes first, while the manager and the widgets are still up. The setup hook is
        // emptied as well, since a function left there would run on the next test's tool and might
        // refer to variables that are gone.
        test::tools()->setTool(nullptr);
        test::nextRecordingSetup() = nullptr;
        test::settle();
        WidgetTest::TearDown();
    }
    ToolManager* tools() { return test::tools(); }
};

TEST_F(ToolManagerTest, ASecondRegistrationWarnsAndTheFirstStays)
{
    test::LogCapture capture;
    int made = 0;
    // The rejected factory counts its calls. A count of 0 after the activation, together with a
    // current tool, proves that the first registration is still the one in use.
    tools()->registerPluginTool("krel.plugin.tool.test_recording", [&made] {
        ++made;
        return new RecordingTool();
    }, ToolManager::AlwaysEnabled, {});
    EXPECT_TRUE(capture.contains(QStringLiteral("Tool already exists with id: krel.plugin.tool.test_recording")));
    tools()->activateTool("krel.plugin.tool.test_recording");
    EXPECT_EQ(made, 0);
    EXPECT_NE(tools()->currentTool(), nullptr);
}

TEST_F(ToolManagerTest, AnUnknownIdHasNoActionAndActivatesNothing)
{
    test::LogCapture capture;
    EXPECT_EQ(tools()->actionForToolId("krel.plugin.tool.nowhere"), nullptr);
    EXPECT_TRUE(capture.contains(QStringLiteral("Could not find action: krel.plugin.tool.nowhere")));
    // An unknown id must fail before anything is announced, so listeners do not hear of a change
    // that did not happen.
    QSignalSpy spy(tools(), &ToolManager::toolActivated);
    tools()->activateTool("krel.plugin.tool.nowhere");
    EXPECT_EQ(spy.count(), 0);

    QAction* action = tools()->actionForToolId("krel.plugin.tool.layer_selection");
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isCheckable());
    // The exclusive group keeps at most one tool's action checked, so the checked one can stand
    // for the current tool.
    EXPECT_TRUE(action->actionGroup() && action->actionGroup()->isExclusive());
}

TEST_F(ToolManagerTest, ActivatingTwiceReplacesTheInstanceAndCarriesItsValues)
{
    QSignalSpy spy(tools(), &ToolManager::toolActivated);
    tools()->activateTool("krel.plugin.tool.test_recording");
    // A guarded pointer turns null when its object is deleted, so the replacement can be checked
    // without touching a dead tool.
    QPointer<Tool> first = tools()->currentTool();
    ASSERT_TRUE(first);
    first->setParameterValue(RecordingTool::ValueParameter, 8.25);

    tools()->activateTool("krel.plugin.tool.test_recording");
    QPointer<Tool> second = tools()->currentTool();
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    // The value 8.25 is saved from the old instance when it is replaced, under the tool's id and
    // then the parameter's, and given to the new one.
    EXPECT_EQ(second->parameterValue(RecordingTool::ValueParameter).toDouble(), 8.25);
    // There is one signal for each activation; removing the old instance in between adds none.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(tools()->savedValues().value("krel.plugin.tool.test_recording").value(RecordingTool::ValueParameter),
              QVariant(8.25));
}

TEST_F(ToolManagerTest, AChangedVersionStartsWithDefaults)
{
    tools()->activateTool("krel.plugin.tool.test_recording");
    tools()->currentTool()->setParameterValue(RecordingTool::ValueParameter, 3.0);
    // Dropping the tool stores its 3.0 in the manager, which is where the copies below take it
    // from.
    tools()->setTool(nullptr);

    // The values on file were saved with a version the tool no longer has.
    ToolManager::SavedValues values = tools()->savedValues();
    ToolManager::SavedVersions versions = tools()->savedVersions();
    // The tool itself reports an empty version, so 2.1 cannot match it.
    versions.insert("krel.plugin.tool.test_recording", QVersionNumber(2, 1));
    {
        QSaveFile file(ToolManager::settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        ToolManager::writeSettings(out, values, versions);
        // The new file takes its place only at the commit, so it has to happen before the manager
        // reads the settings again.
        ASSERT_TRUE(file.commit());
    }
    tools()->restoreSettings();
    tools()->activateTool("krel.plugin.tool.test_recording");
    // The file does hold 3.0, but it belongs to another version, so the tool keeps its default of
    // 1.5. The version decides for the whole set of values.
    EXPECT_EQ(tools()->currentTool()->parameterValue(RecordingTool::ValueParameter).toDouble(), 1.5);
    // Replacing it overwrites the old values with the new instance's.
    tools()->setTool(nullptr);
    EXPECT_EQ(tools()->savedValues().value("krel.plugin.tool.test_recording").value(RecordingTool::ValueParameter),
              QVariant(1.5));
    EXPECT_EQ(tools()->savedVersions().value("krel.plugin.tool.test_recording"), QVersionNumber());
}

TEST_F(ToolManagerTest, ANeverSavedToolStartsWithItsDefaults)
{
    // A separate id guarantees that no other test has left values for this tool.
    tools()->registerPluginTool("krel.plugin.tool.test_fresh", [] {
        return new RecordingTool("krel.plugin.tool.test_fresh");
    }, ToolManager::AlwaysEnabled, {});
    tools()->activateTool("krel.plugin.tool.test_fresh");
    auto* tool = dynamic_cast<RecordingTool*>(tools()->currentTool());
    ASSERT_NE(tool, nullptr);
    // Applying saved values runs the update hook even when they equal the current ones. An empty
    // list therefore shows that none were applied, which the default value alone could not tell.
    EXPECT_TRUE(tool->updated.isEmpty());
    EXPECT_EQ(tool->parameterValue(RecordingTool::ValueParameter).toDouble(), 1.5);
}

TEST_F(ToolManagerTest, ClosingAndReopeningTheProjectActivatesAFreshInstance)
{
    QSignalSpy spy(tools(), &ToolManager::toolActivated);
    tools()->activateTool("krel.plugin.tool.test_recording");
    QPointer<Tool> before = tools()->currentTool();
    // Closing deletes the tool but remembers its id, not the instance, so reopening can build a
    // fresh one.
    tools()->projectWillClose(nullptr);
    EXPECT_FALSE(before);
    EXPECT_EQ(tools()->currentTool(), nullptr);
    ASSERT_EQ(spy.count(), 2);
    // The first signal was the activation; the second carries a null tool, so listeners learn that
    // none is current.
    EXPECT_EQ(spy[1][0].value<ToolPtr>(), nullptr);

    // No tool at the second close: the remembered id stays.
    tools()->projectWillClose(nullptr);
    EXPECT_EQ(spy.count(), 2);
    // The remembered id has survived a close with no current tool, and the recording tool comes
    // back.
    tools()->projectDidOpen(nullptr);
    ASSERT_NE(tools()->currentTool(), nullptr);
    EXPECT_EQ(tools()->currentTool()->id(), QByteArray("krel.plugin.tool.test_recording"));
}

TEST_F(ToolManagerTest, SettingNoToolWhenNoneIsCurrentSaysNothing)
{
    QSignalSpy spy(tools(), &ToolManager::toolActivated);
    tools()->setTool(nullptr);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(ToolManagerTest, AnEmptyFactoryChangesNothing)
{
    tools()->registerPluginTool("krel.plugin.tool.test_empty", ToolManager::ToolFactory(), ToolManager::AlwaysEnabled,
                                {});
    tools()->activateTool("krel.plugin.tool.test_recording");
    Tool* current = tools()->currentTool();
    tools()->activateTool("krel.plugin.tool.test_empty");
    // The same pointer shows that the current tool was left in place, and not dropped and then
    // made again.
    EXPECT_EQ(tools()->currentTool(), current);
}

TEST_F(ToolManagerTest, TheManagerRelaysTheCurrentToolsSignals)
{
    QSignalSpy feedback(tools(), &ToolManager::feedbackChanged);
    QSignalSpy hints(tools(), &ToolManager::hintChanged);
    QSignalSpy frames(tools(), &ToolManager::setFrameColor);
    QSignalSpy clears(tools(), &ToolManager::clearFrameColor);
    tools()->activateTool("krel.plugin.tool.test_recording");
    Tool* tool = tools()->currentTool();
    // The activation alone already announces the feedback once, so the 2 expected later is this
    // one plus the text set below.
    ASSERT_EQ(feedback.count(), 1);
    tool->setFeedback(QStringLiteral("busy"));
    tool->setHint(QStringLiteral("hint"));
    tool->setViewportFrame(QColor(Qt::blue));
    tool->clearViewportFrame();
    EXPECT_EQ(feedback.count(), 2);
    EXPECT_EQ(feedback.last()[0].toString(), QStringLiteral("busy"));
    // Unlike the feedback, the hint has not been announced by the activation, so a single signal
    // is right here.
    EXPECT_EQ(hints.count(), 1);
    EXPECT_EQ(frames.count(), 1);
    EXPECT_EQ(clears.count(), 1);
}

TEST_F(ToolManagerTest, TheSettingsRecordRoundTripsInReverseIterationOrder)
{
    ToolManager::SavedValues values;
    values["krel.plugin.tool.a"].insert(1, 2.5);
    values["krel.plugin.tool.a"].insert(2, QStringLiteral("x"));
    // A point inside a variant needs stream support for its type. Together with the number and the
    // string it shows that the record keeps types as well as values.
    values["krel.plugin.tool.b"].insert(0, QVariant::fromValue(point_d(1, 2)));
    ToolManager::SavedVersions versions;
    versions.insert("krel.plugin.tool.a", QVersionNumber(1, 2, 3));
    // An empty version must survive the round trip too, since it is what a tool without a version
    // is saved with.
    versions.insert("krel.plugin.tool.b", QVersionNumber());

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        ToolManager::writeSettings(out, values, versions);
    }
    // The first entry on file is the last of the hash's iteration.
    {
        QDataStream in(bytes);
        quint32 count = 0;
        QByteArray firstKey;
        in >> count >> firstKey;
        EXPECT_EQ(count, 2u);
        QByteArray lastKey;
        // The iteration order of a hash is not fixed, so the expected first key is found by
        // walking to the end and is not written out here.
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            lastKey = it.key();
        EXPECT_EQ(firstKey, lastKey);
    }
    // The stream above has already consumed the count and the first key, so the full read starts
    // over with a new one.
    QDataStream in(bytes);
    ToolManager::SavedValues readValues;
    ToolManager::SavedVersions readVersions;
    EXPECT_TRUE(ToolManager::readSettings(in, readValues, readVersions));
    EXPECT_EQ(readValues, values);
    EXPECT_EQ(readVersions, versions);
}

TEST_F(ToolManagerTest, AMissingFileIsReportedAndATruncatedOneGivesDefaults)
{
    QFile::remove(ToolManager::settingsPath());
    {
        test::LogCapture capture;
        tools()->restoreSettings();
        // A file that is not there is an ordinary case: it is reported in the log and the manager
        // carries on.
        EXPECT_TRUE(capture.contains(QStringLiteral("could not load tool settings file.")));
    }

    ToolManager::SavedValues values;
    values["krel.plugin.tool.test_recording"].insert(RecordingTool::ValueParameter, 6.0);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        ToolManager::writeSettings(out, values, {{"krel.plugin.tool.test_recording", QVersionNumber()}});
    }
    {
        QFile file(ToolManager::settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The versions come after the values, so cutting nine bytes damages the version part while
        // the 6.0 lies ahead of the cut. The tool must start with 1.5 all the same. The file is
        // closed at the end of this block, before it is read.
        file.write(bytes.left(bytes.size() - 9));
    }
    tools()->restoreSettings();
    tools()->activateTool("krel.plugin.tool.test_recording");
    EXPECT_EQ(tools()->currentTool()->parameterValue(RecordingTool::ValueParameter).toDouble(), 1.5);
}

TEST_F(ToolManagerTest, AMissingFileForgetsTheValuesReadBefore)
{
    tools()->activateTool("krel.plugin.tool.test_recording");
    tools()->currentTool()->setParameterValue(RecordingTool::ValueParameter, 4.75);
    tools()->saveSettings();
    tools()->restoreSettings();
    // The values have to be in memory at this point, or finding none after the next restore would
    // prove nothing.
    ASSERT_TRUE(tools()->savedValues().contains("krel.plugin.tool.test_recording"));
    QFile::remove(ToolManager::settingsPath());
    tools()->restoreSettings();
    // A restore replaces what was in memory even when there is no file, so old values cannot
    // outlast the file they came from.
    EXPECT_TRUE(tools()->savedValues().isEmpty());
    EXPECT_TRUE(tools()->savedVersions().isEmpty());
}

TEST_F(ToolManagerTest, SavingWritesTheFileWholeAndAnUnwritableFolderWarns)
{
    tools()->activateTool("krel.plugin.tool.test_recording");
    tools()->currentTool()->setParameterValue(RecordingTool::ValueParameter, 4.75);
    // The tool is still current, so saving has to collect its present values first; the 4.75 read
    // back below was not stored by a tool change.
    tools()->saveSettings();
    {
        QFile file(ToolManager::settingsPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        ToolManager::SavedValues values;
        ToolManager::SavedVersions versions;
        ASSERT_TRUE(ToolManager::readSettings(in, values, versions));
        EXPECT_EQ(values.value("krel.plugin.tool.test_recording").value(RecordingTool::ValueParameter),
                  QVariant(4.75));
    }
    // No temporary file is left beside it.
    const QFileInfo info(ToolManager::settingsPath());
    // The pattern also matches names that start like the settings file and go on, as the temporary
    // files of a saving write do. A list with exactly one name rules them out.
    EXPECT_EQ(info.dir().entryList({QStringLiteral("tool.settings*")}, QDir::Files), QStringList{"tool.settings"});

    // The folder is gone for a moment: nothing is written, a warning says so.
    const QString folder = info.absolutePath();
    const QString aside = folder + QStringLiteral(".aside");
    // Moving the folder away makes opening the file fail without depending on access rights.
    ASSERT_TRUE(QDir().rename(folder, aside));
    {
        test::LogCapture capture;
        tools()->saveSettings();
        EXPECT_TRUE(capture.contains(QStringLiteral("could not open file for saving.")));
    }
    EXPECT_FALSE(QFileInfo::exists(ToolManager::settingsPath()));
    // If the save had created the folder again, renaming the old one back would fail because the
    // name is taken, so whatever stands there is removed first.
    QDir(folder).removeRecursively();
    // Later tests use the same settings folder, so its return is asserted.
    ASSERT_TRUE(QDir().rename(aside, folder));
}

TEST_F(ToolManagerTest, HostileCountsAllocateNothingAhead)
{
    // Counts far beyond the data: each read fails at the first missing
    // entry, the hash being read is emptied and reading stops.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The record announces one tool whose inner hash claims 0x7fffffff, or 2147483647,
        // entries, and then ends. A reader that reserved room by the count would ask for a huge
        // block before noticing that the data is missing.
        out << quint32(1) << QByteArray("krel.plugin.tool.a") << quint32(0x7fffffff);
    }
    QDataStream in(bytes);
    ToolManager::SavedValues values;
    ToolManager::SavedVersions versions;
    EXPECT_FALSE(ToolManager::readSettings(in, values, versions));
    // The tool's key was read correctly, but it must not stay behind with a broken set of values,
    // so the outer hash is empty too.
    EXPECT_TRUE(values.isEmpty());

    QByteArray versionBytes;
    {
        QDataStream out(&versionBytes, QIODevice::WriteOnly);
        // The leading 0 stands for an empty set of values, which lets the reader get as far as the
        // versions. There a single segment follows a count of 0xffffffff.
        out << quint32(0) << quint32(1) << QByteArray("krel.plugin.tool.a") << quint32(0xffffffff) << qint32(1);
    }
    QDataStream versionIn(versionBytes);
    EXPECT_FALSE(ToolManager::readSettings(versionIn, values, versions));
    // A version that cannot be read whole drops the entry it belongs to, so no tool is left with
    // part of a version.
    EXPECT_TRUE(versions.isEmpty());
}

} // namespace tool_manager_test
} // namespace krel
