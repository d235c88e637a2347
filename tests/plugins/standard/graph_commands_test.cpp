// The graph editing commands on a scene graph of the open project: what
// each does to the layers and the selection, that the edits they record
// give the graph back byte for byte when undone and take it forward again
// when redone, and when paste is offered.

#include "plugins/standard/commands/graph/close_graph.h"
#include "plugins/standard/commands/graph/copy_nodes.h"
#include "plugins/standard/commands/graph/delete_nodes.h"
#include "plugins/standard/commands/graph/duplicate_nodes.h"
#include "plugins/standard/commands/graph/frame_all_blocks.h"
#include "plugins/standard/commands/graph/paste_nodes.h"
#include "plugins/standard/commands/graph/select_all_blocks.h"
#include "plugins/standard/commands/graph/snap_block_to_grid.h"
#include "plugins/standard/panels/graph_panel.h"
#include "studio/core/core.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/serialized_node.h"
#include "studio/gui/panel.h"
#include "tests/plugins/standard/diagram_viewer_fixture.h"

#include <QClipboard>
#include <QMap>
#include <QMimeData>

#include <memory>
#include <string>

namespace krel::test {
using namespace krel::standard;
namespace graph_commands_test {

class GraphCommands : public DiagramViewerTest
{
protected:
    void TearDown() override
    {
        m_panel.reset();
        DiagramViewerTest::TearDown();
    }

    // Runs the command as its action does from the given panel (none: the
    // layer panel or the menu bar).
    Command::Result run(Command& command, Panel* panel = nullptr)
    {
        CommandContext context;
        context.panel = panel;
        context.takeServices();
        context.project = Project::current();
        context.selection = core::selection();
        const Command::Result result = command.execute(context);
        settle();
        return result;
    }
    // A panel that is the graph editor by its id.
    Panel* graphPanel()
    {
        if (!m_panel)
            m_panel.reset(new Panel(GraphPanel::IdType));
        return m_panel.get();
    }
    void select(const QList<Node*>& nodes)
    {
        core::selection()->setSelection(nodes, SelectionReplace);
        settle();
    }
    // Every layer of the scene, nested ones too.
    QList<Layer*> layers() const
    {
        QList<Layer*> out;
        for (Node* node : m_graph->nodes())
            if (node->attributes() & Node::LayerAttribute)
                out.append(static_cast<Layer*>(node));
        return out;
    }

    // Each member's own record by id, to name the member that differs.
    QMap<QString, QByteArray> memberRecords() const
    {
        QMap<QString, QByteArray> out;
        for (Node* n : m_graph->nodes()) {
            QByteArray record;
            QDataStream stream(&record, QIODevice::WriteOnly);
            stream << n;
            QByteArray stamp;
            QDataStream st(&stamp, QIODevice::WriteOnly);
            st << n->lastModified();
            record.replace(stamp, QByteArray(stamp.size(), 'T'));
            out.insert(n->name() + QStringLiteral(" ") + n->uniqueId().toString(), record);
        }
        return out;
    }
    static std::string differingMembers(const QMap<QString, QByteArray>& a, const QMap<QString, QByteArray>& b)
    {
        std::string text;
        for (auto it = a.begin(); it != a.end(); ++it)
            if (b.value(it.key()) != it.value()) {
                text += it.key().toStdString() + " ";
                const QByteArray& x = it.value();
                const QByteArray y = b.value(it.key());
                int at = 0;
                while (at < x.size() && at < y.size() && x[at] == y[at])
                    ++at;
                text += std::to_string(at) + ": " + x.mid(qMax(0, at - 16), 40).toHex().toStdString() + " vs " +
                        y.mid(qMax(0, at - 16), 40).toHex().toStdString() + "; ";
            }
        return text;
    }

    // With the canvas on, every layer's lane shows and is laid out after
    // each change, as the graph panel shows them: making blocks for nodes
    // that come back must not change their records.
    void showEveryLane()
    {
        if (!m_viewer)
            return;
        m_scene->updateLayers(layers(), {});
        layOut();
    }

