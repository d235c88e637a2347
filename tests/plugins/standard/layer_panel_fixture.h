/*
 * Builds a scene and its panel, then lets tests act on rows and read back names, selection and
 * undo state. openScene has to come first, since layer, drawnLayer and record work on the scene it
 * stores. showPanel comes next, since tree, model and the cell helpers reach through the panel it
 * stores. Mouse helpers turn a layer and column into a point in the tree's viewport, send the
 * events there and then let queued work settle, so checks can follow directly.
 */
#pragma once
// The layer panel in the running program: a project whose one item, a
// vector scene, is the active graph, the panel docked in the main window
// beside it, layers named by letter, cells pressed with the mouse where a
// person presses them, and the scene's record for byte-exact undo checks.

#include "studio/command_manager/program_scene_support.h"
#include "studio/widgets/widget_fixture.h"
#include "tests/studio/undo/node_records_support.h"

#include "plugins/standard/panels/layer_model.h"
#include "plugins/standard/panels/layer_panel.h"
#include "plugins/standard/panels/layer_rows.h"

#include "studio/commands/undo_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/gui/gui_manager.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "studio/core/core.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMouseEvent>

namespace krel::test {
using namespace krel::standard;

// The test bolt and its registration share this key, so a bolt created through the factory carries
// the kind it was asked for.
inline const QByteArray PanelBoltKind = QByteArrayLiteral("krel.test.layer_panel.bolt");

class PanelTestBolt : public Bolt
{
public:
    PanelTestBolt() : Bolt(PanelBoltKind, 0) {}
};

class LayerPanelTest : public WidgetTest
{
protected:
    void TearDown() override
    {
        // The selection is emptied while its nodes still exist, and the panel goes before the base
        // class takes down the rest.
        core::selection()->clearSelection();
        // The pointer is null when no panel was shown or when the panel has already been
        // destroyed, so it is not deleted twice.
        if (m_panel)
            delete m_panel.data();
        settle();
        WidgetTest::TearDown();
    }

    static void registerBoltKind()
    {
        PluginFactory* registry = PluginFactory::current();
        // An empty id means the kind is unknown. The check lets several calls, in one test or
        // across tests, register it once.
        if (!registry->infoForNode(PanelBoltKind).id.isEmpty())
            return;
        NodeInformation info([] { return new PanelTestBolt; });
        info.id = PanelBoltKind;
        info.title = QStringLiteral("Panel Bolt");
        info.attributes = NodeInformation::BoltMenus;
        registry->registerPluginNode(info);
    }

    Scene* openScene()
    {
        m_scene = openSceneItem([] { return static_cast<Scene*>(new GraphicScene()); }, 200, 100);
        return m_scene;
    }

    // The panel docked in the main window, following the active graph.
    LayerPanel* showPanel()
    {
        PluginFactory* registry = PluginFactory::current();
        registry->registerPluginPanel(LayerPanel::IdType, [] { return static_cast<Panel*>(new LayerPanel()); });
        // Created through the factory under its registered id rather than directly; the cast
        // relies on the line above having registered LayerPanel for that id.
        auto* panel = static_cast<LayerPanel*>(registry->createPanel(LayerPanel::IdType));
        m_panel = panel;
        core().gui()->insertPanel(panel, 0);
        panel->resize(500, 400);
        settle();
        // Docking lays the panel out and may change its sizes, so the tree gets its own size after
        // that has settled.
        tree()->resize(500, 360);
        settle();
        return panel;
    }
    LayerTreeView* tree() const { return m_panel->treeView(); }
    LayerModel* model() const { return m_panel->model(); }

