// The autosave encodes a changed scene on the GUI thread and commits its
// file (the records copied from the file before, the sync, the rename) on
// the scratch manager's own thread. Until the commit the file on disk is the
// old one, after it the new one, never anything between; a failed commit
// leaves the old one and is reported; and everything that writes, reads,
// renames or removes the file, or empties the folder, waits for the commit
// in flight first.

#include "scene_scratch_bytes.h"
#include "tests/studio/commands/graph_edit_fixture.h"

#include "studio/core/program_version.h"
#include "studio/core/scratch_commits.h"
#include "studio/core/scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/project.h"
#include "studio/graph/node_scratch_file.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace krel::test {
namespace autosave_commits_test {

// The work of a case below reaches everything here.
class AutosaveCommits : public ::testing::Test
{
public:
    void SetUp() override
    {
        file = dynamic_cast<NodeScratchFile*>(f.project.project->scratchManager()->findScratchFile(
            f.scene()->uniqueId(), ScratchFile::NodeFile));
        ASSERT_NE(file, nullptr);
        for (int i = 0; i < 3; ++i)
            f.vector(f.layer(QStringLiteral("L%1").arg(i)), QStringLiteral("V%1").arg(i));
        // The first autosave keeps the members' records: the next one copies
        // them from this file on the committing thread.
        manager()->saveToScratch();
        ScratchManager::waitForCommits();
        old = onDisk();
        ASSERT_EQ(old, wholeWrite());
        edit();
    }
    void TearDown() override
    {
        scratch_commits::setBeforeEachCommit({});
        ScratchManager::waitForCommits();
    }

    ScratchManager* manager() const { return f.project.project->scratchManager(); }

    void edit()
    {
        f.scene()->rootLayers().first()->setParameterValue(krel::Layer::RotationParameter, QVariant(double(++turn)));
        ASSERT_TRUE(file->isModified());
    }

    QByteArray wholeWrite() const { return wholeScratchWrite(file, f.scene()); }
    QByteArray onDisk() const { return fileContents(file->path()); }

    // Files of the folder that are no scratch file: a commit's temporary
    // file left behind.
    static QStringList strayFiles()
    {
        QStringList stray;
        for (const QString& name : QDir(ScratchManager::scratchPath()).entryList(QDir::Files | QDir::Hidden))
            if (!ScratchManager::isScratchFileName(name))
                stray.append(name);
        return stray;
    }

    // Holds the commit of the scene's file (or another's) until the GUI
    // thread waits for it (or, wrongly, writes the file again without
    // waiting).
    void holdTheScenesCommit(const QString& other = QString())
    {
        const QString path = other.isEmpty() ? file->path() : other;
        scratch_commits::setBeforeEachCommit([this, path](const QString& committed) {
            if (committed != path || held.exchange(true))
                return;
            const bool waited = scratch_commits::waitUntilAwaited(path);
            awaited.store(waited);
            released.store(true);
        });
    }

