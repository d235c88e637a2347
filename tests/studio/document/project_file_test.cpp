// Project files: what a save writes, what a load gives back, and how both
// fail without losing the user's work.

#include "kernel/raster/color.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/raster_record.h"
#include "kernel/raster/strips.h"
#include "studio/core/notifier.h"
#include "studio/core/program_version.h"
#include "studio/core/project_events.h"
#include "studio/core/scratch_file.h"
#include "studio/graph/node_scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/track.h"
#include "studio/parameters/value_parameter.h"
#include "studio/plugins/value_types.h"
#include "tests/studio/graph/record_test_kinds.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace krel::test {
namespace project_file_test {

constexpr unsigned int kValueParameter = 1001;
constexpr unsigned int kReferenceParameter = 1002;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct AlertLog : Notifier
{
    void alert(const QString& message) override { alerts.append(message); }
    QStringList alerts;
};

struct ProjectEvents : IEventListener
{
    void receiveEvent(int code, void*, void*, void*) override { codes.push_back(code); }
    bool has(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
    std::vector<int> codes;
};

class ProjectFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerValueTypes();
        registerRecordKinds();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("work.brv"));
    }
    void TearDown() override { Project::setCurrent(nullptr); }

    // A node item holding `rasters` as raster parameters 40, 41, ... in the
    // library's root folder.
    static NodeLibraryItem* addRasterHolder(Project& project, const std::vector<Raster>& rasters)
    {
        auto* graph = new Graph(GraphKind, 0);
        auto* holder = new Node(PlainKind, 0);
        for (std::size_t i = 0; i < rasters.size(); ++i)
            holder->addParameter(new RasterParameter(unsigned(40 + i), rasters[i], 0));
        graph->insertNode(holder);
        auto* added = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString());
        project.library()->addItem(added, project.library()->rootFolder());
        return added;
    }
    // The item read back holds the same rasters, row by row.
    static void expectRasterHolder(LibraryItem* found, const std::vector<Raster>& rasters)
    {
        auto* item = dynamic_cast<NodeLibraryItem*>(found);
        ASSERT_TRUE(item);
        auto* readGraph = dynamic_cast<Graph*>(item->node());
        ASSERT_TRUE(readGraph);
        ASSERT_EQ(readGraph->nodes().size(), 1);
        Node* read = readGraph->nodes().first();
        for (std::size_t i = 0; i < rasters.size(); ++i) {
            const Raster r = read->parameterValue(unsigned(40 + i)).value<Raster>();
            ASSERT_EQ(r.width(), rasters[i].width()) << i;
            ASSERT_EQ(r.height(), rasters[i].height()) << i;
            for (unsigned y = 0; y < r.height(); ++y)
                ASSERT_EQ(std::memcmp(r.pixelData() + std::size_t(y) * r.scanWidth(),
                                      rasters[i].pixelData() + std::size_t(y) * rasters[i].scanWidth(), r.width() * 4),
                          0)
                    << i << " row " << y;
        }
    }

    // Two node items (one with a reference to a colour item), nested folders.
    std::unique_ptr<Project> makeProject()
    {
        auto project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        Library* library = project->library();
        auto* outer = new FolderItem(QStringLiteral("Outer"), FolderItem::TypeId);
        library->addItem(outer, library->rootFolder());
        auto* inner = new FolderItem(QStringLiteral("Inner"), FolderItem::TypeId);
        library->addItem(inner, outer);
        auto* colour = new ColorItem(Color(), QStringLiteral("Red"));
        library->addItem(colour, inner);
        for (int i = 0; i < 2; ++i) {
            auto* graph = new Graph(GraphKind, 0);
            graph->setName(QStringLiteral("Graph %1").arg(i));
            auto* member = new Node(PlainKind, 0);
            member->setName(QStringLiteral("Member"));
            member->addParameter(new DoubleParameter(kValueParameter, QVariant(1.5 + i), 0));
            member->addParameter(new LibraryItemParameter(kReferenceParameter, {}, GraphAddress(), 0));
            graph->insertNode(member);
            auto* item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString());
            library->addItem(item, i == 0 ? library->rootFolder() : inner);
            if (i == 1)
                member->setParameterValue(kReferenceParameter, QVariant::fromValue(colour->address()));
        }
        return project;
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(ProjectFileTest, SaveAndLoadKeepIdsAndResaveIdentically)
{
    auto project = makeProject();
    QList<QUuid> ids;
    for (LibraryItem* item : project->library()->rootFolder()->children())
        ids.append(item->uniqueId());
    EXPECT_TRUE(project->isModifiedSinceSave());
    ProjectEvents events;
    project->addEventListener(&events, "log");
    ASSERT_TRUE(project->saveProjectAs(path));
    EXPECT_TRUE(events.has(ProjectWillSave));
    EXPECT_TRUE(events.has(ProjectSaved));
    project->removeEventListener(&events);
    EXPECT_FALSE(project->isModifiedSinceSave());
    EXPECT_EQ(project->name(), QStringLiteral("work.brv"));
    const QByteArray saved = fileBytes(path);

    // The version, then the record version 1.
    QDataStream head(saved);
    QVersionNumber version;
    qint16 recordVersion = 0;
    head >> version >> recordVersion;
    EXPECT_EQ(version, programVersion());
    EXPECT_EQ(recordVersion, 1);

    Project::setCurrent(nullptr);
    project.reset();
    std::vector<int> progress;
    std::unique_ptr<Project> back(Project::loadProject(path, [&](int p) { progress.push_back(p); }));
    ASSERT_TRUE(back);
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    Project::setCurrent(back.get());
    EXPECT_FALSE(back->isModifiedSinceSave());
    QList<QUuid> backIds;
    for (LibraryItem* item : back->library()->rootFolder()->children())
        backIds.append(item->uniqueId());
    EXPECT_EQ(backIds, ids);

    // The node items find their nodes, values and references again.
    int nodeItems = 0;
    for (const QUuid& id : backIds) {
        auto* item = dynamic_cast<NodeLibraryItem*>(back->library()->findItemById(id));
        if (!item)
            continue;
        ++nodeItems;
        auto* graph = dynamic_cast<Graph*>(item->node());
        ASSERT_TRUE(graph);
        ASSERT_EQ(graph->nodes().size(), 1);
        EXPECT_EQ(graph->nodes().first()->parameterValue(kValueParameter).toDouble(), 1.5);
    }
    EXPECT_EQ(nodeItems, 1);
    LibraryItem* red = back->library()->findItemByName(QStringLiteral("Red"));
    ASSERT_TRUE(red);
    for (LibraryItem* item : back->library()->rootFolder()->children()) {
        if (item->isFolder()) {
            QList<LibraryItem*> below;
            static_cast<FolderItem*>(item)->gatherAncestors(&below);
            for (LibraryItem* b : below) {
                if (auto* nodeItem = dynamic_cast<NodeLibraryItem*>(b)) {
                    Node* member = static_cast<Graph*>(nodeItem->node())->nodes().first();
                    EXPECT_EQ(addressFromVariant(member->parameterValue(kReferenceParameter)).toLibraryItem(),
                              red);
                    EXPECT_EQ(member->parameterValue(kValueParameter).toDouble(), 2.5);
                }
            }
        }
    }

    ASSERT_TRUE(back->saveProject());
    EXPECT_EQ(fileBytes(path), saved);
}