    // A root layer at the end of the root list (under `parent` when given).
    Layer* layer(const QString& name, Layer* parent = nullptr)
    {
        // Created at the front, the layer is then moved to the end: B added to A gives B A, and
        // moving it to index 2 − 1 = 1 gives A B. Under a parent, the child count read before the
        // move is the index after the last child.
        Layer* made = m_scene->createLayer(nullptr);
        made->setName(name);
        // A new layer comes first among the root layers.
        if (parent)
            made->setParentLayer(parent, parent->childCount());
        else
            m_scene->moveLayerToIndex(made, m_scene->rootLayerCount() - 1);
        return made;
    }
    // A layer drawing a rectangle through its render node.
    Layer* drawnLayer(const QString& name, Layer* parent = nullptr)
    {
        Graphic g;
        GraphicBuilder builder(&g);
        builder.drawRect(10, 10, 40, 30, 1, 0.0);
        // The graphic must be finished before it is copied into the node below.
        builder.endGraphic();
        auto* node = new StaticVirudiNode(new Graphic(g));
        node->init();
        node->setName(name + QStringLiteral(" content"));
        m_scene->insertNode(node);
        Layer* made = layer(name, parent);
        // Both links are needed: the node belongs to the layer, and the layer draws the node as
        // render node 0.
        node->setLayer(made);
        made->setRenderNode(node, 0);
        return made;
    }
    QStringList rootNames() const
    {
        QStringList names;
        for (Layer* l : m_scene->rootLayers())
            names << l->name();
        return names;
    }
    QStringList childNames(Layer* parent) const
    {
        QStringList names;
        for (Layer* l : parent->children())
            names << l->name();
        return names;
    }

    // Column 0 is the name and the previews take 1 up to the channel count. With one channel the
    // lock is 2, the visibility 3 and the bolts 4.
    int lockColumn() const { return model()->channelCount() + 1; }
    int visibilityColumn() const { return model()->channelCount() + 2; }
    int boltColumn() const { return model()->channelCount() + 3; }

    QRect cell(Layer* l, int column) const
    {
        // In viewport coordinates, and empty for a row inside a collapsed parent, so such rows
        // have to be expanded before they are clicked.
        return tree()->visualRect(model()->indexForLayer(l).siblingAtColumn(column));
    }
    void clickCell(Layer* l, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint())
    {
        const QRect r = cell(l, column);
        // QPoint(0, 0) counts as null, so a click asked for at that very corner goes to the cell's
        // centre instead.
        const QPoint p = at.isNull() ? r.center() : at;
        // The real cursor moves along, for code that reads the cursor's position instead of the
        // event's.
        QCursor::setPos(tree()->viewport()->mapToGlobal(p));
        QTest::mouseClick(tree()->viewport(), button, modifiers, p);
        settle();
    }
    // A press and a release apart, where a person presses and lets go.
    void pressCell(Layer* l, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint p = cell(l, column).center();
        QCursor::setPos(tree()->viewport()->mapToGlobal(p));
        QTest::mousePress(tree()->viewport(), Qt::LeftButton, modifiers, p);
        settle();
    }
    void releaseCell(Layer* l, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The layer may differ from the pressed one, which gives a release over another row.
        const QPoint p = cell(l, column).center();
        QCursor::setPos(tree()->viewport()->mapToGlobal(p));
        QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, modifiers, p);
        settle();
    }
    // A person's double click: press, release, double click, release.
    void doubleClickCell(Layer* l, int column)
    {
        QWidget* vp = tree()->viewport();
        // Worked out once, so all four events hit the same point even if the first press changes
        // the layout; queued work is settled after the last one.
        const QPoint p = cell(l, column).center();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, p);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, p, vp->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(vp, &dbl);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, p);
        settle();
    }

    QList<Node*> selected() { return core::selection()->currentNodeSelection(); }
    bool rowSelected(Layer* l) { return tree()->selectionModel()->isSelected(model()->indexForLayer(l)); }

    UndoManager* undo() { return UndoManager::current(); }
    QString lastUndoName()
    {
        // The index counts the steps done, so the latest lies one below it. With none done there
        // is no such step and the name is empty.
        Undo* last = undo()->index() > 0 ? undo()->undoAtIndex(undo()->index() - 1) : nullptr;
        return last ? last->name() : QString();
    }
    QByteArray record() const { return normalisedRecord(m_scene); }

    Scene* m_scene = nullptr;
    // Becomes null by itself when the panel is destroyed elsewhere, which TearDown relies on.
    QPointer<LayerPanel> m_panel;
};

} // namespace krel::test
