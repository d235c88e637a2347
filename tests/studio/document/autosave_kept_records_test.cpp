// The autosave of a scene copies the records of the members that did not
// change since the last autosave from the file it wrote then, instead of
// encoding them again. Whatever the edits between two autosaves, and
// whatever became of the file written last, the scratch file must hold byte
// for byte what a write of the whole scene from scratch gives, and read
// back as one.

#include "scene_scratch_bytes.h"
#include "tests/studio/commands/graph_edit_fixture.h"

#include "studio/core/program_version.h"
#include "studio/core/scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/project.h"
#include "studio/graph/node_scratch_file.h"
#include "studio/parameters/channel.h"
#include "studio/parameters/track.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace krel::test {
namespace autosave_kept_records_test {

class KeptRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = dynamic_cast<NodeScratchFile*>(f.project.project->scratchManager()->findScratchFile(
            f.scene()->uniqueId(), ScratchFile::NodeFile));
        ASSERT_NE(file, nullptr);
    }

    // The scene's scratch file as a write from scratch makes it: no record
    // is kept on this path.
    QByteArray wholeWrite() const { return wholeScratchWrite(file, f.scene()); }
    QByteArray onDisk() const { return fileContents(file->path()); }

    // Autosaves, then writes the file once more whether or not the pass
    // found it changed (an edit that moved no stamp must still not leave a
    // stale kept record behind), and compares it with a whole write.
    void expectAutosaveIsWhole(const std::string& after)
    {
        const bool changed = file->isModified();
        f.project.project->scratchManager()->saveToScratch();
        ScratchManager::waitForCommits();
        if (changed) {
            // What the autosave committed on its own thread, with the
            // records it copied there.
            const QByteArray committed = onDisk();
            const QByteArray whole = wholeWrite();
            EXPECT_TRUE(committed == whole)
                << after << ": the autosave's bytes part at " << firstDifference(committed, whole);
        }
        ASSERT_TRUE(file->saveToDisk()) << after;
        const QByteArray written = onDisk();
        const QByteArray whole = wholeWrite();
        ASSERT_EQ(written.size(), whole.size()) << after;
        EXPECT_TRUE(written == whole) << after << ": the bytes part at " << firstDifference(written, whole);
    }

    static int firstDifference(const QByteArray& a, const QByteArray& b)
    {
        const int n = std::min(a.size(), b.size());
        for (int i = 0; i < n; ++i)
            if (a.at(i) != b.at(i))
                return i;
        return n;
    }

    krel::Layer* makeLayer(const QString& name)
    {
        krel::Layer* layer = f.layer(name);
        return layer;
    }

    EditFixture f;
    NodeScratchFile* file = nullptr;
};

// Each edit on its own, after an autosave that kept every member's record:
// the edits that tell the node through an event and those that change its
// state in place without one.
TEST_F(KeptRecords, EveryKindOfEditIsWrittenAsAWholeWriteWouldWriteIt)
{
    krel::Layer* a = makeLayer(QStringLiteral("A"));
    krel::Layer* b = makeLayer(QStringLiteral("B"));
    EditVectorNode* first = f.vector(a, QStringLiteral("First"));
    EditVectorNode* second = f.vector(b, QStringLiteral("Second"));
    f.scene()->sortForDependencies();

    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"value", [&] { a->setParameterValue(krel::Layer::RotationParameter, QVariant(12.5)); }},
        {"value set on the parameter itself",
         [&] { b->parameter(krel::Layer::RotationParameter)->setValue(QVariant(33.0)); }},
        {"locked parameter", [&] { b->parameter(krel::Layer::RotationParameter)->setIsLocked(true); }},
        {"dirty mark", [&] { a->parameter(krel::Layer::RotationParameter)->setDirty(0); }},
        {"key", [&] {
             Track* track = a->createParameterTrack(krel::Layer::RotationParameter);
             ASSERT_NE(track, nullptr);
             track->insertKeyAtFrame(QVariant(45.0), 10.0, SplinePoint::Linear);
         }},
        {"key put into the channel itself", [&] {
             Track* track = a->parameterTrack(krel::Layer::RotationParameter);
             ASSERT_NE(track, nullptr);
             ASSERT_FALSE(track->channels().isEmpty());
             track->channels().first()->insertKeyAtFrame(90.0, 20.0, SplinePoint::Step);
         }},
        {"link", [&] { ASSERT_TRUE(f.link(first, second)); }},
        {"unlink", [&] { f.scene()->disconnectPorts(f.out(first), f.in(second)); }},
        {"rename", [&] { second->setName(QStringLiteral("Renamed")); }},
        {"sort index", [&] { first->setSortIndex(77); }},
        {"sort", [&] { f.scene()->sortForDependencies(); }},
        {"attribute", [&] { second->setAttributes(Node::ReducedQuality, true); }},
        {"variable", [&] { first->setVariable("krel.test.kept", QVariant(3)); }},
        {"variable removed", [&] { first->removeVariable("krel.test.kept"); }},
        {"prerequisite", [&] { first->addPrerequisite(second->address()); }},
        {"enabled", [&] { second->setIsEnabled(false); }},
        {"colour", [&] { first->setColor(Color(0.2, 0.4, 0.6, 0.0, 1.0)); }},
        {"layer of a node", [&] { first->setLayer(b); }},
        {"render node", [&] { b->setRenderNode(first, 2); }},
        {"new id", [&] { second->regenUniqueId(); }},
        {"child layer", [&] { f.scene()->addChildRelationship(a, makeLayer(QStringLiteral("C")), 0); }},
        {"root layer order", [&] { f.scene()->moveLayerToIndex(b, 5); }},
        {"member added", [&] { f.vector(a, QStringLiteral("Third")); }},
        {"member removed", [&] {
             f.select({second});
             f.undo.storeSelection();
             GraphUtils::deleteNodes({second});
         }},
        {"undo", [&] { f.undo.undo(); }},
        {"redo", [&] { f.undo.redo(); }},
    };
    expectAutosaveIsWhole("the first autosave");
    for (const auto& edit : edits) {
        edit.second();
        expectAutosaveIsWhole(edit.first);
    }
}

