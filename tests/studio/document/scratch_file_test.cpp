// Node scratch files: their names, the autosave pass, paging a node out and
// back in, and the scratch index of a project.

#include "studio/core/scratch_file.h"
#include "studio/graph/node_scratch_file.h"
#include "studio/document/project_scratch_file.h"
#include "studio/document/library_scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/nodes/node_library_item.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "support/log_capture.h"
#include "support/wall_clock.h"
#include "tests/studio/graph/record_test_kinds.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace krel::test {
namespace scratch_file_test {

// Drives scratch files against a real folder: a test builds nodes, a library or a project,
// triggers a save, unload, index write or removal, then checks both the disk and the manager's
// lookups. The fixture keeps one project current, and newly made scratch files enter that
// project's manager without being added by hand. An autosave pass is complete only after
// waitForCommits, so each saveToScratch is followed by it before the folder is checked. This
// constant is the parameter code under which makeNode stores the value that the tests read back to
// recognise a node.
constexpr unsigned int kScratchValue = 1001;

// Keeps every code in arrival order and drops the payload pointers, so a test can check how often
// an event came as well as whether it came. Listeners here live on the stack, so a test takes them
// off the file before they go out of scope.
struct FileEvents : IEventListener
{
    void receiveEvent(int code, void*, void*, void*) override { codes.push_back(code); }
    int count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int> codes;
};

class ScratchFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kinds such as PlainKind are registered ahead of any node being made or read back from a
        // stream.
        registerRecordKinds();
        project = std::make_unique<Project>();
        // A scratch file finds its manager through the current project, so this has to be set
        // before a test body makes its first file.
        Project::setCurrent(project.get());
        project->scratchManager()->init();
    }
    void TearDown() override
    {
        // The current pointer is cleared first, so that nothing reaches a project in the middle of
        // its destruction. A test may already have reset `project`; the second reset then does
        // nothing.
        Project::setCurrent(nullptr);
        project.reset();
    }
    // Returns a raw pointer that no test deletes: each caller hands it straight to a
    // NodeScratchFile or a NodeLibraryItem.
    static Node* makeNode(double value)
    {
        auto* node = new Node(PlainKind, 0);
        node->addParameter(new DoubleParameter(kScratchValue, QVariant(value), 0));
        return node;
    }
    static QDateTime modifiedTime(const QString& path) { return QFileInfo(path).lastModified(); }

    std::unique_ptr<Project> project;
};

TEST_F(ScratchFileTest, NullIdGetsAFreshIdAndTheNodeExtension)
{
    NodeScratchFile empty;
    EXPECT_FALSE(empty.uniqueId().isNull());
    // QUuid::toString keeps the braces, so the file name has the form "{id}.node".
    EXPECT_EQ(QFileInfo(empty.path()).fileName(), empty.uniqueId().toString() + QStringLiteral(".node"));
    EXPECT_TRUE(empty.path().startsWith(ScratchManager::scratchPath()));
    // Nothing was added by hand: construction alone entered the file in the current project's
    // manager.
    EXPECT_EQ(project->scratchManager()->findScratchFile(empty.uniqueId(), ScratchFile::NodeFile), &empty);
}