// Several projects in a row in one process, each with keyed parameters in
// many nodes: every save of one project gives the same bytes, every load
// succeeds, and once read back a project saves to exactly the file it was
// read from. (A freshly built graph has not been put in dependency order
// yet, which reading does, so the first re-save may differ in that order.)
// Rasters over the 1 MiB line, each its own but one held twice: a save
// encodes them ahead of its write, and what it writes is the record as
// written one raster after another with nothing kept; the file opens with
// the same pixels.
TEST_F(ProjectFileTest, LargeRastersSaveAsWrittenOneAfterAnother)
{
    auto project = makeProject();
    std::vector<Raster> rasters;
    for (unsigned i = 0; i < 3; ++i) {
        Raster r(520, 520, RGBA8, Color(false));
        for (unsigned y = 0; y < r.height(); ++y) {
            unsigned char* row = r.pixelData() + std::size_t(y) * r.scanWidth();
            for (unsigned x = 0; x < r.width() * 4; ++x)
                row[x] = static_cast<unsigned char>((x / 3) * (i + 2) + y * 5 + ((x ^ y) & 0x20));
        }
        rasters.push_back(r);
    }
    rasters.push_back(rasters[1]);
    const QUuid addedId = addRasterHolder(*project, rasters)->uniqueId();
    forgetKeptRecordImages();
    ASSERT_TRUE(project->saveProjectAs(path));
    const QByteArray saved = fileBytes(path);
    forgetKeptRecordImages();
    QByteArray plain;
    {
        QDataStream out(&plain, QIODevice::WriteOnly);
        out << programVersion() << project.get() << project->activeGraph();
        ASSERT_EQ(out.status(), QDataStream::Ok);
    }
    EXPECT_TRUE(saved == plain);
    // The first save met the large rasters, so the next one encodes them
    // ahead on worker threads: nothing kept from before, the same bytes.
    forgetKeptRecordImages();
    ASSERT_TRUE(project->saveProjectAs(path));
    EXPECT_TRUE(fileBytes(path) == plain);

    std::unique_ptr<Project> back(Project::loadProject(path));
    ASSERT_TRUE(back);
    Project::setCurrent(back.get());
    expectRasterHolder(back->library()->findItemById(addedId), rasters);
}