    // Does, undoes and redoes an edit: the graph's record comes back byte
    // for byte each way (modification times aside), as one undo step.
    template <typename Edit>
    void expectUndoRedo(Edit edit)
    {
        const QByteArray before = viewerGraphRecord(m_graph);
        const int steps = undo()->size();
        edit();
        settle();
        showEveryLane();
        EXPECT_EQ(undo()->size(), steps + 1);
        const QByteArray after = viewerGraphRecord(m_graph);
        const QMap<QString, QByteArray> afterMembers = memberRecords();
        EXPECT_NE(after, before);
        undo()->undo();
        settle();
        showEveryLane();
        EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before)) << "after undo";
        undo()->redo();
        settle();
        showEveryLane();
        EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), after))
            << "after redo; members that differ: " << differingMembers(memberRecords(), afterMembers);
        undo()->undo();
        settle();
        showEveryLane();
        EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before)) << "after a second undo";
    }

    std::unique_ptr<Panel> m_panel;
};

TEST_F(GraphCommands, DeleteWithOneNodeOfALayerDeletesTheWholeLayerInOneStep)
{
    openDiagram(true);
    Layer* one = addLayer(QStringLiteral("One"), {QStringLiteral("A"), QStringLiteral("B")});
    Layer* two = addLayer(QStringLiteral("Two"), {QStringLiteral("C")});
    DeleteNodes command(nullptr);
    EXPECT_EQ(command.enableMode(), Command::NodeSelection);
    select({nodeNamed(one, QStringLiteral("B"))});
    expectUndoRedo([&] { EXPECT_EQ(run(command), Command::Acted); });
    undo()->redo();
    settle();
    EXPECT_EQ(layers().size(), 1);
    EXPECT_EQ(layers().value(0), two);
    EXPECT_EQ(m_graph->nodes().size(), 2);
}

TEST_F(GraphCommands, CopyPutsTheSelectedNodesLayerOnTheClipboardAndPasteSelectsThePastedLayer)
{
    openDiagram(true);
    Layer* one = addLayer(QStringLiteral("One"), {QStringLiteral("A"), QStringLiteral("B")});
    addLayer(QStringLiteral("Two"), {QStringLiteral("C")});
    CopyNodes copy(nullptr);
    PasteNodes paste(nullptr);
    select({nodeNamed(one, QStringLiteral("A"))});
    EXPECT_EQ(run(copy), Command::Acted);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(QString::fromLatin1(SerializedNode::SerializedNodeMime)));

    expectUndoRedo([&] { EXPECT_EQ(run(paste), Command::Acted); });
    undo()->redo();
    settle();
    ASSERT_EQ(layers().size(), 3);
    Layer* pasted = nullptr;
    for (Layer* l : layers())
        if (l != one && l->name() == QStringLiteral("One"))
            pasted = l;
    ASSERT_TRUE(pasted);
    // The whole layer came along, not only the selected node.
    EXPECT_TRUE(nodeNamed(pasted, QStringLiteral("A")));
    EXPECT_TRUE(nodeNamed(pasted, QStringLiteral("B")));
    EXPECT_EQ(selectedNodes(), Layer::layersToNodes({pasted}));
}

TEST_F(GraphCommands, CutIsACopyAndADeletionThatUndoesInOneStep)
{
    openDiagram(true);
    Layer* one = addLayer(QStringLiteral("One"), {QStringLiteral("A")});
    Layer* two = addLayer(QStringLiteral("Two"), {QStringLiteral("B")});
    Layer* three = addLayer(QStringLiteral("Three"), {QStringLiteral("C")});
    CopyNodes copy(nullptr);
    DeleteNodes remove(nullptr);
    select({nodeNamed(one, QStringLiteral("A")), nodeNamed(two, QStringLiteral("B")),
            nodeNamed(three, QStringLiteral("C"))});
    expectUndoRedo([&] {
        run(copy);
        run(remove);
    });
    const QByteArray bytes =
        QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(SerializedNode::SerializedNodeMime));
    QDataStream in(bytes);
    qint32 entries = 0;
    in >> entries;
    // Three layers and their three nodes.
    EXPECT_EQ(entries, 6);
}

