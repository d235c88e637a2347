// The layout plug-in as the program meets it: its module loaded through
// the plug-in loader with its identity and registration table, the bolts'
// records, attaching a bolt with its command and undoing that byte for
// byte, and each bolt's values inside its layer's record.

#include "layout_scene_support.h"
#include "tests/studio/command_manager/command_fixture.h"

#include "plugins/layout/align_bolt.h"
#include "plugins/layout/align_children_bolt.h"
#include "plugins/layout/clip_bolt.h"
#include "plugins/layout/linear_layout_bolt.h"
#include "plugins/layout/padding_bolt.h"
#include "plugins/layout/scale_to_fit_bolt.h"

#include "studio/commands/attach_bolt_command.h"
#include "studio/commands/undo_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/iplugin.h"
#include "support/event_loop.h"

#include "kernel/graphic/graphic_builder.h"
#include "studio/core/core.h"
#include "studio/plugins/plugin_factory.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace krel::test {
namespace layout_plugin_test {

// Checks the layout bolts from their registration records to their effect on a scene. This id list
// is the yardstick for the records, for the loaded module and for the attach command, and its
// order counts because records are compared by index. The command tests compare whole scene
// records before and after a bolt is attached; the undo tests also wait for evaluation to finish
// and read positions from the layer caches. The last test streams a layer with its bolts on its
// own, without the scene around it.
const QVector<QByteArray> BoltIds = {"krel.plugin.bolt.align_children", "krel.plugin.bolt.linear_layout",
                                     "krel.plugin.bolt.padding",        "krel.plugin.bolt.align",
                                     "krel.plugin.bolt.scale_to_fit",   "krel.plugin.bolt.clip"};

// Checks what the six records have in common; only the id differs. A failed ASSERT leaves just
// this function, so a calling loop still goes on to the next bolt.
void expectBoltRecord(const NodeInformation& info, const QByteArray& id)
{
    EXPECT_EQ(info.id, id);
    EXPECT_TRUE(info.categories.isEmpty()) << id.constData();
    EXPECT_EQ(info.inputType, 24) << id.constData();
    EXPECT_EQ(info.outputType, 24) << id.constData();
    EXPECT_EQ(info.attributes, 8) << id.constData();
    EXPECT_TRUE(info.pluginId.isEmpty()) << id.constData();
    EXPECT_EQ(info.components, 0);
    ASSERT_TRUE(bool(info.factory));
    // The factory hands out a new node that the caller owns. It is made here to prove that the
    // record's id and the type of the created node agree.
    std::unique_ptr<Node> made(info.factory());
    ASSERT_NE(dynamic_cast<Bolt*>(made.get()), nullptr) << id.constData();
    EXPECT_EQ(made->nodeType(), id);
    EXPECT_TRUE(made->attributes() & 0x20000);
}

TEST(LayoutBoltRecords, SixBoltsInRegistrationOrder)
{
    const QVector<NodeInformation> records = layout::layoutBoltRecords();
    // The sizes must agree before the loop, since both lists are read with the same index.
    ASSERT_EQ(records.size(), BoltIds.size());
    for (int i = 0; i < records.size(); ++i)
        expectBoltRecord(records.at(i), BoltIds.at(i));
}

// The built module, alone in an extensions folder, loaded by a registry of
// its own (installed for the time of the load, as the application's is).
TEST(LayoutPluginModule, LoadsThroughThePluginLoaderAndRegistersTheBolts)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The module gets a subfolder of its own name, and the loader is later given the folder above
    // it.
    const QString dir = folder.path() + QStringLiteral("/libkrel-layout");
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KREL_LAYOUT_MODULE), dir + QStringLiteral("/libkrel-layout.so")));

    // The registry in force is remembered so that it can be put back before the temporary one is
    // gone.
    PluginFactory* previous = PluginFactory::installed();
    {
        PluginFactory registry;
        PluginFactory::install(&registry);
        registry.loadPluginsFromFolder(QDir(folder.path()));
        const QList<IPlugin*> plugins = registry.plugins();
        ASSERT_EQ(plugins.size(), 1);
        IPlugin* plugin = plugins.first();
        EXPECT_EQ(plugin->id(), QStringLiteral("krel.core.bolts"));
        EXPECT_EQ(plugin->name(), QStringLiteral("Layer Bolts"));
        EXPECT_EQ(plugin->description(), QStringLiteral("Adds various bolts."));
        EXPECT_EQ(plugin->version(), QVersionNumber(1, 0, 0));
        EXPECT_EQ(plugin->minimumHostVersion(), QVersionNumber(1, 0, 0));
        EXPECT_TRUE(plugin->licenses().isEmpty());
        EXPECT_EQ(registry.pluginWithId("krel.core.bolts"), plugin);
        for (const QByteArray& id : BoltIds)
            expectBoltRecord(registry.getNodeInfo(id), id);
        // The attribute query may return other kinds as well, so only ids from the list are
        // counted, and each of the six has to turn up.
        int bolts = 0;
        for (const NodeInformation& info : registry.nodesWithAttributes(NodeInformation::BoltMenus))
            bolts += BoltIds.contains(info.id) ? 1 : 0;
        EXPECT_EQ(bolts, 6);
        // This must happen inside the block: the local registry is destroyed at its end, and the
        // installed pointer would otherwise refer to a dead object.
        PluginFactory::install(previous);
    }
    EXPECT_EQ(PluginFactory::installed(), previous);
}

