// What a command answers when the command manager runs it by id, as a menu
// entry, the start page or the quick search runs it: that it acted, that
// it stopped with nothing to act on, or that it failed on a file it could
// not write. Only a command that acted on the scene leaves a step to undo,
// and a failure is also told to the person.

#include "scene_commands_fixture.h"
#include "support/shown_windows.h"

#include "studio/commands/command.h"
#include "studio/commands/command_manager.h"
#include "studio/core/core.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/alert_pop_over.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <optional>
#include <ostream>
#include <string>

namespace krel::test {
namespace command_results_test {

struct ResultCase
{
    const char* name;
    const char* id;
    Command::Result expected;
    // The steps the run adds to the undo history.
    int steps;
    // The project's file, relative to a fresh folder; none leaves the
    // project unsaved. A file that is not written is named in an alert.
    const char* projectFile;
    bool written;
};

std::ostream& operator<<(std::ostream& out, const ResultCase& c) { return out << c.name; }

class CommandResults : public SceneCommands, public ::testing::WithParamInterface<ResultCase>
{
protected:
    // The text of the alert on screen, which is then dismissed; empty
    // when none shows.
    static QString alertText()
    {
        const QString text = takeAlertText();
        settle();
        return text;
    }

    QTemporaryDir m_files;
};

TEST_P(CommandResults, TheCommandAnswersWhatItDid)
{
    const ResultCase& row = GetParam();
    openScene(true, 200, 100);
    rectLayer(bounds_d(20, 20, 80, 60), QStringLiteral("Square"));
    ASSERT_TRUE(viewport() && evaluated());
    core::selection()->clearSelection();
    settle();
    ASSERT_TRUE(m_files.isValid());
    const QString file = row.projectFile ? m_files.filePath(QString::fromLatin1(row.projectFile)) : QString();
    if (row.projectFile)
        Project::current()->setPath(file);
    const QByteArray before = record();
    const int steps = undo()->size();

    const std::optional<Command::Result> result = run(row.id);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(int(*result), int(row.expected));
    EXPECT_EQ(undo()->size(), steps + row.steps);
    if (row.steps == 0) {
        EXPECT_EQ(record(), before);
    }
    if (row.projectFile) {
        EXPECT_EQ(QFileInfo::exists(file), row.written);
        EXPECT_EQ(Project::current()->path(), file);
        if (!row.written) {
            EXPECT_TRUE(alertText().contains(file));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByCommand, CommandResults,
    ::testing::Values(
        ResultCase {"ANewLayerActs", "krel.plugin.command.scene.create_layer", Command::Acted, 1, nullptr, false},
        ResultCase {"AligningNothingSelectedStops", "krel.plugin.command.align_layer.left", Command::Stopped, 0,
                    nullptr, false},
        ResultCase {"GroupingNoLibraryItemsStops", "krel.plugin.command.library.move_to_folder", Command::Stopped, 0,
                    nullptr, false},
        ResultCase {"SavingIntoAFolderActs", "krel.plugin.command.project.save_project", Command::Acted, 0, "work.brv",
                    true},
        ResultCase {"SavingIntoAMissingFolderFails", "krel.plugin.command.project.save_project", Command::Failed, 0,
                    "missing-folder/work.brv", false}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

} // namespace command_results_test
} // namespace krel::test