// Rasters over the 1 MiB line, each its own but one held twice, in a
// project and in a library file: the open and the import run a pass that
// decodes their images ahead on worker threads, and the open reads the
// pixels saved.
TEST_F(ProjectFileTest, LargeRastersOpenAndImportWithTheirImagesDecodedAhead)
{
    auto project = makeProject();
    std::vector<Raster> rasters;
    for (unsigned i = 0; i < 4; ++i) {
        Raster r(540 + i * 10, 520, RGBA8, Color(false));
        for (unsigned y = 0; y < r.height(); ++y) {
            unsigned char* row = r.pixelData() + std::size_t(y) * r.scanWidth();
            for (unsigned x = 0; x < r.width() * 4; ++x)
                row[x] = static_cast<unsigned char>((x / 3) * (i + 2) + y * 5 + ((x ^ y) & 0x20) + ((x * y) >> (i + 5)));
        }
        rasters.push_back(r);
    }
    rasters.push_back(rasters[2]);
    NodeLibraryItem* added = addRasterHolder(*project, rasters);
    const QUuid addedId = added->uniqueId();
    const QString libraryPath = dir.filePath(QStringLiteral("rasters.brvlib"));
    ASSERT_TRUE(project->library()->exportItems({added}, libraryPath));
    ASSERT_TRUE(project->saveProjectAs(path));

    // Helpers to spare whatever the machine, put back however the test ends.
    struct Threads {
        Threads() { setStripThreadCount(4); }
        ~Threads() { setStripThreadCount(-1); }
    } threads;
    forgetKeptRecordImages();
    const RecordReadAheadFigures before = recordReadAheadFigures();
    std::unique_ptr<Project> back(Project::loadProject(path));
    ASSERT_TRUE(back);
    EXPECT_EQ(recordReadAheadFigures().passes, before.passes + 1);
    Project::setCurrent(back.get());
    expectRasterHolder(back->library()->findItemById(addedId), rasters);

    forgetKeptRecordImages();
    FolderItem* root = back->library()->rootFolder();
    const QList<LibraryItem*> itemsBefore = root->children();
    ASSERT_TRUE(back->library()->importItems(libraryPath, root));
    EXPECT_EQ(recordReadAheadFigures().passes, before.passes + 2);
    EXPECT_EQ(root->children().size(), itemsBefore.size() + 1);
}