TEST_F(GraphCommands, DuplicateInTheGraphPanelCopiesIntoTheLayerAndSelectsTheFirstCopy)
{
    openDiagram(true);
    Layer* one = addLayer(QStringLiteral("One"), {QStringLiteral("A"), QStringLiteral("B")});
    DuplicateNodes command(nullptr);
    select({nodeNamed(one, QStringLiteral("A")), nodeNamed(one, QStringLiteral("B"))});
    expectUndoRedo([&] { EXPECT_EQ(run(command, graphPanel()), Command::Acted); });
    undo()->redo();
    settle();
    EXPECT_EQ(layers().size(), 1);
    ASSERT_EQ(one->nodes().size(), 4);
    const QList<Node*> selected = selectedNodes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->layer(), one);
    EXPECT_EQ(selected.first()->name(), QStringLiteral("A"));
    EXPECT_NE(selected.first(), nodeNamed(one, QStringLiteral("A")));
}

TEST_F(GraphCommands, DuplicateInTheGraphPanelWithALayerSelectedGivesTheCopiesNoTargetLayer)
{
    openDiagram(true);
    Layer* one = addLayer(QStringLiteral("One"), {QStringLiteral("A")});
    Layer* two = addLayer(QStringLiteral("Two"), {QStringLiteral("B")});
    DuplicateNodes command(nullptr);
    // The last node's layer would be the target, but a layer is selected.
    select({one, nodeNamed(two, QStringLiteral("B"))});
    expectUndoRedo([&] { run(command, graphPanel()); });
    undo()->redo();
    settle();
    EXPECT_EQ(two->nodes().size(), 1);
    // The copy of One, and a new layer for the copy of B.
    EXPECT_EQ(layers().size(), 4);
}

TEST_F(GraphCommands, DuplicateFromElsewhereCopiesWholeLayersAndSelectsTheirRoots)
{
    openDiagram(true);
    Layer* parent = addLayer(QStringLiteral("Parent"), {QStringLiteral("P")});
    Layer* child = addLayer(QStringLiteral("Child"), {QStringLiteral("C")});
    child->setParentLayer(parent, 0);
    DuplicateNodes command(nullptr);
    select({nodeNamed(child, QStringLiteral("C")), nodeNamed(parent, QStringLiteral("P"))});
    expectUndoRedo([&] { run(command); });
    undo()->redo();
    settle();
    ASSERT_EQ(layers().size(), 4);
    const QList<Node*> selected = selectedNodes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_NE(selected.first(), parent);
    EXPECT_EQ(static_cast<Layer*>(selected.first())->name(), QStringLiteral("Parent"));
}

TEST_F(GraphCommands, PasteIsOfferedWhileTheMainClipboardHoldsNodes)
{
    openDiagram(true);
    Layer* one = addLayer(QStringLiteral("One"), {QStringLiteral("A")});
    PasteNodes paste(nullptr);
    EXPECT_EQ(paste.enableMode(), Command::GraphActive);
    QGuiApplication::clipboard()->setText(QStringLiteral("words"));
    settle();
    paste.changeEnabledState(true);
    EXPECT_FALSE(paste.isEnabled());

    // Copying nodes enables it at once.
    GraphUtils::copyNodes({one});
    settle();
    EXPECT_TRUE(paste.isEnabled());
    // A text selection elsewhere changes the selection clipboard or the
    // find buffer, not the nodes on the main clipboard.
    paste.changed(QClipboard::Selection);
    EXPECT_TRUE(paste.isEnabled());
    paste.changed(QClipboard::FindBuffer);
    EXPECT_TRUE(paste.isEnabled());
    // The command manager switching the graph state off wins.
    paste.changeEnabledState(false);
    EXPECT_FALSE(paste.isEnabled());
    paste.changeEnabledState(true);
    EXPECT_TRUE(paste.isEnabled());

    QGuiApplication::clipboard()->setText(QStringLiteral("words"));
    settle();
    EXPECT_FALSE(paste.isEnabled());
}