// The autosave keeps the members' records, not the scene's own: the scene
// is what the file writes anew each time.
TEST_F(KeptRecords, MembersKeepTheirRecordsAndTheSceneDoesNot)
{
    krel::Layer* a = makeLayer(QStringLiteral("A"));
    EditVectorNode* node = f.vector(a, QStringLiteral("Node"));
    f.project.project->scratchManager()->saveToScratch();
    ASSERT_TRUE(file->saveToDisk());
    EXPECT_TRUE(a->hasKeptRecord());
    EXPECT_TRUE(node->hasKeptRecord());
    EXPECT_FALSE(f.scene()->hasKeptRecord());

    // A write outside the autosave neither keeps nor uses kept records.
    node->dropKeptRecord();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Node*>(f.scene());
    }
    EXPECT_FALSE(node->hasKeptRecord());

    // Routine maintenance leaves kept records; memory pressure drops them,
    // and the next autosave writes the same bytes without them.
    f.project.project->scratchManager()->saveToScratch();
    ASSERT_TRUE(file->saveToDisk());
    f.scene()->reduceMemory(krel::PeriodicMaintenance);
    EXPECT_TRUE(a->hasKeptRecord());
    EXPECT_TRUE(node->hasKeptRecord());
    f.scene()->reduceMemory(krel::SoftLimitReached);
    EXPECT_FALSE(a->hasKeptRecord());
    EXPECT_FALSE(node->hasKeptRecord());
    expectAutosaveIsWhole("memory pressure");
}

// The file written from kept records reads back as a scene whose record is
// the scene's record.
TEST_F(KeptRecords, TheFileReadsBackAsTheScene)
{
    krel::Layer* a = makeLayer(QStringLiteral("A"));
    krel::Layer* b = makeLayer(QStringLiteral("B"));
    EditVectorNode* first = f.vector(a, QStringLiteral("First"));
    EditVectorNode* second = f.vector(b, QStringLiteral("Second"));
    ASSERT_TRUE(f.link(first, second));
    expectAutosaveIsWhole("the first autosave");
    a->setParameterValue(krel::Layer::RotationParameter, QVariant(30.0));
    expectAutosaveIsWhole("a value");

    QFile in(file->path());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QDataStream stream(&in);
    ScratchFile* read = nullptr;
    stream >> read;
    ASSERT_EQ(stream.status(), QDataStream::Ok);
    ASSERT_NE(read, nullptr);
    std::unique_ptr<ScratchFile> held(read);
    auto* readNodes = dynamic_cast<NodeScratchFile*>(read);
    ASSERT_NE(readNodes, nullptr);
    ASSERT_NE(readNodes->node(), nullptr);
    EXPECT_EQ(normalisedRecord(readNodes->node()), normalisedRecord(f.scene()));
    // The copy read has the scene's id, and its file goes with it: the
    // scene's is written again.
    held.reset();
    ASSERT_TRUE(file->saveToDisk());
    EXPECT_TRUE(onDisk() == wholeWrite());
}