// ---- Attaching with the command, undo ----

class LayoutBoltCommands : public CommandTest
{
protected:
    // The base class sets up first; the kinds for the layout tests are registered on top of that.
    void SetUp() override
    {
        CommandTest::SetUp();
        registerLayoutTestKinds();
    }
};

TEST_F(LayoutBoltCommands, EachBoltAttachesToEverySelectedLayerAndUndoRestoresTheRecord)
{
    openScene();
    Layer* a = addLayer(true, QStringLiteral("A"));
    Layer* b = addLayer(false, QStringLiteral("B"));
    m_scene->sortForDependencies();
    for (const QByteArray& id : BoltIds) {
        select({a, b});
        const QByteArray before = beforeRecord();
        // The count is taken anew in each round because the bolts pile up: the layer starts the
        // first round with none and the last with five.
        const int boltsA = a->bolts().size();
        AttachBoltCommand command(nullptr, "krel.test.layout.attach", id);
        EXPECT_EQ(command.execute(CommandContext()), Command::Acted) << id.constData();
        ASSERT_EQ(a->bolts().size(), boltsA + 1) << id.constData();
        // A new bolt goes to the end of the list, so the last entry has to be the one just
        // attached, on both selected layers.
        EXPECT_EQ(a->bolts().last()->nodeType(), id);
        EXPECT_EQ(b->bolts().last()->nodeType(), id);
        expectRoundTrip(before, record());
    }
    // All six are still there, so every round trip ended with its command redone and not undone.
    EXPECT_EQ(a->bolts().size(), 6);
}

// A bolt places its layer through the layer's cached values only: taking
// the bolt away, by undoing its attachment, puts the layer back where its
// own parameters say, and redoing moves it again.
struct UndoCase
{
    // The bolt's id, as the attach command expects it.
    const char* bolt;
    // The bolt goes on the parent and moves the child (align children);
    // otherwise it goes on the child itself.
    bool onParent;
};