// The file's presence serves as the write detector: each phase deletes it, runs a pass and looks
// whether it came back.
TEST_F(ScratchFileTest, AutosaveWritesOnlyChangedNodes)
{
    Node* node = makeNode(1.0);
    NodeScratchFile file(node);
    EXPECT_EQ(file.uniqueId(), node->uniqueId());
    // Written when made, so the folder never names a node it lacks.
    EXPECT_TRUE(QFile::exists(file.path()));
    EXPECT_FALSE(file.isModified());
    QFile::remove(file.path());
    // Deleting the file does not make the node count as changed, so the node has to be marked for
    // the pass to write it again.
    node->markModified();
    project->scratchManager()->saveToScratch();
    ScratchManager::waitForCommits();
    ASSERT_TRUE(QFile::exists(file.path()));

    // Unchanged: the pass leaves the file alone.
    QFile::remove(file.path());
    project->scratchManager()->saveToScratch();
    ScratchManager::waitForCommits();
    EXPECT_FALSE(QFile::exists(file.path()));

    // Moves the clock on, so the edit carries a later time than the save before it. The last phase
    // leaves this wait out on purpose.
    waitForClockTick();
    node->setParameterValue(kScratchValue, QVariant(2.0));
    project->scratchManager()->saveToScratch();
    ScratchManager::waitForCommits();
    EXPECT_TRUE(QFile::exists(file.path()));

    // An edit right after a save, within the same clock tick, still counts.
    node->markModified();
    // Save and edit may share one timestamp here, so comparing times alone could not tell them
    // apart.
    EXPECT_TRUE(file.isModified());
    ASSERT_TRUE(file.saveToDisk());
    EXPECT_FALSE(file.isModified());
}

TEST_F(ScratchFileTest, UnloadWritesAndLoadReadsBackOnce)
{
    // Made on the heap because the test deletes it midway and then checks what its destruction
    // left behind.
    auto* file = new NodeScratchFile(makeNode(4.5));
    FileEvents events;
    file->addEventListener(&events, "log");
    file->unloadFromMemory();
    EXPECT_EQ(events.count(ScratchUnloaded), 1);
    // Unloading drops the node, so it is fetched again through file->node() after the load instead
    // of being kept from before.
    EXPECT_EQ(file->node(), nullptr);
    EXPECT_FALSE(file->isLoadedInMemory());
    EXPECT_TRUE(QFile::exists(file->path()));

    file->loadIntoMemory();
    EXPECT_EQ(events.count(ScratchLoaded), 1);
    ASSERT_TRUE(file->node());
    // 4.5 has an exact binary form, so the value can be compared for equality after its trip
    // through the file.
    EXPECT_EQ(file->node()->parameterValue(kScratchValue).toDouble(), 4.5);
    // Kept to show that loading an already loaded file is a no-op: a second read would put another
    // node in its place and send a second event.
    Node* loaded = file->node();
    file->loadIntoMemory();
    EXPECT_EQ(events.count(ScratchLoaded), 1);
    EXPECT_EQ(file->node(), loaded);

    // Copied out now, since the file object cannot be asked for its path once it is deleted.
    const QString path = file->path();
    file->removeEventListener(&events);
    delete file;
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(project->scratchManager()->scratchFiles().size(), 0);
}

TEST_F(ScratchFileTest, UnloadKeepsTheNodeWhenItCannotBeWritten)
{
    NodeScratchFile file(makeNode(3.0));
    // A file where the folder should be: nothing can be written there.
    const QString folder = ScratchManager::scratchPath();
    // The folder has to go completely before a plain file can take its name.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        // cleanPath strips a trailing slash, which would keep the path from being opened as a
        // file. The inner scope closes the blocker before the unload is tried.
        QFile blocker(QDir::cleanPath(folder));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    FileEvents events;
    file.addEventListener(&events, "log");
    LogCapture log;
    file.unloadFromMemory();
    // The node in memory is the only copy of the work when the write fails, so it stays loaded and
    // no unload event is sent.
    EXPECT_TRUE(file.node());
    EXPECT_TRUE(file.isLoadedInMemory());
    EXPECT_EQ(events.count(ScratchUnloaded), 0);
    EXPECT_TRUE(std::any_of(log.messages().begin(), log.messages().end(), [](const QString& m) {
        return m.startsWith(QStringLiteral("could not save file to path: "));
    }));
    file.removeEventListener(&events);
    // Other tests use the same folder, so it is put back. The blocker goes first, because mkpath
    // cannot make a folder where a file stands.
    QFile::remove(QDir::cleanPath(folder));
    QDir().mkpath(folder);
}