    EditFixture f;
    NodeScratchFile* file = nullptr;
    QByteArray old;
    int turn = 0;
    std::atomic<bool> held{false};
    std::atomic<bool> awaited{false};
    std::atomic<bool> released{false};
};

// The pass returns with the commit still to come: the file is the old one
// until the commit, and then the one a whole write gives.
TEST_F(AutosaveCommits, TheFileIsTheOldOneUntilTheCommitAndTheNewOneAfter)
{
    holdTheScenesCommit();
    manager()->saveToScratch();
    // The pass saw the scene saved: the next pass leaves it alone.
    EXPECT_FALSE(file->isModified());
    EXPECT_FALSE(released.load()) << "the pass waited for its own commit";
    EXPECT_TRUE(onDisk() == old);
    const QByteArray whole = wholeWrite();
    ScratchManager::waitForCommits();
    EXPECT_TRUE(held.load());
    EXPECT_TRUE(released.load());
    EXPECT_TRUE(onDisk() == whole);
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(QLatin1Char(' ')).toStdString();
}

// A commit that fails (here the file may not grow past its first byte once
// the commit starts, so no record copied from the file before fits) leaves
// the old file, is reported as a failed save is, once, and leaves the scene
// changed: the next pass writes it.
TEST_F(AutosaveCommits, AFailedCommitLeavesTheOldFileAndIsReported)
{
    const QString path = file->path();
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    // Past the limit a write fails with EFBIG instead of ending the process.
    const auto previousSignal = signal(SIGXFSZ, SIG_IGN);
    scratch_commits::setBeforeEachCommit([path, unlimited](const QString& committed) {
        if (committed != path)
            return;
        // The hard limit stays, so that the test lifts the soft one again.
        const rlimit tiny{1, unlimited.rlim_max};
        setrlimit(RLIMIT_FSIZE, &tiny);
    });
    const auto lift = [&] {
        setrlimit(RLIMIT_FSIZE, &unlimited);
        signal(SIGXFSZ, previousSignal);
    };
    LogCapture log;
    manager()->saveToScratch();
    ScratchManager::waitForCommits();
    scratch_commits::setBeforeEachCommit({});
    lift();
    const QString report = QStringLiteral("could not save file to path: ") + path;
    EXPECT_EQ(log.messages().count(report), 1);
    EXPECT_TRUE(onDisk() == old);
    EXPECT_TRUE(file->commitFailed());
    EXPECT_TRUE(file->isModified());
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(QLatin1Char(' ')).toStdString();

    manager()->saveToScratch();
    ScratchManager::waitForCommits();
    EXPECT_FALSE(file->isModified());
    EXPECT_TRUE(onDisk() == wholeWrite());
    EXPECT_EQ(log.messages().count(report), 1);
}

// A file deleted while its commit is in flight is removed after the commit,
// not before it.
TEST_F(AutosaveCommits, AFileDeletedWhileCommittingIsGoneAfterwards)
{
    auto* node = new EditVectorNode();
    auto* extra = new NodeScratchFile(node);
    const QString path = extra->path();
    ASSERT_TRUE(QFileInfo::exists(path));
    node->markModified();
    holdTheScenesCommit(path);
    manager()->saveToScratch();
    ASSERT_FALSE(released.load());
    delete extra;
    EXPECT_TRUE(released.load()) << "the file went without waiting for its commit";
    ScratchManager::waitForCommits();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(QLatin1Char(' ')).toStdString();
}

// Everything that touches the file or the folder while the scene's commit
// is in flight waits for it first, and leaves the folder as it would have
// left it with no commit in flight.
struct FolderWork
{
    std::string name;
    std::function<void(AutosaveCommits&)> work;
    std::function<void(AutosaveCommits&)> check;
};

void PrintTo(const FolderWork& work, std::ostream* out)
{
    *out << work.name;
}

class WorkWhileCommitting : public AutosaveCommits, public ::testing::WithParamInterface<FolderWork>
{
public:
    QByteArray newest;
    QTemporaryDir saved;
};

const std::vector<FolderWork>& folderWorks()
{
    static const std::vector<FolderWork> works = {
        {"autosaved again",
         [](AutosaveCommits& t) {
             auto& w = static_cast<WorkWhileCommitting&>(t);
             w.edit();
             w.newest = w.wholeWrite();
             w.manager()->saveToScratch();
         },
         [](AutosaveCommits& t) {
             auto& w = static_cast<WorkWhileCommitting&>(t);
             EXPECT_TRUE(w.onDisk() == w.newest);
         }},
        {"written at once",
         [](AutosaveCommits& t) {
             auto& w = static_cast<WorkWhileCommitting&>(t);
             w.edit();
             w.newest = w.wholeWrite();
             EXPECT_TRUE(w.file->saveToDisk());
         },
         [](AutosaveCommits& t) {
             auto& w = static_cast<WorkWhileCommitting&>(t);
             EXPECT_TRUE(w.onDisk() == w.newest);
         }},
        {"renamed",
         [](AutosaveCommits& t) {
             auto& w = static_cast<WorkWhileCommitting&>(t);
             w.newest = w.wholeWrite();
             w.file->setUniqueId(QUuid::createUuid());
         },
         [](AutosaveCommits& t) {
             auto& w = static_cast<WorkWhileCommitting&>(t);
             EXPECT_TRUE(w.onDisk() == w.newest);
             const QString former = ScratchManager::scratchPath() + QLatin1Char('/') +
                                    w.f.scene()->uniqueId().toString() + QStringLiteral(".node");
             EXPECT_FALSE(QFileInfo::exists(former));
         }},
        {"project saved",
         [](AutosaveCommits& t) {
             auto& w = static_cast<WorkWhileCommitting&>(t);
             EXPECT_TRUE(w.f.project.project->saveProjectAs(w.saved.filePath(QStringLiteral("work.brv"))));
         },
         [](AutosaveCommits& t) {
             auto& w = static_cast<WorkWhileCommitting&>(t);
             EXPECT_TRUE(w.onDisk() == w.wholeWrite());
         }},
        {"project closing",
         [](AutosaveCommits& t) {
             auto& w = static_cast<WorkWhileCommitting&>(t);
             w.manager()->projectWillClose(w.f.project.project.get());
         },
         [](AutosaveCommits& t) {
             auto& w = static_cast<WorkWhileCommitting&>(t);
             EXPECT_FALSE(QFileInfo::exists(w.file->path()));
         }},
        {"scratch files cleared",
         [](AutosaveCommits&) { ScratchManager::clearScratchFiles(); },
         [](AutosaveCommits& t) {
             auto& w = static_cast<WorkWhileCommitting&>(t);
             EXPECT_FALSE(QFileInfo::exists(w.file->path()));
         }},
    };
    return works;
}

TEST_P(WorkWhileCommitting, WaitsForTheCommitInFlight)
{
    const FolderWork& work = GetParam();
    holdTheScenesCommit();
    manager()->saveToScratch();
    ASSERT_FALSE(released.load());
    work.work(*this);
    // Released only once the work waited for it: otherwise it is still held.
    EXPECT_TRUE(released.load()) << work.name << " did not wait for the commit";
    ScratchManager::waitForCommits();
    EXPECT_TRUE(awaited.load()) << work.name << " wrote the file again without waiting";
    work.check(*this);
    EXPECT_TRUE(strayFiles().isEmpty()) << work.name << ": " << strayFiles().join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Works, WorkWhileCommitting, ::testing::ValuesIn(folderWorks()),
                         [](const ::testing::TestParamInfo<FolderWork>& info) {
                             std::string name;
                             for (char c : info.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

} // namespace autosave_commits_test
} // namespace krel::test