class LayoutBoltUndo : public LayoutBoltCommands, public ::testing::WithParamInterface<UndoCase>
{
protected:
    // A root layer (or a child of `parent`) at `position`, drawing a
    // 20 x 10 rectangle at its origin.
    Layer* rectLayer(const QString& name, const point_d& position, Layer* parent = nullptr)
    {
        // The rectangle is built by hand, so its bounds are recalculated before a node takes it
        // over; the bolts place layers by their size.
        auto* graphic = new Graphic();
        GraphicBuilder builder(graphic);
        builder.startGraphic();
        builder.drawRect(0, 0, 20, 10);
        builder.endGraphic();
        graphic->recalculate();
        graphic->rebuildBounds(true);
        auto* node = new StaticVirudiNode(graphic);
        node->init();
        node->setName(name + QStringLiteral(" content"));
        m_scene->insertNode(node);
        Layer* layer = m_scene->createLayer(nullptr);
        layer->setName(name);
        // The link is made from both sides: the node learns its layer and the layer learns its
        // render node. Both already belong to the scene by then.
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        if (parent)
            layer->setParentLayer(parent, -1);
        // The position is relative to the parent when there is one, so it is set after the parent.
        layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(position));
        return layer;
    }
    SceneCache* sceneCache()
    {
        // The result is null when there is no cache for the scene or it has another type, and both
        // users below check for that.
        return dynamic_cast<SceneCache*>(core::cacheManager()->cacheForNode(m_scene, false, false));
    }
    bool evaluated()
    {
        // An idle controller alone would not do, since it might not have started yet, so the
        // scene's cache must also exist and be clean. Callers assert the result, so a scene that
        // never comes to rest fails there.
        return spinUntil([&] {
            settle();
            CacheController* c = core::controller();
            SceneCache* cache = sceneCache();
            return c && !c->isEvaluating() && cache && !cache->isDirty() && !cache->isWashing();
        });
    }
    // Where the layer's origin shows in scene space.
    point_d placeOf(Layer* layer)
    {
        LayerCache* cache = sceneCache() ? sceneCache()->cacheForLayer(layer) : nullptr;
        // Without a cache the answer is a point far from any position used here, so the
        // comparisons fail instead of reading a null pointer.
        if (!cache)
            return point_d(-1e9, -1e9);
        // The origin (0, 0) is mapped to the translation part of the transform, so no
        // multiplication is needed.
        const trans_affine g = cache->globalTransform();
        return point_d(g.tx, g.ty);
    }
};

