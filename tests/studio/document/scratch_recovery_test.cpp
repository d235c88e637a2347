// Crash recovery from the scratch folder: each process keeps its files in its
// own locked sub-folder, only folders of ended runs are restored or cleared,
// and the autosave timer and the close follow their own project.

#include "studio/core/scratch_file.h"
#include "studio/graph/node_scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/scratch_recovery.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/double_parameter.h"
#include "support/log_capture.h"
#include "support/wall_clock.h"
#include "tests/studio/graph/record_test_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QSysInfo>

#include <memory>

namespace krel::test {
namespace scratch_recovery_test {

// Plays out crashes within a single process: leaveEndedRun autosaves a project, copies its scratch
// files into a sibling folder that nobody has locked, and closes the project, so the copy looks
// like a killed run. The tests then ask the static ScratchManager functions to find, restore or
// clear such runs and compare the folders before and after. A restored project arrives through the
// opener set in SetUp, which stores it in `opened` and makes it current before init. The folders
// on disk are shared by all tests here, so TearDown strips the root down to this process's own
// folder and lock. The constant is the parameter code whose value shows which state of a node came
// back.
constexpr unsigned int kRecoveryValue = 1001;

// Lists only names that the manager itself accepts as scratch files, so notes placed beside them
// do not count. A missing folder gives an empty list as well, so an empty result does not tell a
// cleared folder from a removed one.
QStringList scratchNames(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        if (ScratchManager::isScratchFileName(name))
            names.append(name);
    }
    return names;
}

// Makes missing parent folders first, and answers true only if every byte was accepted. The file
// is closed when `file` goes out of scope, so callers can look at it at once.
bool touch(const QString& path, const QByteArray& bytes = "kept")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class ScratchRecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerRecordKinds();
        // Cleaned of a trailing slash, because TearDown builds paths as root + '/' + name and
        // compares them with `own` as text.
        root = QDir::cleanPath(ScratchManager::scratchRoot());
        own = ScratchManager::scratchPath();
        // The opener takes ownership of the restored project. It is made current before init, the
        // same order the tests use for projects they make themselves.
        ScratchManager::setProjectOpener([this](Project* project) {
            opened.reset(project);
            Project::setCurrent(project);
            project->init();
        });
    }
    void TearDown() override
    {
        // The installed opener holds `this` or a test's locals, so it is dropped before either
        // could be used after its end.
        ScratchManager::setProjectOpener({});
        closeOpened();
        // Whatever a test left claimed or lying around goes, except the
        // files a person keeps there.
        ScratchManager::clearScratchFiles();
        for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = root + QLatin1Char('/') + name;
            // The own folder stays because this process goes on working in it. Its lock file is
            // spared below for the same reason.
            if (path != own)
                QDir(path).removeRecursively();
        }
        for (const QString& name : QDir(root).entryList({QStringLiteral("*.lock")}, QDir::Files)) {
            if (root + QLatin1Char('/') + name != own + QStringLiteral(".lock"))
                QFile::remove(root + QLatin1Char('/') + name);
        }
    }

    // Does nothing when no project is open, so a test may close early and TearDown can still call
    // it. The manager hears of the close while the project is alive and current; only then is the
    // pointer cleared and the project destroyed.
    void closeOpened()
    {
        if (!opened)
            return;
        opened->scratchManager()->projectWillClose(opened.get());
        Project::setCurrent(nullptr);
        opened.reset();
    }

    // A project with one node item holding `value`, autosaved into this
    // process's folder, whose files are then copied into a sub-folder that
    // no running process holds, as a run killed mid-work leaves it. The
    // project is closed afterwards, which empties the own folder.
    QString leaveEndedRun(double value, const QString& name = QStringLiteral("process-ended"))
    {
        auto project = std::make_unique<Project>();
        project->setName(QStringLiteral("Work"));
        // Nothing is written to this path; the tests look for it later as the recovered project's
        // original file.
        project->setPath(QStringLiteral("/somewhere/work.brv"));
        Project::setCurrent(project.get());
        project->init();
        auto* node = new Node(PlainKind, 0);
        // Starts at 1.0 and is changed to `value` further down, so a restore that gives 1.0 would
        // have read the state from before the edit.
        node->addParameter(new DoubleParameter(kRecoveryValue, QVariant(1.0), 0));
        auto* item = new NodeLibraryItem(node, NodeLibraryItem::TypeId, QStringLiteral("Item"));
        project->library()->addItem(item, project->library()->rootFolder());
        itemId = item->uniqueId();
        // Gives the edit a later time than the write made when the item was created.
        waitForClockTick();
        node->setParameterValue(kRecoveryValue, QVariant(value));
        project->scratchManager()->saveToScratch();
        ScratchManager::waitForCommits();
        const QString ended = root + QLatin1Char('/') + name;
        QDir().mkpath(ended);
        // Yields two files, one .node and one .project, which is why the tests expect a count of
        // 2. QFile::copy does not overwrite, so each run in a test needs a folder name of its own.
        for (const QString& file : scratchNames(own))
            QFile::copy(own + QLatin1Char('/') + file, ended + QLatin1Char('/') + file);
        // Has to come after the copying, since the close removes the files being copied.
        project->scratchManager()->projectWillClose(project.get());
        Project::setCurrent(nullptr);
        project.reset();
        return ended;
    }

    QString root;
    QString own;
    // Set anew by each leaveEndedRun. A test with two runs has to save the first id before it
    // makes the second.
    QUuid itemId;
    std::unique_ptr<Project> opened;
};