TEST_F(ProjectFileTest, RepeatedSaveLoadResaveInOneProcessIsByteIdentical)
{
    QDir().mkpath(ScratchManager::scratchPath());
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        {
            auto project = std::make_unique<Project>();
            Project::setCurrent(project.get());
            for (int i = 0; i < 3; ++i) {
                auto* graph = new Graph(GraphKind, 0);
                graph->setName(QStringLiteral("Graph %1").arg(i));
                for (int n = 0; n < 12; ++n) {
                    auto* node = new Node(PlainKind, 0);
                    for (unsigned int id = 2; id < 22; ++id) {
                        node->addParameter(new DoubleParameter(id, double(id + round), 0));
                        if (Track* track = node->createParameterTrack(id))
                            for (int k = 0; k < 3; ++k)
                                track->insertKeyAtFrame(double(k * id), double(k * 10), SplinePoint::Linear);
                    }
                    graph->insertNode(node);
                }
                project->library()->addItem(new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString()),
                                            project->library()->rootFolder());
            }
            ASSERT_TRUE(project->saveProjectAs(path));
            const QByteArray first = fileBytes(path);
            ASSERT_TRUE(project->saveProject());
            EXPECT_EQ(fileBytes(path), first);
            Project::setCurrent(nullptr);
        }
        QByteArray settled;
        for (int reload = 0; reload < 3; ++reload) {
            SCOPED_TRACE(reload);
            std::unique_ptr<Project> back(Project::loadProject(path));
            ASSERT_TRUE(back);
            Project::setCurrent(back.get());
            int graphs = 0;
            for (ScratchFile* file : back->scratchManager()->scratchFiles()) {
                EXPECT_TRUE(file->saveToDisk());
                auto* graph = dynamic_cast<Graph*>(static_cast<NodeScratchFile*>(file)->node());
                ASSERT_TRUE(graph);
                ASSERT_EQ(graph->nodes().size(), 12);
                EXPECT_EQ(graph->nodes().last()->parameterValue(21).toDouble(), 21.0 + round);
                ++graphs;
            }
            EXPECT_EQ(graphs, 3);
            ASSERT_TRUE(back->saveProject());
            const QByteArray again = fileBytes(path);
            if (reload > 0) {
                EXPECT_TRUE(again == settled) << "a loaded project saved different bytes";
            }
            settled = again;
            Project::setCurrent(nullptr);
        }
    }
}

// A hash's own order follows a seed that each process draws anew: a
// project read under another seed (as in another process) and a node whose
// parameters and tracks were added in another order still save the same
// bytes.
TEST_F(ProjectFileTest, EqualProjectsGiveEqualBytesWhateverTheHashOrder)
{
    auto buildNode = [](bool reversed) {
        auto* node = new Node(PlainKind, 0);
        for (unsigned int i = 0; i < 40; ++i) {
            const unsigned int id = reversed ? 2 + 39 - i : 2 + i;
            node->addParameter(new DoubleParameter(id, double(id), 0));
            if (Track* track = node->createParameterTrack(id))
                track->insertKeyAtFrame(double(id), 10.0, SplinePoint::Linear);
        }
        return node;
    };
    {
        auto project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        auto* graph = new Graph(GraphKind, 0);
        graph->insertNode(buildNode(false));
        project->library()->addItem(new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString()),
                                    project->library()->rootFolder());
        ASSERT_TRUE(project->saveProjectAs(path));
        Project::setCurrent(nullptr);
    }
    auto resave = [&](int seed) {
        qSetGlobalQHashSeed(seed);
        std::unique_ptr<Project> back(Project::loadProject(path));
        qSetGlobalQHashSeed(-1);
        if (!back)
            return QByteArray();
        Project::setCurrent(back.get());
        const bool saved = back->saveProject();
        Project::setCurrent(nullptr);
        return saved ? fileBytes(path) : QByteArray();
    };
    const QByteArray randomSeed = resave(-1);
    ASSERT_FALSE(randomSeed.isEmpty());
    EXPECT_TRUE(resave(0) == randomSeed) << "the bytes follow the hash order";
    EXPECT_TRUE(resave(-1) == randomSeed);

    // Two nodes' parameter tables, equal but for the order their entries
    // were added in and the seed of their hashes.
    std::unique_ptr<Node> forward(buildNode(false));
    qSetGlobalQHashSeed(0);
    std::unique_ptr<Node> backward(buildNode(true));
    qSetGlobalQHashSeed(-1);
    QByteArray a, b;
    {
        QDataStream out(&a, QIODevice::WriteOnly);
        forward->writeToStream(out, Node::WriteInfo());
    }
    {
        QDataStream out(&b, QIODevice::WriteOnly);
        backward->writeToStream(out, Node::WriteInfo());
    }
    EXPECT_TRUE(a == b) << "equal nodes wrote different bytes";
    forward->destroy();
    backward->destroy();
}