TEST_F(ScratchFileTest, IndexIsWrittenInKeyOrderAndReadInAnyOrder)
{
    // Five nodes with the values 0 to 4, so each file can be matched to its node by value after
    // the index is read back.
    std::vector<std::unique_ptr<NodeScratchFile>> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(std::make_unique<NodeScratchFile>(makeNode(i)));
    QByteArray first;
    {
        QDataStream out(&first, QIODevice::WriteOnly);
        project->scratchManager()->writeToStream(out);
    }
    QByteArray second;
    {
        QDataStream out(&second, QIODevice::WriteOnly);
        project->scratchManager()->writeToStream(out);
    }
    // Writing an unchanged table twice has to give the same bytes.
    EXPECT_EQ(first, second);

    // Another project reads the index; its files carry the same nodes.
    Project other;
    QDataStream in(first);
    // `other` is never made current, so the files read here have to enter the manager that reads
    // them and not the current project's.
    ASSERT_TRUE(other.scratchManager()->readFromStream(in));
    EXPECT_EQ(other.scratchManager()->scratchFiles().size(), 5);
    // The open project keeps its own files of the same ids.
    EXPECT_EQ(project->scratchManager()->scratchFiles().size(), 5);
    // Both managers now hold files under the same ids. Comparing the pointer shows that the lookup
    // still gives the original file and not its copy.
    EXPECT_EQ(project->scratchManager()->findScratchFile(files.front()->uniqueId(), ScratchFile::NodeFile),
              files.front().get());
    for (const auto& f : files) {
        auto* read = dynamic_cast<NodeScratchFile*>(
            other.scratchManager()->findScratchFile(f->uniqueId(), ScratchFile::NodeFile));
        ASSERT_TRUE(read);
        ASSERT_TRUE(read->node());
        EXPECT_EQ(read->node()->parameterValue(kScratchValue), f->node()->parameterValue(kScratchValue));
    }
    // Cut short, the index fails and says so.
    Project cut;
    QDataStream shortIn(first.left(first.size() / 2));
    EXPECT_FALSE(cut.scratchManager()->readFromStream(shortIn));
    // The failure shows in two places, the return value and the stream's own status.
    EXPECT_NE(shortIn.status(), QDataStream::Ok);
}

TEST_F(ScratchFileTest, ClearingRemovesOnlyScratchNamedFiles)
{
    const QDir folder(ScratchManager::scratchPath());
    const QString id = QUuid::createUuid().toString();
    // Three near misses: no id at all, an id with a foreign extension, and a known extension with
    // a letter in front of the id.
    const QStringList keep{QStringLiteral("notes.txt"), id + QStringLiteral(".txt"), QStringLiteral("x") + id + QStringLiteral(".node")};
    const QStringList drop{id + QStringLiteral(".node"), id + QStringLiteral(".cache"), id + QStringLiteral(".project"),
                           id + QStringLiteral(".tmp")};
    // Empty files are enough, since the name alone decides what is cleared.
    for (const QString& name : keep + drop) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ScratchManager::clearScratchFiles();
    for (const QString& name : keep)
        EXPECT_TRUE(folder.exists(name)) << name.toStdString();
    for (const QString& name : drop)
        EXPECT_FALSE(folder.exists(name)) << name.toStdString();
    // Clearing leaves these in the shared folder, so the test removes them itself.
    for (const QString& name : keep)
        QFile::remove(folder.filePath(name));
}