TEST_F(ScratchRecoveryTest, EachProcessWorksInItsOwnLockedSubFolder)
{
    EXPECT_EQ(QFileInfo(own).absolutePath(), root);
    EXPECT_TRUE(QFileInfo(own).fileName().startsWith(QStringLiteral("process-")));
    EXPECT_TRUE(QFileInfo(own).isDir());
    // The lock is held: another taker fails.
    QLockFile other(own + QStringLiteral(".lock"));
    // Zero turns off staleness by age, so the attempt can fail only because the lock is really
    // held. tryLock(0) answers at once instead of waiting.
    other.setStaleLockTime(0);
    EXPECT_FALSE(other.tryLock(0));
    // Asking again gives the same folder and does not claim another one.
    EXPECT_EQ(ScratchManager::scratchPath(), own);

    NodeScratchFile file;
    EXPECT_EQ(QFileInfo(file.path()).absolutePath(), own);
    // This process's own folder is never taken for an ended run.
    auto project = std::make_unique<Project>();
    Project::setCurrent(project.get());
    project->init();
    EXPECT_TRUE(QFile::exists(project->scratchManager()->projectScratchFile()->path()));
    // A project file does exist on disk at this point, so the answer depends on whose folder holds
    // it.
    EXPECT_FALSE(ScratchManager::recoveryFilesExist());
    // The current pointer is cleared before `project` is destroyed at the end of the scope.
    Project::setCurrent(nullptr);
}

