// A termination signal ends the program without asking about unsaved work,
// so that work must stay in the scratch folder for the next start to offer.

// The handler belongs to the program, not to a library; its source is
// compiled into this test directly.
#include "app/termination_signals.cpp"

#include "studio/core/scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/project.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <memory>

namespace termination_signals_test {

using krel::Project;
using krel::ScratchManager;

class TerminationScratch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        project->init();
        projectFile = project->scratchManager()->projectScratchFile()->path();
        ASSERT_TRUE(QFile::exists(projectFile));
    }
    void TearDown() override
    {
        closeProject();
        ScratchManager::setKeepFilesForRecovery(false);
        ScratchManager::clearScratchFiles();
    }
    // As the program closes its project on the way out.
    void closeProject()
    {
        if (!project)
            return;
        project->scratchManager()->projectWillClose(project.get());
        Project::setCurrent(nullptr);
        project.reset();
    }

    std::unique_ptr<Project> project;
    QString projectFile;
};

TEST_F(TerminationScratch, UnsavedWorkStaysInTheScratchFolderForTheNextStart)
{
    project->setModifiedSinceSave(true);
    TerminationSignals handlers;
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(krel::test::spinUntil([] { return ScratchManager::keepsFilesForRecovery(); }));
    // The project's own file and the folder survive the close, so the
    // folder is an ended run with work to recover once this process is gone.
    closeProject();
    EXPECT_TRUE(QFile::exists(projectFile));
    EXPECT_FALSE(QDir(ScratchManager::scratchPath()).entryList({QStringLiteral("*.project")}, QDir::Files).isEmpty());
}

TEST(TerminationScratchFiles, KeptFilesSurviveTheirHolderUntilKeepingEnds)
{
    auto project = std::make_unique<Project>();
    Project::setCurrent(project.get());
    project->init();
    const QString path = project->scratchManager()->projectScratchFile()->path();
    ASSERT_TRUE(QFile::exists(path));
    ScratchManager::setKeepFilesForRecovery(true);
    project->scratchManager()->projectWillClose(project.get());
    Project::setCurrent(nullptr);
    project.reset();
    EXPECT_TRUE(QFile::exists(path));

    // Without keeping, a closing project takes its files along again.
    ScratchManager::setKeepFilesForRecovery(false);
    ScratchManager::clearScratchFiles();
    project = std::make_unique<Project>();
    Project::setCurrent(project.get());
    project->init();
    const QString again = project->scratchManager()->projectScratchFile()->path();
    ASSERT_TRUE(QFile::exists(again));
    project->scratchManager()->projectWillClose(project.get());
    Project::setCurrent(nullptr);
    project.reset();
    EXPECT_FALSE(QFile::exists(again));
}

} // namespace termination_signals_test