TEST_F(ProjectFileTest, FailedSaveKeepsTheOldFileAndTheState)
{
    auto project = makeProject();
    ASSERT_TRUE(project->saveProjectAs(path));
    const QByteArray before = fileBytes(path);
    project->library()->markModified();
    ASSERT_TRUE(project->isModifiedSinceSave());

    AlertLog alerts;
    ScopedNotifier scoped(&alerts);
    ProjectEvents events;
    project->addEventListener(&events, "log");
    const QString nowhere = dir.filePath(QStringLiteral("missing/folder/work.brv"));
    EXPECT_FALSE(project->saveProjectAs(nowhere));
    EXPECT_FALSE(events.has(ProjectSaved));
    EXPECT_TRUE(project->isModifiedSinceSave());
    EXPECT_FALSE(alerts.alerts.isEmpty());
    EXPECT_EQ(fileBytes(path), before);
    project->removeEventListener(&events);

    // A write cut short by a file-size limit, in a child process.
    project->setPath(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(project->saveProject() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_TRUE(project->isModifiedSinceSave());
}

// A Save As that fails (here the target is taken by a folder, so the new
// file cannot be moved into place) keeps the project where it was: its name,
// its path and the remembered save folder still name the last file written.
TEST_F(ProjectFileTest, FailedSaveAsKeepsNamePathAndSaveFolder)
{
    auto project = makeProject();
    ASSERT_TRUE(project->saveProjectAs(path));
    const QString name = project->name();
    const QString savedPath = project->path();
    const QString remembered = QSettings().value(QStringLiteral("app/savepath")).toString();
    ASSERT_EQ(remembered, QFileInfo(path).absolutePath());

    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString taken = elsewhere.filePath(QStringLiteral("taken.brv"));
    ASSERT_TRUE(QDir().mkpath(taken));
    AlertLog alerts;
    ScopedNotifier scoped(&alerts);
    EXPECT_FALSE(project->saveProjectAs(taken));
    EXPECT_FALSE(alerts.alerts.isEmpty());
    EXPECT_EQ(project->name(), name);
    EXPECT_EQ(project->path(), savedPath);
    EXPECT_EQ(QSettings().value(QStringLiteral("app/savepath")).toString(), remembered);

    // The next Save goes to the file that exists.
    project->library()->markModified();
    ASSERT_TRUE(project->saveProject());
    std::unique_ptr<Project> back(Project::loadProject(path));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path(), QFileInfo(path).absoluteFilePath());
}

// The model asks nobody: saving a project that has no file, or loading
// without a path, fails at once and opens no dialog.
TEST_F(ProjectFileTest, WithoutAPathNothingIsAskedAndNothingHappens)
{
    bool dialogShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&dialogShown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogShown = true;
            modal->close();
        }
    });
    watch.start(10);
    auto project = makeProject();
    ASSERT_TRUE(project->path().isEmpty());
    EXPECT_FALSE(project->saveProject());
    EXPECT_FALSE(project->saveProjectAs(QString()));
    EXPECT_EQ(Project::loadProject(QString()), nullptr);
    EXPECT_EQ(Project::loadProject(QStringLiteral("")), nullptr);
    EXPECT_TRUE(project->path().isEmpty());
    EXPECT_FALSE(dialogShown);
}