TEST_F(ScratchRecoveryTest, RestoresTheEndedRunAsRecoveredAndEmptiesItOnceOpen)
{
    const QString ended = leaveEndedRun(2.5);
    ASSERT_TRUE(touch(ended + QStringLiteral("/notes.txt")));
    ASSERT_TRUE(touch(root + QStringLiteral("/notes.txt")));
    ASSERT_FALSE(scratchNames(ended).isEmpty());
    EXPECT_TRUE(ScratchManager::recoveryFilesExist());
    // Asking twice claims nothing new and removes nothing.
    EXPECT_TRUE(ScratchManager::recoveryFilesExist());
    // The run's .project and .node files are both still there.
    EXPECT_EQ(scratchNames(ended).size(), 2);

    LogCapture log;
    ASSERT_TRUE(ScratchManager::restoreProject());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name(), QStringLiteral("Work (Recovered)"));
    // With an empty path, saving has to ask for a place and cannot silently replace the original
    // file.
    EXPECT_TRUE(opened->path().isEmpty());
    // The recovered state is in no saved file yet, so the project counts as changed from the
    // start.
    EXPECT_TRUE(opened->isModifiedSinceSave());
    EXPECT_TRUE(log.messages().contains(QStringLiteral("Found project")));
    auto* item = dynamic_cast<NodeLibraryItem*>(opened->library()->findItemById(itemId));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->node());
    EXPECT_EQ(item->node()->parameterValue(kRecoveryValue).toDouble(), 2.5);

    // Open now: the work is in this process's folder, the ended run's
    // scratch files are gone and the notes stay.
    EXPECT_TRUE(QFile::exists(item->scratchFile()->path()));
    EXPECT_TRUE(QFile::exists(opened->scratchManager()->projectScratchFile()->path()));
    // The ended run may be emptied only because its work has just been found in this process's
    // folder.
    EXPECT_TRUE(scratchNames(ended).isEmpty());
    EXPECT_TRUE(QFile::exists(ended + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/notes.txt")));
    EXPECT_FALSE(ScratchManager::recoveryFilesExist());

    closeOpened();
    EXPECT_TRUE(scratchNames(own).isEmpty());
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/notes.txt")));
    // TearDown removes folders and lock files from the root but leaves plain files, so the test
    // takes its note away itself.
    QFile::remove(root + QStringLiteral("/notes.txt"));
}

// Work recovered once and lost again in a second crash comes back under the
// same name, marked once, and still knows the file it belongs to.
TEST_F(ScratchRecoveryTest, RecoveringTwiceMarksTheNameOnceAndKeepsTheOriginalFile)
{
    // The first restore uses up this run, which leaves the copy made below as the only candidate
    // for the second.
    leaveEndedRun(2.5);
    ASSERT_TRUE(ScratchManager::restoreProject());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name(), QStringLiteral("Work (Recovered)"));
    EXPECT_TRUE(opened->path().isEmpty());
    EXPECT_EQ(opened->recoveredPath(), QStringLiteral("/somewhere/work.brv"));

    // The recovered project is autosaved and its run ends without a close.
    opened->scratchManager()->saveToScratch();
    ScratchManager::waitForCommits();
    const QString second = root + QStringLiteral("/process-ended-again");
    QDir().mkpath(second);
    // Copied before closeOpened, which empties the own folder.
    for (const QString& file : scratchNames(own))
        QFile::copy(own + QLatin1Char('/') + file, second + QLatin1Char('/') + file);
    closeOpened();

    ASSERT_TRUE(ScratchManager::restoreProject());
    ASSERT_TRUE(opened);
    // The stored name already reads "Work (Recovered)", so the second restore must not append the
    // mark again.
    EXPECT_EQ(opened->name(), QStringLiteral("Work (Recovered)"));
    EXPECT_TRUE(opened->path().isEmpty()) << "saving still asks where";
    EXPECT_TRUE(opened->isRecovered());
    // The original location is kept apart from path(), which stays empty, and it has to be part of
    // the autosaved record to survive the second crash.
    EXPECT_EQ(opened->recoveredPath(), QStringLiteral("/somewhere/work.brv"));
    auto* item = dynamic_cast<NodeLibraryItem*>(opened->library()->findItemById(itemId));
    ASSERT_TRUE(item && item->node());
    EXPECT_EQ(item->node()->parameterValue(kRecoveryValue).toDouble(), 2.5);
}

// Saving recovered work offers the file it came from, in its folder; once
// saved, the project is an ordinary one under the chosen file.
TEST_F(ScratchRecoveryTest, SavingRecoveredWorkOffersTheOriginalFileAndFolder)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // Points the remembered folder somewhere else, so a proposal inside `home` can come only from
    // the project's original path.
    QSettings().setValue(QStringLiteral("app/savepath"), elsewhere.path());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString original = home.filePath(QStringLiteral("work.brv"));
    {
        auto project = std::make_unique<Project>();
        project->setName(QStringLiteral("work.brv"));
        project->setPath(original);
        Project::setCurrent(project.get());
        project->init();
        project->scratchManager()->saveToScratch();
        ScratchManager::waitForCommits();
        const QString ended = root + QStringLiteral("/process-ended-save");
        QDir().mkpath(ended);
        for (const QString& file : scratchNames(own))
            QFile::copy(own + QLatin1Char('/') + file, ended + QLatin1Char('/') + file);
        project->scratchManager()->projectWillClose(project.get());
        Project::setCurrent(nullptr);
    }
    ASSERT_TRUE(ScratchManager::restoreProject());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name(), QStringLiteral("work.brv (Recovered)"));

    const QString proposal = opened->savePathProposal(elsewhere.path());
    // Compared as QFileInfo, so the two paths count as equal when they name the same file even if
    // they are spelled differently.
    EXPECT_EQ(QFileInfo(proposal), QFileInfo(original));
    ASSERT_TRUE(opened->saveProjectAs(proposal));
    // The original did not exist until now: `home` is a fresh folder and the project had only been
    // autosaved.
    EXPECT_TRUE(QFile::exists(original));
    EXPECT_EQ(opened->path(), original);
    // The name now follows the chosen file, which drops the mark, and the project no longer counts
    // as recovered.
    EXPECT_EQ(opened->name(), QStringLiteral("work.brv"));
    EXPECT_FALSE(opened->isRecovered());
    // Settings outlive the test, so the entry is removed before the temporary folder it names
    // disappears.
    QSettings().remove(QStringLiteral("app/savepath"));
}