// What can become of the file an autosave wrote before the next autosave
// comes; none of them leaves it the file written.
const std::vector<std::pair<std::string, std::function<void(const QString&)>>>& fileChanges()
{
    static const std::vector<std::pair<std::string, std::function<void(const QString&)>>> changes = {
        {"removed", [](const QString& path) { QFile::remove(path); }},
        {"cut short", [](const QString& path) { QFile(path).resize(QFile(path).size() / 2); }},
        {"rewritten in place", [](const QString& path) {
             // The same length, every byte changed: a copy from it would show.
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll();
             for (char& c : bytes)
                 c = char(~c);
             ASSERT_TRUE(file.seek(0));
             ASSERT_EQ(file.write(bytes), bytes.size());
         }},
        {"replaced by a file of the same size", [](const QString& path) {
             QByteArray bytes;
             {
                 QFile file(path);
                 ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                 bytes = file.readAll();
             }
             for (char& c : bytes)
                 c = char(~c);
             const QString other = path + QStringLiteral(".other");
             QFile file(other);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_EQ(file.write(bytes), bytes.size());
             file.close();
             ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
         }},
        {"grown", [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             ASSERT_EQ(file.write("more"), 4);
         }},
    };
    return changes;
}

// The file the last autosave wrote, changed before the next one: nothing is
// copied from it, the records it held are encoded anew and kept again.
TEST_F(KeptRecords, AFileThatIsNoLongerTheOneWrittenIsNotCopiedFrom)
{
    krel::Layer* a = makeLayer(QStringLiteral("A"));
    krel::Layer* b = makeLayer(QStringLiteral("B"));
    krel::Layer* c = makeLayer(QStringLiteral("C"));
    f.vector(a, QStringLiteral("First"));
    EditVectorNode* second = f.vector(b, QStringLiteral("Second"));
    f.vector(c, QStringLiteral("Third"));
    int turn = 0;
    for (const auto& change : fileChanges()) {
        expectAutosaveIsWhole("before the file was " + change.first);
        ASSERT_TRUE(second->hasKeptRecord());
        change.second(file->path());
        if (HasFatalFailure())
            return;
        // One member changes; the others would be copied.
        a->setParameterValue(krel::Layer::RotationParameter, QVariant(double(++turn * 10)));
        expectAutosaveIsWhole("the file " + change.first);
        EXPECT_TRUE(second->hasKeptRecord()) << change.first;
    }
}