TEST_F(ScratchFileTest, AutosaveWritesTheProjectFormThatReadsBack)
{
    project->setName(QStringLiteral("Kept"));
    // The item makes a scratch file for its node, so the pass below has two files to write: the
    // item's and the project's.
    auto* item = new NodeLibraryItem(makeNode(6.0), NodeLibraryItem::TypeId, QStringLiteral("Item"));
    project->library()->addItem(item, project->library()->rootFolder());
    ScratchFile* own = project->scratchManager()->projectScratchFile();
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->path().endsWith(QStringLiteral(".project")));
    project->scratchManager()->saveToScratch();
    ScratchManager::waitForCommits();
    ASSERT_TRUE(QFile::exists(own->path()));
    ASSERT_TRUE(QFile::exists(item->scratchFile()->path()));

    QFile file(own->path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDataStream in(&file);
    ScratchFile* read = nullptr;
    in >> read;
    // Takes ownership before the next ASSERT, which would return from the test and leak the
    // object.
    std::unique_ptr<ScratchFile> holder(read);
    auto* projectFile = dynamic_cast<ProjectScratchFile*>(read);
    ASSERT_TRUE(projectFile);
    ASSERT_TRUE(projectFile->project());
    EXPECT_EQ(projectFile->project()->name(), QStringLiteral("Kept"));
    // Item ids survive the round trip, so the item is found by the id it had before the save.
    EXPECT_TRUE(projectFile->project()->library()->findItemById(item->uniqueId()));
    // Filling the project while reading it must not leave it marked as changed.
    EXPECT_FALSE(projectFile->project()->isModifiedSinceSave());
}

TEST_F(ScratchFileTest, LibraryFileIsWrittenAtOnceAsTmpAndReadsBackUnloaded)
{
    Library library(nullptr);
    auto* folder = new FolderItem(QStringLiteral("Kept"), FolderItem::TypeId);
    library.addItem(folder, library.rootFolder());
    // Construction writes the file: no save call stands between this line and the check that it
    // exists.
    LibraryScratchFile file(&library);
    EXPECT_EQ(file.type(), ScratchFile::LibraryFile);
    EXPECT_EQ(QFileInfo(file.path()).fileName(), file.uniqueId().toString() + QStringLiteral(".tmp"));
    EXPECT_TRUE(QFile::exists(file.path()));
    EXPECT_TRUE(file.isLoadedInMemory());
    // The library kind lives in the node table.
    EXPECT_EQ(project->scratchManager()->findScratchFile(file.uniqueId(), ScratchFile::LibraryFile), &file);

    QByteArray record;
    {
        QDataStream out(&record, QIODevice::WriteOnly);
        // The cast selects the stream operator for the base pointer, the counterpart of the `in >>
        // read` below, which rebuilds the derived class.
        out << static_cast<ScratchFile*>(&file);
    }
    QDataStream in(record);
    ScratchFile* read = nullptr;
    in >> read;
    std::unique_ptr<ScratchFile> holder(read);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    auto* libraryFile = dynamic_cast<LibraryScratchFile*>(read);
    ASSERT_TRUE(libraryFile);
    // Checked before library() is called, which hands out a library although the file reports
    // itself unloaded.
    EXPECT_FALSE(libraryFile->isLoadedInMemory());
    ASSERT_TRUE(libraryFile->library());
    LibraryItem* kept = libraryFile->library()->findItemById(folder->uniqueId());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name(), QStringLiteral("Kept"));
    // The record carries the library's content, so reading gives a separate object and not the
    // original pointer.
    EXPECT_NE(libraryFile->library(), &library);

    // Cut short, the record gives no file.
    QDataStream cut(record.left(record.size() - 3));
    ScratchFile* none = nullptr;
    cut >> none;
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(cut.status(), QDataStream::Ok);
}

