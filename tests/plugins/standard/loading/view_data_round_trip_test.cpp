// Commands that add nodes, run with the program's graph panel showing the
// scene: the panel places each block and keeps the placement in the
// node's variables, which the scene's record carries. Done, undone and
// redone, twice over, the records must match those of before and after
// byte for byte, view data included.

#include "scene_commands_fixture.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include "studio/graph/graph.h"
#include "studio/gui/krel_core.h"
#include "studio/gui/gui_manager.h"
#include "studio/plugins/plugin_factory.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMap>

#include <functional>

namespace krel::test {
namespace view_data_round_trip_test {

const QByteArray kPanel = QByteArrayLiteral("krel.panel.graph");

struct ViewDataCase
{
    const char* name;
    // A vector scene of rectangle layers, or a raster scene of blocks.
    bool vector;
    // Layers made, each at its own place, the first `selected` picked.
    int layers;
    int selected;
    const char* command;
    // Set up before the command runs (a pixel selection, ...).
    std::function<void(Scene*)> prepare;
};

// The first layer renders through a raster node with a free mask input, and
// the scene has a pixel selection across it.
void maskablePicked(Scene* scene)
{
    Layer* layer = nullptr;
    for (Layer* each : scene->rootLayers())
        if (each->name() == QStringLiteral("L0"))
            layer = each;
    ASSERT_NE(layer, nullptr);
    Node* source = layer->renderNode(0);
    Node* invert = PluginFactory::installed()->createNode(QByteArrayLiteral("krel.plugin.node.raster.invert"), true);
    ASSERT_NE(invert, nullptr);
    scene->insertNode(invert);
    invert->setLayer(layer);
    scene->connectPorts(source->defaultOutputPort(), invert->defaultInputPort());
    layer->setRenderNode(static_cast<SceneNode*>(invert), 0);
    scene->sortForDependencies();
    auto* selection = new Raster(12u, 10u, Gray8, Color(1.0, 1.0, 1.0, 1.0, 1.0));
    selection->position = point_d(30, 30);
    scene->setPixelSelection(selection);
}

// The second layer stands elsewhere, so a node combining it with the first
// takes it through a transform.
void secondMoved(Scene* scene)
{
    for (Layer* each : scene->rootLayers())
        if (each->name() == QStringLiteral("L1"))
            each->setPosition(point_d(15, 5));
}

std::ostream& operator<<(std::ostream& out, const ViewDataCase& c) { return out << c.name; }

class ViewDataRoundTrip : public SceneCommands, public ::testing::WithParamInterface<ViewDataCase>
{
protected:
    ViewDataRoundTrip() { m_keepGraphPanel = true; }
    void SetUp() override
    {
        SceneCommands::SetUp();
        // Other tests of the program take the panel out of the window; a
        // panel of its own, outside the window, leaves the window's layout
        // as the other tests find it.
        if (core().gui() && !core().gui()->findPanel(kPanel)) {
            m_ownPanel = core().gui()->createPanel(kPanel);
            ASSERT_NE(m_ownPanel, nullptr);
            m_ownPanel->resize(600, 400);
            m_ownPanel->show();
            settle();
        }
    }
    void TearDown() override
    {
        delete m_ownPanel;
        settle();
        SceneCommands::TearDown();
    }
    Panel* graphPanel() { return m_ownPanel ? m_ownPanel : core().gui()->findPanel(kPanel); }
    Panel* m_ownPanel = nullptr;