// A node paged out to a scratch file that has since gone cannot be written:
// the save fails and the previous file stays, rather than a file that no
// longer loads.
TEST_F(ProjectFileTest, SaveWithALostPagedOutNodeFailsAndKeepsTheFile)
{
    QDir().mkpath(ScratchManager::scratchPath());
    auto project = makeProject();
    ASSERT_TRUE(project->saveProjectAs(path));
    const QByteArray before = fileBytes(path);
    NodeScratchFile* paged = nullptr;
    for (ScratchFile* file : project->scratchManager()->scratchFiles())
        paged = dynamic_cast<NodeScratchFile*>(file);
    ASSERT_TRUE(paged);
    paged->unloadFromMemory();
    ASSERT_FALSE(paged->isLoadedInMemory());
    ASSERT_TRUE(QFile::remove(paged->path()));
    AlertLog alerts;
    ScopedNotifier scoped(&alerts);
    EXPECT_FALSE(project->saveProject());
    EXPECT_FALSE(alerts.alerts.isEmpty());
    EXPECT_EQ(fileBytes(path), before);
    std::unique_ptr<Project> back(Project::loadProject(path));
    EXPECT_TRUE(back);
}

TEST_F(ProjectFileTest, DamagedFilesLoadAsNothing)
{
    {
        auto project = makeProject();
        ASSERT_TRUE(project->saveProjectAs(path));
        Project::setCurrent(nullptr);
    }
    const QByteArray good = fileBytes(path);
    const QString broken = dir.filePath(QStringLiteral("broken.brv"));
    AlertLog alerts;
    ScopedNotifier scoped(&alerts);
    auto loadsAsNothing = [&](const QByteArray& bytes) {
        EXPECT_TRUE(writeBytes(broken, bytes));
        std::unique_ptr<Project> p(Project::loadProject(broken));
        return p == nullptr;
    };
    for (int cut = 0; cut < good.size(); cut += std::max(1, good.size() / 60))
        EXPECT_TRUE(loadsAsNothing(good.left(cut))) << cut;
    // Flipped bytes: loading must not crash; whatever it gives is whole.
    for (int at = 20; at < good.size(); at += std::max(1, good.size() / 40)) {
        QByteArray flipped = good;
        flipped[at] = char(~flipped[at]);
        EXPECT_TRUE(writeBytes(broken, flipped));
        std::unique_ptr<Project> p(Project::loadProject(broken));
    }
    // A hostile count where the scratch index count sits.
    {
        QByteArray hostile;
        QDataStream out(&hostile, QIODevice::WriteOnly);
        out << programVersion() << qint16(1) << QString() << QString() << qint32(0) << quint32(0x7FFFFFFF);
        EXPECT_TRUE(loadsAsNothing(hostile));
    }
    // Any file at all, and a version whose segment count is far beyond the
    // data: nothing is allocated from the count.
    EXPECT_TRUE(loadsAsNothing(QByteArrayLiteral("not a project")));
    EXPECT_TRUE(loadsAsNothing(QByteArray::fromHex("7fffffff000000010000000200")));
    // A newer version.
    {
        QByteArray newer = good;
        QByteArray head;
        QDataStream out(&head, QIODevice::WriteOnly);
        out << QVersionNumber(9, 0, 0);
        QDataStream in(good);
        QVersionNumber v;
        in >> v;
        newer.replace(0, int(in.device()->pos()), head);
        alerts.alerts.clear();
        EXPECT_TRUE(loadsAsNothing(newer));
        EXPECT_FALSE(alerts.alerts.isEmpty());
    }
    // An older layout.
    {
        QByteArray old;
        QDataStream out(&old, QIODevice::WriteOnly);
        out << QVersionNumber(1, 1, 2);
        alerts.alerts.clear();
        EXPECT_TRUE(loadsAsNothing(old));
        ASSERT_EQ(alerts.alerts.size(), 1);
        EXPECT_TRUE(alerts.alerts.first().startsWith(QStringLiteral("Project incompatible with current version.")));
    }
    // A wrong suffix gives nothing silently; capitals are accepted.
    EXPECT_TRUE(writeBytes(dir.filePath(QStringLiteral("upper.BRV")), good));
    std::unique_ptr<Project> upper(Project::loadProject(dir.filePath(QStringLiteral("upper.BRV"))));
    EXPECT_TRUE(upper);
    EXPECT_TRUE(writeBytes(dir.filePath(QStringLiteral("other.txt")), good));
    EXPECT_EQ(Project::loadProject(dir.filePath(QStringLiteral("other.txt"))), nullptr);
}