// Recovered work that never had a file is offered under its own name,
// without the mark, in the remembered folder.
TEST_F(ScratchRecoveryTest, SavingRecoveredUnsavedWorkOffersItsNameWithoutTheMark)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QSettings().setValue(QStringLiteral("app/savepath"), folder.path());
    {
        // Gets neither a name nor a path, so the default name is what the restore marks.
        auto project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        project->init();
        project->scratchManager()->saveToScratch();
        ScratchManager::waitForCommits();
        const QString ended = root + QStringLiteral("/process-ended-unsaved");
        QDir().mkpath(ended);
        for (const QString& file : scratchNames(own))
            QFile::copy(own + QLatin1Char('/') + file, ended + QLatin1Char('/') + file);
        project->scratchManager()->projectWillClose(project.get());
        Project::setCurrent(nullptr);
    }
    ASSERT_TRUE(ScratchManager::restoreProject());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name(), QStringLiteral("Untitled Project (Recovered)"));
    EXPECT_TRUE(opened->recoveredPath().isEmpty());

    // "Untitled Project (Recovered)" loses its mark, gains the .brv extension and is placed in the
    // folder passed in.
    EXPECT_EQ(opened->savePathProposal(folder.path()), folder.path() + QStringLiteral("/Untitled Project.brv"));
    QSettings().remove(QStringLiteral("app/savepath"));
}

TEST_F(ScratchRecoveryTest, TheRestoreReportsItsProgressFromStartToEnd)
{
    leaveEndedRun(1.5);
    ASSERT_TRUE(ScratchManager::recoveryFilesExist());
    QVector<int> shares;
    // Stays at -1 if the opener runs before any progress was reported, which the check for at
    // least 90 would then catch.
    int shareAtOpen = -1;
    // Replaces the fixture's opener with one that also notes the progress so far. It refers to
    // locals of this test, so it must not run after the body returns; TearDown drops it before
    // doing anything else.
    ScratchManager::setProjectOpener([&](Project* project) {
        shareAtOpen = shares.isEmpty() ? -1 : shares.last();
        opened.reset(project);
        Project::setCurrent(project);
        project->init();
    });
    ASSERT_TRUE(ScratchManager::restoreProject([&](int share) { shares.append(share); }));
    ASSERT_TRUE(opened);
    // Leaves room for the start, the end and at least one step between them.
    ASSERT_GE(shares.size(), 3);
    EXPECT_EQ(shares.first(), 0);
    EXPECT_EQ(shares.last(), 100);
    // is_sorted accepts repeated values, so a share may be reported twice but may never go back.
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_GE(shareAtOpen, 90) << "the files are read before the project opens";
    closeOpened();
}

TEST_F(ScratchRecoveryTest, TheScratchManagerRestoresThroughTheDocumentsRestorer)
{
    // Compares function pointers, so it passes only if the documents' own function is the one
    // installed.
    EXPECT_EQ(ScratchManager::installedProjectRestorer(), &scratch_recovery::restoreProject)
        << "the documents install their restorer when the library loads";
    // Called directly, the restorer does what the scratch manager's route does.
    const QString ended = leaveEndedRun(7.5);
    ASSERT_TRUE(scratch_recovery::restoreProject());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name(), QStringLiteral("Work (Recovered)"));
    // The whole folder goes here, since nothing but scratch files was in it.
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_FALSE(scratch_recovery::restoreProject()) << "the run was restored already";
}