// A project saved after an autosave copies the records of the scene's
// members from the scratch file: its file is the one saved without them,
// and so it is when the scratch file was changed in between.
TEST_F(KeptRecords, AProjectSavedAfterAnAutosaveIsTheOneSavedWithout)
{
    krel::Layer* a = makeLayer(QStringLiteral("A"));
    krel::Layer* b = makeLayer(QStringLiteral("B"));
    EditVectorNode* first = f.vector(a, QStringLiteral("First"));
    f.vector(b, QStringLiteral("Second"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.brv"));
    const auto saved = [&]() {
        EXPECT_TRUE(f.project.project->saveProjectAs(path));
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    std::vector<std::pair<std::string, std::function<void(const QString&)>>> changes = {
        {"left as it was", [](const QString&) {}}};
    changes.insert(changes.end(), fileChanges().begin(), fileChanges().end());
    int turn = 0;
    for (const auto& change : changes) {
        expectAutosaveIsWhole("before the file was " + change.first);
        change.second(file->path());
        if (HasFatalFailure())
            return;
        first->setName(QStringLiteral("First %1").arg(++turn));
        ASSERT_TRUE(b->hasKeptRecord());
        const QByteArray copied = saved();
        f.scene()->reduceMemory(krel::SoftLimitReached);
        ASSERT_FALSE(b->hasKeptRecord());
        const QByteArray whole = saved();
        ASSERT_FALSE(whole.isEmpty());
        EXPECT_EQ(copied.size(), whole.size()) << change.first;
        EXPECT_TRUE(copied == whole) << change.first << ": the bytes part at " << firstDifference(copied, whole);
    }
}

// Seeded runs of random edits of every kind, with autosaves between some of
// them: after each autosave the file is what a whole write gives.
class RandomEdits : public KeptRecords, public ::testing::WithParamInterface<int>
{
protected:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool chance(int percent) { return pick(100) < percent; }

    QList<krel::Layer*> layers() const
    {
        QList<krel::Layer*> found;
        for (Node* n : f.members())
            if (auto* layer = dynamic_cast<krel::Layer*>(n))
                found.append(layer);
        return found;
    }
    QList<SceneNode*> drawn() const
    {
        QList<SceneNode*> found;
        for (Node* n : f.members())
            if (auto* node = dynamic_cast<EditVectorNode*>(n))
                found.append(node);
        return found;
    }
    template <class T>
    T* any(const QList<T*>& list)
    {
        return list.isEmpty() ? nullptr : list.at(pick(list.size()));
    }

    // One random edit; its name.
    std::string edit()
    {
        krel::Layer* layer = any(layers());
        SceneNode* node = any(drawn());
        SceneNode* other = any(drawn());
        switch (pick(20)) {
        case 0:
            if (layer)
                layer->setParameterValue(krel::Layer::RotationParameter, QVariant(double(pick(360))));
            return "value";
        case 1:
            if (layer)
                layer->parameter(krel::Layer::RotationParameter)->setValue(QVariant(double(pick(360))));
            return "value on the parameter";
        case 2:
            if (Track* track = layer ? layer->createParameterTrack(krel::Layer::RotationParameter) : nullptr)
                track->insertKeyAtFrame(QVariant(double(pick(360))), double(pick(50)), SplinePoint::Linear);
            return "key";
        case 3:
            if (Track* track = layer ? layer->parameterTrack(krel::Layer::RotationParameter) : nullptr) {
                if (!track->channels().isEmpty())
                    track->channels().first()->insertKeyAtFrame(double(pick(360)), double(pick(50)),
                                                                 SplinePoint::Curve);
            }
            return "key in the channel";
        case 4:
            if (node && other && node != other)
                f.link(node, other);
            return "link";
        case 5:
            if (node && f.in(node) && !f.in(node)->connections().isEmpty())
                f.scene()->disconnectPorts(f.in(node)->connections().first(), f.in(node));
            return "unlink";
        case 6:
            if (node)
                node->setName(QStringLiteral("N%1").arg(pick(1000)));
            return "rename";
        case 7:
            if (layer)
                layer->setName(QStringLiteral("L%1").arg(pick(1000)));
            return "layer rename";
        case 8:
            if (node)
                node->setSortIndex(pick(100));
            else
                f.scene()->sortForDependencies();
            return "sort index";
        case 9:
            f.scene()->sortForDependencies();
            return "sort";
        case 10:
            if (layer)
                f.vector(layer, QStringLiteral("V%1").arg(pick(1000)));
            else
                makeLayer(QStringLiteral("L%1").arg(pick(1000)));
            return "add";
        case 11:
            if (layer && chance(50)) {
                f.scene()->moveLayerToIndex(layer, pick(5));
                return "layer order";
            }
            makeLayer(QStringLiteral("L%1").arg(pick(1000)));
            return "add layer";
        case 12:
            if (node || layer) {
                Node* doomed = node && chance(70) ? static_cast<Node*>(node) : static_cast<Node*>(layer);
                if (!doomed)
                    doomed = node ? static_cast<Node*>(node) : static_cast<Node*>(layer);
                f.select({doomed});
                f.undo.storeSelection();
                GraphUtils::deleteNodes({doomed});
            }
            return "delete";
        case 13:
            if (node) {
                f.select({node});
                f.undo.storeSelection();
                GraphUtils::duplicateNodes({node}, nullptr, nullptr);
            }
            return "duplicate";
        case 14:
            if (layer) {
                f.select({layer});
                f.undo.storeSelection();
                GraphUtils::groupNodes({layer});
            }
            return "group";
        case 15:
            f.undo.undo();
            return "undo";
        case 16:
            f.undo.redo();
            return "redo";
        case 17:
            if (node)
                node->setAttributes(Node::ReducedQuality, chance(50));
            if (other)
                other->setVariable("krel.test.kept", QVariant(pick(10)));
            return "attribute and variable";
        case 18:
            if (node && layer)
                node->setLayer(layer);
            return "move to a layer";
        default:
            if (node && chance(50))
                node->regenUniqueId();
            else if (layer)
                layer->regenUniqueId();
            return "new id";
        }
    }

    std::mt19937 random{std::uint32_t(GetParam())};
};

TEST_P(RandomEdits, EachAutosaveWritesWhatAWholeWriteWould)
{
    for (int i = 0; i < 3; ++i)
        f.vector(makeLayer(QStringLiteral("Start%1").arg(i)), QStringLiteral("S%1").arg(i));
    f.scene()->sortForDependencies();
    expectAutosaveIsWhole("the first autosave");
    std::string since;
    for (int step = 0; step < 60; ++step) {
        since += edit() + " ";
        if (chance(50)) {
            expectAutosaveIsWhole("step " + std::to_string(step) + " after " + since);
            since.clear();
        }
        if (HasFatalFailure())
            return;
    }
    expectAutosaveIsWhole("the end after " + since);
}

std::vector<int> editSeeds()
{
    std::vector<int> seeds;
    for (int seed = 1; seed <= 30; ++seed)
        seeds.push_back(seed);
    return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEdits, ::testing::ValuesIn(editSeeds()));

} // namespace autosave_kept_records_test
} // namespace krel::test