// Damage inside a graph item, with every length around it intact: the
// graph's member list cannot be read whole. Opening such a file must say
// so, not show the item without its members as if it were the whole work.
TEST_F(ProjectFileTest, DamageInsideAGraphRefusesTheFileWithAMessage)
{
    {
        auto project = makeProject();
        ASSERT_TRUE(project->saveProjectAs(path));
        Project::setCurrent(nullptr);
    }
    QByteArray bytes = fileBytes(path);
    // The first member's name, then its data input count.
    const QByteArray name("\0\0\0\x0c\0M\0e\0m\0b\0e\0r", 16);
    const int at = bytes.indexOf(name);
    ASSERT_GE(at, 0);
    QByteArray huge;
    {
        QDataStream out(&huge, QIODevice::WriteOnly);
        out << quint32(0xFFFFFFF0);
    }
    bytes.replace(at + name.size(), huge.size(), huge);
    const QString broken = dir.filePath(QStringLiteral("broken.brv"));
    ASSERT_TRUE(writeBytes(broken, bytes));

    AlertLog alerts;
    ScopedNotifier scoped(&alerts);
    std::unique_ptr<Project> p(Project::loadProject(broken));
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_TRUE(alerts.alerts.first().startsWith(QStringLiteral("The project could not be opened")));
}

TEST_F(ProjectFileTest, CopyFromElsewhereSavesOnlyTheCopy)
{
    {
        auto project = makeProject();
        ASSERT_TRUE(project->saveProjectAs(path));
        Project::setCurrent(nullptr);
    }
    const QByteArray original = fileBytes(path);
    QTemporaryDir other;
    const QString copy = other.filePath(QStringLiteral("received.brv"));
    ASSERT_TRUE(QFile::copy(path, copy));
    std::unique_ptr<Project> received(Project::loadProject(copy));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->path(), copy);
    Project::setCurrent(received.get());
    received->library()->markModified();
    ASSERT_TRUE(received->saveProject());
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_NE(fileBytes(copy), original);
}

TEST_F(ProjectFileTest, RecentListKeepsSixDistinctEntries)
{
    Project::clearRecentProjects();
    auto project = makeProject();
    ASSERT_TRUE(project->saveProjectAs(path));
    ASSERT_TRUE(project->saveProjectAs(path));
    ASSERT_EQ(Project::recentProjects().size(), 1);
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(project->saveProjectAs(dir.filePath(QStringLiteral("p%1.brv").arg(i))));
    const QVector<RecentProjectInfo> recent = Project::recentProjects();
    ASSERT_EQ(recent.size(), 6);
    EXPECT_EQ(recent.first().path, dir.filePath(QStringLiteral("p6.brv")));
    QFile::remove(dir.filePath(QStringLiteral("p6.brv")));
    EXPECT_EQ(Project::recentProjects().size(), 5);
    Project::clearRecentProjects();
    EXPECT_TRUE(Project::recentProjects().isEmpty());
}

TEST(ProjectBasics, NewProjectNameUnitsAndPlugins)
{
    Project project;
    EXPECT_EQ(project.name(), QStringLiteral("Untitled Project"));
    EXPECT_TRUE(project.path().isEmpty());
    EXPECT_TRUE(project.isModifiedSinceSave());
    EXPECT_EQ(project.defaultUnit(Unit(768)), Degree);
    EXPECT_EQ(project.defaultUnit(Unit(256)), NoUnit);
    EXPECT_EQ(project.plugin(QByteArrayLiteral("krel.test.no_such_plugin")), nullptr);
    ProjectEvents events;
    project.addEventListener(&events, "log");
    project.setName(QStringLiteral("Untitled Project"));
    EXPECT_TRUE(events.codes.empty());
    project.setName(QStringLiteral("Other"));
    EXPECT_TRUE(events.has(ProjectNameChanged));
    project.removeEventListener(&events);
}

} // namespace project_file_test
} // namespace krel::test