TEST_F(ScratchRecoveryTest, WithoutARestorerNothingIsRestoredOrTouched)
{
    const QString ended = leaveEndedRun(8.0);
    ASSERT_TRUE(ScratchManager::recoveryFilesExist());
    // Kept so that it can be put back: the installed restorer is shared by the whole process, and
    // later tests depend on it.
    const ScratchManager::ProjectRestorer kept = ScratchManager::installedProjectRestorer();
    ScratchManager::installProjectRestorer(nullptr);
    bool heard = false;
    // Both flags start at the opposite of the expected result or at silence, so `restored` turns
    // false only if the call really answered so.
    bool restored = true;
    {
        LogCapture log;
        restored = ScratchManager::restoreProject([&](int) { heard = true; });
        EXPECT_TRUE(log.containsPart(QStringLiteral("no project restorer installed")));
    }
    // Put back ahead of the checks, so that no failed ASSERT can leave the process without a
    // restorer.
    ScratchManager::installProjectRestorer(kept);
    EXPECT_FALSE(restored);
    EXPECT_FALSE(heard);
    EXPECT_FALSE(opened);
    // The refusal comes before the run is touched, so both files remain for the restore below.
    EXPECT_EQ(scratchNames(ended).size(), 2);
    // Installed again, the same run is restored.
    ASSERT_TRUE(ScratchManager::restoreProject());
    ASSERT_TRUE(opened);
    EXPECT_FALSE(QFileInfo::exists(ended));
}

TEST_F(ScratchRecoveryTest, ARunningInstancesFolderIsNeitherOfferedNorCleared)
{
    const QString live = leaveEndedRun(3.0, QStringLiteral("process-live"));
    // Another instance holds this folder.
    QLockFile held(live + QStringLiteral(".lock"));
    // Without an age limit, the lock counts as held for as long as its process lives, and here
    // that is the test process itself.
    held.setStaleLockTime(0);
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_FALSE(ScratchManager::recoveryFilesExist());
    // Finding no free run is an ordinary false: the opener is not called and `opened` stays empty.
    EXPECT_FALSE(ScratchManager::restoreProject());
    EXPECT_FALSE(opened);
    ScratchManager::clearScratchFiles();
    // Clearing has to respect the lock as well, or one instance could delete the autosaves of
    // another.
    EXPECT_EQ(scratchNames(live).size(), 2);

    // Once that instance is gone its folder is an ended run.
    held.unlock();
    EXPECT_TRUE(ScratchManager::recoveryFilesExist());
}

TEST_F(ScratchRecoveryTest, ALockLeftByAProcessThatNoLongerRunsIsStale)
{
    const QString ended = leaveEndedRun(4.0);
    // A lock file naming a process id that no process has.
    ASSERT_TRUE(touch(ended + QStringLiteral(".lock"),
                      QByteArray("2147483646\nBrevancor\n") + QSysInfo::machineHostName().toUtf8() + "\n"));
    // The lock names this machine as its host, which matters because QLockFile can check whether a
    // process still runs only on its own host. With the process gone, the lock does not protect
    // the folder.
    EXPECT_TRUE(ScratchManager::recoveryFilesExist());
    ASSERT_TRUE(ScratchManager::restoreProject());
    ASSERT_TRUE(opened);
    EXPECT_FALSE(QFileInfo::exists(ended));
    // The lock file lies beside the folder and not inside it, so removing the folder alone would
    // leave it behind.
    EXPECT_FALSE(QFileInfo::exists(ended + QStringLiteral(".lock")));
}