// An item made while another project is open starts in that project's
// manager; once in its own library its file is its own project's, so
// closing the other project leaves it alone.
TEST_F(ScratchFileTest, AnItemsFileMovesToTheManagerOfTheLibraryItJoins)
{
    // Made but not set as current, so the item below still starts in the fixture project's
    // manager.
    auto next = std::make_unique<Project>();
    auto* item = new NodeLibraryItem(makeNode(2.0), NodeLibraryItem::TypeId, QStringLiteral("Next"));
    ASSERT_EQ(item->scratchFile()->scratchManager(), project->scratchManager());
    next->library()->addItem(item, next->library()->rootFolder());
    EXPECT_EQ(item->scratchFile()->scratchManager(), next->scratchManager());
    // Searches the values instead of looking up the id, so an entry left under any other key would
    // be found too.
    EXPECT_FALSE(project->scratchManager()->scratchFiles().values().contains(item->scratchFile()));

    Project::setCurrent(nullptr);
    project.reset();
    ASSERT_NE(item->scratchFile(), nullptr);
    // Had the closed project's manager kept the file, the item would have lost it along with its
    // node.
    ASSERT_NE(item->scratchFile()->node(), nullptr);
    EXPECT_EQ(item->scratchFile()->node()->parameterValue(kScratchValue).toDouble(), 2.0);
    next.reset();
}

// A file entered under an id, renamed and entered again under its new one
// leaves both entries when it is removed; an entry another file took over
// stays that file's, and the other files are untouched.
TEST_F(ScratchFileTest, ARemovedFileLeavesEveryEntryItHadAndOnlyThose)
{
    // Each of the three files starts with one entry, under the id it was made with.
    ScratchManager* manager = project->scratchManager();
    NodeScratchFile renamed;
    NodeScratchFile taker;
    NodeScratchFile bystander;
    const QUuid first = renamed.uniqueId();
    const QUuid second = QUuid::createUuid();
    renamed.setUniqueId(second);
    // Adding again enters the file under its new id and keeps the old entry, so `first` and
    // `second` both lead to `renamed`.
    manager->addScratchFile(&renamed);
    EXPECT_EQ(manager->findScratchFile(first, ScratchFile::NodeFile), &renamed);
    EXPECT_EQ(manager->findScratchFile(second, ScratchFile::NodeFile), &renamed);

    // The taker is entered under the renamed file's new id too.
    const QUuid takerOwn = taker.uniqueId();
    taker.setUniqueId(second);
    manager->addScratchFile(&taker);
    // The table now reads: first to renamed, second to taker, takerOwn to taker, and the bystander
    // under its own id.
    ASSERT_EQ(manager->findScratchFile(second, ScratchFile::NodeFile), &taker);

    manager->removeScratchFile(&renamed);
    EXPECT_EQ(manager->findScratchFile(first, ScratchFile::NodeFile), nullptr);
    // The removed file's current id is still `second`, but that entry belongs to the taker.
    // Removal therefore has to go by which file an entry holds, not by the id alone.
    EXPECT_EQ(manager->findScratchFile(second, ScratchFile::NodeFile), &taker);
    EXPECT_EQ(manager->findScratchFile(takerOwn, ScratchFile::NodeFile), &taker);
    EXPECT_EQ(manager->findScratchFile(bystander.uniqueId(), ScratchFile::NodeFile), &bystander);
    EXPECT_EQ(renamed.scratchManager(), nullptr);

    // Removed twice, or entered again, it behaves as a fresh file.
    manager->removeScratchFile(&renamed);
    manager->addScratchFile(&renamed);
    // Entering it again takes `second` back from the taker.
    EXPECT_EQ(manager->findScratchFile(second, ScratchFile::NodeFile), &renamed);
    manager->removeScratchFile(&renamed);
    // The entry is gone and does not fall back to the taker, which held it earlier.
    EXPECT_EQ(manager->findScratchFile(second, ScratchFile::NodeFile), nullptr);
    manager->removeScratchFile(&taker);
    // The taker had only takerOwn left by now, and that entry goes with it.
    EXPECT_EQ(manager->findScratchFile(takerOwn, ScratchFile::NodeFile), nullptr);
    EXPECT_EQ(manager->findScratchFile(bystander.uniqueId(), ScratchFile::NodeFile), &bystander);
}

} // namespace scratch_file_test
} // namespace krel::test