    // The graph panel's scene, once the panel shows one.
    QGraphicsScene* diagram()
    {
        Panel* panel = core().gui() ? graphPanel() : nullptr;
        if (!panel)
            return nullptr;
        for (QGraphicsView* view : panel->findChildren<QGraphicsView*>())
            if (view->scene() && view->scene()->property("relayoutPending").isValid())
                return view->scene();
        return nullptr;
    }
    // Everything evaluated and the panel's lanes laid out.
    ::testing::AssertionResult settled()
    {
        if (!evaluated())
            return ::testing::AssertionFailure() << "the scene's cache stays dirty";
        const bool laidOut = spinUntil([&] {
            QGraphicsScene* shown = diagram();
            return shown && !shown->property("relayoutPending").toBool();
        });
        settle();
        if (!laidOut)
            return ::testing::AssertionFailure() << "the graph panel's lanes are never laid out";
        return ::testing::AssertionSuccess();
    }
    // Each node's own record (modification time blanked) by name, so a
    // failure names the node whose record differs.
    QMap<QString, QByteArray> nodeRecords() const
    {
        QList<Node*> all;
        collectNodes(m_scene, all);
        QMap<QString, QByteArray> out;
        for (Node* n : qAsConst(all)) {
            if (n == m_scene)
                continue;
            QByteArray bytes;
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream << n;
            QByteArray stamp;
            QDataStream st(&stamp, QIODevice::WriteOnly);
            st << n->lastModified();
            bytes.replace(stamp, QByteArray(stamp.size(), 'T'));
            out.insert(n->name() + QLatin1Char(' ') + n->uniqueId().toString(), bytes);
        }
        return out;
    }
    // The block placement and sort place of every node, as text, for a
    // readable failure.
    std::string viewData()
    {
        QList<Node*> all;
        collectNodes(m_scene, all);
        std::string text;
        for (Node* n : qAsConst(all)) {
            if (n == m_scene)
                continue;
            text += n->name().toStdString() + " sort " + std::to_string(n->sortIndex());
            for (const char* key : {"krel.diagram.node.isDocked", "krel.diagram.node.isCustomLayout",
                                    "krel.diagram.node.position"}) {
                const QByteArray k(key);
                if (!n->hasVariable(k))
                    continue;
                const QVariant v = n->variable(k);
                text += " " + k.mid(19).toStdString() + "="
                        + (v.type() == QVariant::Point ? std::to_string(v.toPoint().x()) + ","
                                                             + std::to_string(v.toPoint().y())
                                                       : v.toString().toStdString());
            }
            text += "\n";
        }
        return text;
    }
    static std::string differing(const QMap<QString, QByteArray>& now, const QMap<QString, QByteArray>& then)
    {
        std::string text;
        for (auto it = then.begin(); it != then.end(); ++it)
            if (!now.contains(it.key()))
                text += "gone " + it.key().toStdString() + "; ";
            else if (now.value(it.key()) != it.value())
                text += it.key().toStdString() + firstDifference(now.value(it.key()), it.value()) + "; ";
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!then.contains(it.key()))
                text += "new " + it.key().toStdString() + "; ";
        return text;
    }
};

TEST_P(ViewDataRoundTrip, UndoAndRedoGiveTheRecordsByteForByte)
{
    const ViewDataCase c = GetParam();
    openScene(c.vector, 400, 300);
    for (int i = 0; i < c.layers; ++i) {
        const QString name = QStringLiteral("L%1").arg(i);
        const double x = 20 + 90 * i;
        if (c.vector)
            rectLayer({x, 20, x + 60, 80}, name);
        else
            rasterLayer(60, 60, point_d(x, 20), name);
    }
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    QList<Node*> picked;
    for (Layer* layer : m_scene->rootLayers())
        if (layer->name().mid(1).toInt() < c.selected)
            picked.append(layer);
    core::selection()->setSelection(picked, SelectionReplace);
    settle();
    ASSERT_EQ(selected().size(), c.selected);
    if (c.prepare)
        c.prepare(m_scene);
    // Members placed by hand keep the indices they were inserted with;
    // sorting numbers them as any linking edit would.
    m_scene->sortForDependencies();
    ASSERT_TRUE(settled());
    ASSERT_NE(diagram(), nullptr) << "the graph panel shows the scene";
    const QByteArray before = beforeRecord();
    const QMap<QString, QByteArray> beforeNodes = nodeRecords();
    const std::string beforeView = viewData();
    const int steps = undo()->index();

    ASSERT_EQ(run(c.command), Command::Acted);
    ASSERT_TRUE(settled());
    ASSERT_EQ(undo()->index(), steps + 1) << "one step";
    const QByteArray after = record();
    const QMap<QString, QByteArray> afterNodes = nodeRecords();
    const std::string afterView = viewData();
    ASSERT_NE(after, before);

    for (int i = 0; i < 2; ++i) {
        undo()->undo();
        ASSERT_TRUE(settled());
        EXPECT_EQ(record(), before) << "undo " << i << firstDifference(record(), before) << " nodes "
                                    << differing(nodeRecords(), beforeNodes) << "\nnow:\n"
                                    << viewData() << "before:\n" << beforeView;
        undo()->redo();
        ASSERT_TRUE(settled());
        EXPECT_EQ(record(), after) << "redo " << i << firstDifference(record(), after) << " nodes "
                                   << differing(nodeRecords(), afterNodes) << "\nnow:\n"
                                   << viewData() << "after:\n" << afterView;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ViewDataRoundTrip,
    ::testing::Values(
        ViewDataCase {"CreateVariable", true, 2, 1, "krel.plugin.command.create_variable.point", {}},
        ViewDataCase {"DuplicateToLinked", true, 2, 1, "krel.plugin.command.graph.duplicate_to_linked", {}},
        ViewDataCase {"DuplicateRasterToLinked", false, 2, 1, "krel.plugin.command.graph.duplicate_to_linked", {}},
        ViewDataCase {"Merge", true, 3, 2, "krel.plugin.command.graphic_merge", {}},
        ViewDataCase {"BooleanOfTwoPlacedApart", true, 2, 2, "krel.plugin.command.graphic_boolean_union", secondMoved},
        ViewDataCase {"CreateMask", false, 2, 1, "krel.plugin.command.graph.create_mask", maskablePicked}),
    [](const ::testing::TestParamInfo<ViewDataCase>& info) { return std::string(info.param.name); });

} // namespace view_data_round_trip_test
} // namespace krel::test