TEST_F(ScratchRecoveryTest, DecliningClearsTheEndedRunButKeepsOtherFiles)
{
    const QString ended = leaveEndedRun(5.0);
    ASSERT_TRUE(touch(ended + QStringLiteral("/notes.txt")));
    ASSERT_TRUE(touch(root + QStringLiteral("/notes.txt")));
    ASSERT_TRUE(ScratchManager::recoveryFilesExist());
    // Reaches past this process's own folder to the ended run, but removes scratch-named files
    // only. The folder itself stays because the note is still in it.
    ScratchManager::clearScratchFiles();
    EXPECT_TRUE(scratchNames(ended).isEmpty());
    EXPECT_TRUE(QFile::exists(ended + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/notes.txt")));
    EXPECT_FALSE(ScratchManager::recoveryFilesExist());
    // After clearing there is no project file left to restore from.
    EXPECT_FALSE(ScratchManager::restoreProject());
    QFile::remove(root + QStringLiteral("/notes.txt"));
}

TEST_F(ScratchRecoveryTest, WithoutAProjectFileNothingIsOfferedOrChanged)
{
    const QString ended = leaveEndedRun(6.0);
    // Takes away the .project file and leaves the .node file, which cannot be restored as a
    // project by itself.
    for (const QString& name : scratchNames(ended)) {
        if (name.endsWith(QStringLiteral(".project")))
            QFile::remove(ended + QLatin1Char('/') + name);
    }
    ASSERT_EQ(scratchNames(ended).size(), 1);
    EXPECT_FALSE(ScratchManager::recoveryFilesExist());
    EXPECT_FALSE(ScratchManager::restoreProject());
    // The remaining node file is left in place and not swept up as rubbish.
    EXPECT_EQ(scratchNames(ended).size(), 1);
}

TEST_F(ScratchRecoveryTest, AFolderThatIsNoProcessFolderIsNeverARun)
{
    // Holds real scratch files, including a project, but its name lacks the "process-" prefix. The
    // name alone therefore has to rule it out.
    const QString mine = leaveEndedRun(6.5, QStringLiteral("kept by hand"));
    const QString empty = root + QStringLiteral("/empty by hand");
    ASSERT_TRUE(QDir().mkpath(empty));
    EXPECT_FALSE(ScratchManager::recoveryFilesExist());
    ScratchManager::clearScratchFiles();
    EXPECT_EQ(scratchNames(mine).size(), 2);
    EXPECT_TRUE(QFileInfo(empty).isDir());
    // No lock file beside it shows that the folder was not even claimed for a closer look.
    EXPECT_FALSE(QFileInfo::exists(mine + QStringLiteral(".lock")));
}

TEST_F(ScratchRecoveryTest, ADamagedRecordIsSkippedWithAWarning)
{
    const QString ended = leaveEndedRun(7.0);
    // Two bytes are too few for a record, while the name is a proper scratch name, so the file is
    // picked up and fails only when it is read.
    ASSERT_TRUE(touch(ended + QLatin1Char('/') + QUuid::createUuid().toString() + QStringLiteral(".node"), "xx"));
    LogCapture log;
    ASSERT_TRUE(ScratchManager::restoreProject());
    ASSERT_TRUE(opened);
    // The message gives the file by name, and that name begins with the opening brace of its id.
    EXPECT_TRUE(std::any_of(log.messages().begin(), log.messages().end(), [](const QString& m) {
        return m.startsWith(QStringLiteral("could not load file from path: {"));
    }));
    // One bad record does not stop the rest: the sound node still comes back with its value.
    auto* item = dynamic_cast<NodeLibraryItem*>(opened->library()->findItemById(itemId));
    ASSERT_TRUE(item && item->node());
    EXPECT_EQ(item->node()->parameterValue(kRecoveryValue).toDouble(), 7.0);
}

TEST_F(ScratchRecoveryTest, TheMostRecentEndedRunIsRestoredAndTheOtherKept)
{
    const QString older = leaveEndedRun(8.0, QStringLiteral("process-older"));
    // Saved now, because the next leaveEndedRun overwrites itemId.
    const QUuid olderItem = itemId;
    waitForClockTick();
    const QString newer = leaveEndedRun(9.0, QStringLiteral("process-newer"));
    // Copies keep no times: order them as written.
    for (const QString& name : scratchNames(older)) {
        QFile file(older + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Puts the older run's files a minute back, far enough for the order not to depend on how
        // fast the copies were made. setFileTime needs an open file, hence the ReadWrite above.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(ScratchManager::restoreProject());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->library()->findItemById(itemId));
    EXPECT_FALSE(opened->library()->findItemById(olderItem));
    EXPECT_FALSE(QFileInfo::exists(newer));
    // Only the restored run is used up; the other keeps both of its files.
    EXPECT_EQ(scratchNames(older).size(), 2);
    // The older run is offered again.
    EXPECT_TRUE(ScratchManager::recoveryFilesExist());
}

TEST_F(ScratchRecoveryTest, TheEndedRunIsKeptWhenItsWorkCannotBeWrittenHere)
{
    const QString ended = leaveEndedRun(10.0);
    // A file where this process's folder should be: nothing can be written.
    ScratchManager::setProjectOpener([this](Project* project) {
        opened.reset(project);
        Project::setCurrent(project);
        // The folder is swapped for a file inside the opener, so the run has already been read and
        // only the writing in init can fail.
        QDir(own).removeRecursively();
        {
            QFile blocker(own);
            blocker.open(QIODevice::WriteOnly);
        }
        // Captured here because the failed writes happen during the init call on the next line.
        LogCapture log;
        project->init();
        EXPECT_TRUE(log.containsPart(QStringLiteral("could not save file to path: ")));
        // The own folder is put back before the opener returns, since the close and later tests
        // need it.
        QFile::remove(own);
        QDir().mkpath(own);
    });
    // Still a success, because the project is open in memory even though its scratch files could
    // not be written.
    ASSERT_TRUE(ScratchManager::restoreProject());
    ASSERT_TRUE(opened);
    // The ended run holds the only copy on disk, so it must not be emptied after a failed write.
    EXPECT_EQ(scratchNames(ended).size(), 2);
    closeOpened();
    // Released, not cleared: the next start offers it again.
    EXPECT_TRUE(ScratchManager::recoveryFilesExist());
}

TEST_F(ScratchRecoveryTest, ANewProjectClearsOnlyWhenNoOtherIsOpen)
{
    auto first = std::make_unique<Project>();
    Project::setCurrent(first.get());
    first->init();
    const QString firstFile = first->scratchManager()->projectScratchFile()->path();
    ASSERT_TRUE(QFile::exists(firstFile));
    {
        // Made while the first is open (a file dropped on the program):
        // the first project's files stay.
        Project second;
        // Constructing a project clears leftovers only when none is current; with `first` open its
        // file has to survive.
        EXPECT_TRUE(QFile::exists(firstFile));
        // Another project's close is not this manager's business.
        first->scratchManager()->projectWillClose(&second);
        EXPECT_TRUE(QFile::exists(firstFile));
        // A close meant for another project must neither remove files nor stop this manager's
        // timer.
        EXPECT_TRUE(first->scratchManager()->isAutosaveTimerActive());
    }
    EXPECT_TRUE(QFile::exists(firstFile));
    first->scratchManager()->projectWillClose(first.get());
    // The same call with the manager's own project removes the file and stops the timer.
    EXPECT_FALSE(QFile::exists(firstFile));
    EXPECT_FALSE(first->scratchManager()->isAutosaveTimerActive());
    Project::setCurrent(nullptr);
    first.reset();

    // With nothing open, a new project starts with an empty folder.
    ASSERT_TRUE(touch(own + QLatin1Char('/') + QUuid::createUuid().toString() + QStringLiteral(".node")));
    Project fresh;
    // Construction alone did the clearing, as init has not been called on `fresh`.
    EXPECT_TRUE(scratchNames(own).isEmpty());
}

TEST_F(ScratchRecoveryTest, AutosaveTimerRunsInMinutesAndRestartsAfterEachPass)
{
    Project project;
    ScratchManager* manager = project.scratchManager();
    // The timer runs from construction, before init and before the project is current.
    EXPECT_TRUE(manager->isAutosaveTimerActive());
    // The interval is in milliseconds: 3 * 60000 = 180000, which is three minutes.
    EXPECT_EQ(manager->autosaveTimerInterval(), 3 * 60000);
    Project::setCurrent(&project);
    project.init();
    const QString own = manager->projectScratchFile()->path();
    // Deleted so that its return proves that the pass wrote it.
    QFile::remove(own);
    // Called by hand in place of waiting three minutes for the timer.
    manager->autoSaveTimerFire();
    ScratchManager::waitForCommits();
    EXPECT_TRUE(QFile::exists(own));
    EXPECT_TRUE(manager->isAutosaveTimerActive());
    // A project that is not the open one writes nothing but keeps its timer.
    Project::setCurrent(nullptr);
    // Removed again, so that a write by the project that is not current would show.
    QFile::remove(own);
    manager->saveToScratch();
    ScratchManager::waitForCommits();
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_TRUE(manager->isAutosaveTimerActive());
}

} // namespace scratch_recovery_test
} // namespace krel::test
