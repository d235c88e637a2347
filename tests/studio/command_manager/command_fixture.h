#pragma once
// Shared pieces of the command tests: a command that records the contexts
// it runs with, a panel that can claim shortcuts, and a vector scene opened
// for editing in the real application, with layers of vector or raster
// content, whose record (modification times blanked) shows undo round
// trips byte for byte.

#include "studio/command_manager/program_scene_support.h"
#include "studio/widgets/widget_fixture.h"
#include "tests/studio/undo/node_records_support.h"

#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/commands/command_manager.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/panel.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/vector_node_bases.h"

#include <QKeySequence>

namespace krel::test {

inline const QByteArray CombineKind = QByteArrayLiteral("krel.test.command.combine");

// A vector modifier with a second vector input, port 2, as the combining
// nodes of the vector plug-in have.
class CombineNode : public VirudiModifierNode
{
public:
    CombineNode() : VirudiModifierNode(CombineKind, 0) {}
    void init() override
    {
        VirudiModifierNode::init();
        addDataPort(portWithEmptyData(DataGraphic, 2, QStringLiteral("Second"), InputDirection));
    }
    void evaluateGraphic(Graphic*, SceneNodeCache*, const EvaluationContext&) const override {}
};

class RecordingCommand : public Command
{
public:
    RecordingCommand(CommandContainer* container, const QByteArray& id, EnableMode mode = Always)
        : Command(container, id, mode, nullptr)
    {
    }
    Result execute(const CommandContext& context) const override
    {
        contexts.append(context);
        return Acted;
    }
    void changeEnabledState(bool enabled) override
    {
        ++stateChanges;
        Command::changeEnabledState(enabled);
    }
    mutable QList<CommandContext> contexts;
    int stateChanges = 0;
};

// A panel that claims the shortcuts it is told to and notes each offer.
class ClaimingPanel : public Panel
{
public:
    explicit ClaimingPanel(const QByteArray& id = QByteArrayLiteral("krel.test.panel")) : Panel(id)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    bool handleSequence(const QKeySequence& sequence) override
    {
        offered.append(sequence);
        return claim;
    }
    QList<QKeySequence> offered;
    bool claim = false;
};

class CommandTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        static bool registered = false;
        if (!registered) {
            registered = true;
            NodeInformation info([] { return new CountingBolt; });
            info.id = BoltKind;
            info.title = QStringLiteral("Bolt");
            PluginFactory::current()->registerPluginNode(info);
            NodeInformation combine([] { return new CombineNode; });
            combine.id = CombineKind;
            combine.title = QStringLiteral("Combine");
            PluginFactory::current()->registerPluginNode(combine);
        }
    }

    void TearDown() override
    {
        core::selection()->clearSelection();
        WidgetTest::TearDown();
    }

    CommandManager* manager() { return core::commands(); }

    // Opens a project whose one item, a vector scene, is the active graph.
    GraphicScene* openScene()
    {
        m_scene = openSceneItem([] { return new GraphicScene(); }, 200, 100);
        return m_scene;
    }

    // A root layer rendering a new vector (or raster) source node.
    Layer* addLayer(bool vector, const QString& name)
    {
        Node* node = vector ? static_cast<Node*>(new StaticVirudiNode()) : new StaticRasterNode();
        node->init();
        node->setName(name + QStringLiteral(" content"));
        m_scene->insertNode(node);
        Layer* layer = m_scene->createLayer(nullptr);
        layer->setName(name);
        node->setLayer(layer);
        layer->setRenderNode(static_cast<SceneNode*>(node), 0);
        return layer;
    }

    void select(const QList<Node*>& nodes) { core::selection()->setSelection(nodes, SelectionReplace); }

    QByteArray record() const { return normalisedRecord(m_scene); }

    // Every structural edit recorded: undo gives `before`, redo `after`,
    // twice over.
    void expectRoundTrip(const QByteArray& before, const QByteArray& after)
    {
        UndoManager* undo = UndoManager::current();
        const QByteArray afterText = structureOf(m_scene);
        for (int i = 0; i < 2; ++i) {
            undo->undo();
            EXPECT_EQ(structureOf(m_scene).toStdString(), textBefore.toStdString()) << "undo " << i;
            EXPECT_EQ(record(), before) << "undo " << i;
            undo->redo();
            EXPECT_EQ(structureOf(m_scene).toStdString(), afterText.toStdString()) << "redo " << i;
            EXPECT_EQ(record(), after) << "redo " << i;
        }
    }
    // Taken with the record before an edit, for a readable failure.
    QByteArray beforeRecord()
    {
        textBefore = structureOf(m_scene);
        return record();
    }
    QByteArray textBefore;

    GraphicScene* m_scene = nullptr;
};

} // namespace krel::test