TEST_F(GraphCommands, CloseGraphClosesTheActiveSession)
{
    openDiagram(true);
    GraphSessionManager* sessions = core::sessions();
    ASSERT_TRUE(sessions->activeSession());
    EXPECT_EQ(sessions->activeSession()->graph(), m_graph);
    CloseGraph command(nullptr);
    EXPECT_EQ(command.enableMode(), Command::GraphActive);
    EXPECT_EQ(run(command), Command::Acted);
    EXPECT_EQ(sessions->activeSession(), nullptr);
    // With none active it does nothing.
    EXPECT_EQ(run(command), Command::Acted);
}

TEST_F(GraphCommands, SelectAllSnapAndFrameAllOutsideTheEditorChangeNothing)
{
    openDiagram(true);
    Layer* one = addLayer(QStringLiteral("One"), {QStringLiteral("A")});
    select({one});
    const QByteArray before = viewerGraphRecord(m_graph);
    const int steps = undo()->size();

    SelectAllBlocks selectAll(nullptr);
    SnapBlockToGrid snap(nullptr);
    FrameAllBlocks frame(nullptr);
    EXPECT_EQ(selectAll.enableMode(), Command::GraphActive);
    EXPECT_EQ(snap.enableMode(), Command::ProjectOpen);
    EXPECT_EQ(frame.enableMode(), Command::ProjectOpen);
    EXPECT_TRUE(snap.action()->isCheckable());
    EXPECT_FALSE(selectAll.action()->isCheckable());
    Panel other(QByteArrayLiteral("krel.panel.layer"));
    EXPECT_EQ(run(selectAll), Command::Acted);
    EXPECT_EQ(run(snap), Command::Acted);
    EXPECT_EQ(run(frame, &other), Command::Acted);
    EXPECT_EQ(run(frame), Command::Acted);
    EXPECT_EQ(selectedNodes(), QList<Node*> {one});
    EXPECT_EQ(undo()->size(), steps);
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before));
}

// The same steps with the graph on the canvas, as the graph panel shows
// it: blocks made again for nodes that undo and redo bring back leave the
// nodes' records as they were.
class GraphCommandsOnTheCanvas : public GraphCommands, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(GraphCommandsOnTheCanvas, UndoAndRedoGiveTheRecordsBackWithBlocksShown)
{
    openDiagram(true);
    Layer* one = addLayer(QStringLiteral("One"), {QStringLiteral("A"), QStringLiteral("B")});
    Layer* two = addLayer(QStringLiteral("Two"), {QStringLiteral("C")});
    Node* a = nodeNamed(one, QStringLiteral("A"));
    Node* b = nodeNamed(one, QStringLiteral("B"));
    ASSERT_TRUE(m_graph->connectPorts(a->dataOutputPorts().first(), b->dataInputPorts().first()));
    viewer();
    showEveryLane();
    ASSERT_TRUE(m_scene->findBlockForNode(a));
    const std::string edit = GetParam();
    CopyNodes copy(nullptr);
    DeleteNodes remove(nullptr);
    PasteNodes paste(nullptr);
    DuplicateNodes duplicate(nullptr);
    if (edit == "delete") {
        select({b});
        expectUndoRedo([&] { run(remove); });
    } else if (edit == "cut") {
        select({b, nodeNamed(two, QStringLiteral("C"))});
        expectUndoRedo([&] {
            run(copy);
            run(remove);
        });
    } else if (edit == "paste") {
        select({a});
        run(copy);
        expectUndoRedo([&] { run(paste); });
    } else if (edit == "duplicate in the graph panel") {
        select({a, b});
        expectUndoRedo([&] { run(duplicate, graphPanel()); });
    } else if (edit == "duplicate elsewhere") {
        select({a});
        expectUndoRedo([&] { run(duplicate); });
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, GraphCommandsOnTheCanvas,
                         ::testing::Values("delete", "cut", "paste", "duplicate in the graph panel",
                                           "duplicate elsewhere"));

} // namespace graph_commands_test
} // namespace krel::test