TEST_P(LayoutBoltUndo, UndoPutsTheLayerBackAndRedoMovesItAgain)
{
    const UndoCase c = GetParam();
    openScene();
    Layer* parent = rectLayer(QStringLiteral("Parent"), point_d(30, 20));
    Layer* child = rectLayer(QStringLiteral("Child"), point_d(5, 40), parent);
    Layer* target = c.onParent ? parent : child;
    m_scene->sortForDependencies();
    ASSERT_TRUE(evaluated());
    const point_d home = placeOf(child);
    // The parent at (30, 20) plus the child at (5, 40) gives (35, 60), which confirms the starting
    // point before a bolt is involved.
    ASSERT_EQ(home, point_d(35, 60));

    select({target});
    settle();
    // The snapshot follows the selection and the settling, so those steps are not part of the
    // difference that undo has to take back.
    const QByteArray before = beforeRecord();
    AttachBoltCommand command(nullptr, "krel.test.layout.attach", c.bolt);
    ASSERT_EQ(command.execute(CommandContext()), Command::Acted);
    ASSERT_EQ(target->bolts().size(), 1);
    ASSERT_TRUE(evaluated());
    const point_d moved = placeOf(child);
    // If the bolt moved nothing, finding the layer at home after undo would prove nothing, so the
    // test stops here.
    ASSERT_NE(moved, home) << "the bolt moves the child";
    EXPECT_EQ(moved.y, home.y) << "horizontally only";
    // Taken once the bolt has done its work, this is the record each redo has to reproduce.
    const QByteArray after = record();

    UndoManager* undo = UndoManager::current();
    // The second round starts from the state the first one left behind, so anything that undo or
    // redo fails to restore shows up then.
    for (int round = 0; round < 2; ++round) {
        undo->undo();
        // Undo changes the scene but the cached place follows only with the next evaluation, so
        // each comparison waits for it.
        ASSERT_TRUE(evaluated());
        EXPECT_TRUE(target->bolts().isEmpty());
        EXPECT_EQ(placeOf(child), home) << "undo " << round;
        EXPECT_EQ(record(), before) << "undo " << round;
        undo->redo();
        ASSERT_TRUE(evaluated());
        EXPECT_EQ(target->bolts().size(), 1);
        EXPECT_EQ(placeOf(child), moved) << "redo " << round;
        EXPECT_EQ(record(), after) << "redo " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutBoltUndo,
                         ::testing::Values(UndoCase {"krel.plugin.bolt.align", false},
                                           UndoCase {"krel.plugin.bolt.align_children", true}));

// ---- Records ----

// Writes the layer with its bolts, reads it back into a new node and
// writes that again: the two records are equal and the values survive.
TEST(LayoutBoltRecords, EachBoltRoundTripsInsideItsLayersRecord)
{
    RasterBoltScene s;
    // No render node: the layer's record names its render nodes by id,
    // which only the scene's graph resolves.
    Layer* layer = s.addLayer();
    // Each bolt gets at least one value of its own to be found again. The order of attachment
    // matters: it decides the indices 0 to 5 used in the checks below.
    s.attach<layout::AlignChildrenBolt>(layer)->setParameterValue(3, 2.5);
    layout::LinearLayoutBolt* linear = s.attach<layout::LinearLayoutBolt>(layer);
    linear->setParameterValue(2, 1);
    linear->setParameterValue(8, true);
    s.attach<layout::PaddingBolt>(layer)->setParameterValue(6, 4.0);
    s.attach<layout::AlignBolt>(layer)->setParameterValue(4, 1);
    s.attach<layout::ScaleToFitBolt>(layer)->setParameterValue(5, true);
    s.attach<layout::ClipBolt>(layer)->setParameterValue(3, true);

    QByteArray first;
    {
        QDataStream out(&first, QIODevice::WriteOnly);
        // The cast picks the streaming operator for Node pointers, the counterpart of the one that
        // reads into a Node pointer below.
        out << static_cast<Node*>(layer);
    }
    Node* read = nullptr;
    {
        QDataStream in(first);
        in >> read;
        ASSERT_EQ(in.status(), QDataStream::Ok);
    }
    // From here on the new node is owned, so a failed assertion further down does not leak it.
    std::unique_ptr<Node> owner(read);
    auto* copy = dynamic_cast<Layer*>(read);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->bolts().size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copy->bolts().at(i)->nodeType(), layer->bolts().at(i)->nodeType());
    // The type name alone could survive on a plain node, so the class of the bolt is checked as
    // well.
    EXPECT_NE(dynamic_cast<layout::LinearLayoutBolt*>(copy->bolts().at(1)), nullptr);
    EXPECT_EQ(copy->bolts().at(0)->parameterValue(3).toDouble(), 2.5);
    EXPECT_EQ(copy->bolts().at(1)->parameterValue(2).toInt(), 1);
    EXPECT_TRUE(copy->bolts().at(1)->parameterValue(8).toBool());
    EXPECT_EQ(copy->bolts().at(2)->parameterValue(6).toDouble(), 4.0);
    EXPECT_EQ(copy->bolts().at(3)->parameterValue(4).toInt(), 1);
    EXPECT_TRUE(copy->bolts().at(4)->parameterValue(5).toBool());
    EXPECT_TRUE(copy->bolts().at(5)->parameterValue(3).toBool());
    QByteArray second;
    {
        QDataStream out(&second, QIODevice::WriteOnly);
        out << static_cast<Node*>(copy);
    }
    // Equal bytes also cover the values that are not checked one by one above, including those
    // left at their defaults.
    EXPECT_EQ(second, first);
}

} // namespace layout_plugin_test
} // namespace krel::test

// The function stands outside the namespaces and passes argc on by reference, so changes made to
// the argument count reach the caller.
int krelRunTests(int& argc, char** argv)
{
    return krel::test::runWidgetTests(argc, argv);
}
