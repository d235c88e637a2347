#pragma once
// The graph panel in the running program: the diagram kind and the panel
// registered as the standard plug-in registers them, a graph of the open
// project as the active graph, the panel docked in the main window with
// its canvas showing that graph, and helpers that click blocks, answer the
// rename prompt and find the alerts the panel shows.

#include "tests/plugins/standard/diagram_viewer_fixture.h"
#include "tests/studio/widgets/popup_menu_driver.h"

#include "plugins/standard/diagram/diagram.h"
#include "plugins/standard/panels/graph_panel.h"
#include "studio/commands/command.h"
#include "studio/commands/command_container.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/serialized_node.h"
#include "studio/gui/alert_pop_over.h"
#include "studio/gui/create_node_menu.h"
#include "studio/gui/text_input_pop_over.h"
#include "studio/plugins/node_information.h"

#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

namespace krel::test {
using namespace krel::standard;

inline const QByteArray PanelNodeKind = QByteArrayLiteral("krel.test.graph_panel.node");
inline const QByteArray PanelNodeCategory = QByteArrayLiteral("krel.test.graph_panel.category");

// Where the next popup menu opened: polls until one shows and keeps its
// top-left corner.
struct MenuPlacement
{
    QPoint topLeft;
    QRect geometry;
    QRect screen;
    // Opened at the widget's bottom-left corner, or, where the screen has
    // no room below it, moved up by the platform to end at the screen's
    // bottom edge.
    ::testing::AssertionResult isBelow(QWidget* anchor) const
    {
        const QPoint corner = anchor->mapToGlobal(QPoint(0, anchor->height()));
        if (geometry.isNull())
            return ::testing::AssertionFailure() << "no menu opened";
        if (topLeft.x() != corner.x())
            return ::testing::AssertionFailure() << "menu at x " << topLeft.x() << ", anchor at " << corner.x();
        if (topLeft.y() == corner.y())
            return ::testing::AssertionSuccess();
        if (corner.y() + geometry.height() > screen.bottom() + 1 && geometry.bottom() >= screen.bottom() - 1)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "menu at y " << topLeft.y() << ", anchor bottom at " << corner.y();
    }
    void arm()
    {
        m_polls = std::make_unique<QObject>();
        m_clock.start();
        poll();
    }

private:
    void poll()
    {
        QTimer::singleShot(2, m_polls.get(), [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                topLeft = popup->geometry().topLeft();
                geometry = popup->geometry();
                if (QScreen* on = popup->screen())
                    screen = on->availableGeometry();
                return;
            }
            if (m_clock.elapsed() < 20000)
                poll();
        });
    }
    QElapsedTimer m_clock;
    std::unique_ptr<QObject> m_polls = std::make_unique<QObject>();
};

// The node kind the node menus offer here: a source with one vector
// output.
class PanelTestNode : public SceneNode
{
public:
    PanelTestNode() : SceneNode(PanelNodeKind, 0)
    {
        addDataPort(new Port(nullptr, DataGraphic, 100u, QStringLiteral("Out 0"), OutputDirection));
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
};

class GraphPanelTest : public DiagramViewerTest
{
protected:
    void SetUp() override
    {
        DiagramViewerTest::SetUp();
        PluginFactory* registry = PluginFactory::current();
        registry->registerPluginDiagram(QByteArrayLiteral("krel.core.diagram"),
                                        [] { return static_cast<AbstractDiagram*>(new Diagram()); });
        registry->registerPluginPanel(GraphPanel::IdType, [] { return static_cast<Panel*>(new GraphPanel()); });
        if (registry->infoForNode(PanelNodeKind).id.isEmpty()) {
            NodeInformation info([] { return static_cast<Node*>(new PanelTestNode); });
            info.id = PanelNodeKind;
            info.title = QStringLiteral("Panel Test Node");
            info.categories = {PanelNodeCategory};
            info.attributes = NodeInformation::CreateNodeMenus;
            registry->registerPluginNode(info);
        }
        QApplication::clipboard()->clear(QClipboard::Clipboard);
    }

    void TearDown() override
    {
        GraphPanel::setFileChooser(nullptr);
        while (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            open->close();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("krel::AbstractPopOver"))
                delete top;
        core::selection()->clearSelection();
        if (m_panel)
            delete m_panel.data();
        settle();
        QApplication::clipboard()->clear(QClipboard::Clipboard);
        DiagramViewerTest::TearDown();
    }

    // The panel docked in the main window; made by the registry as the
    // program makes it.
    GraphPanel* showPanel(QSize size = QSize(700, 500))
    {
        auto* panel = static_cast<GraphPanel*>(PluginFactory::current()->createPanel(GraphPanel::IdType));
        m_panel = panel;
        core().gui()->insertPanel(panel, 0);
        panel->resize(size);
        settle();
        canvas()->resize(size);
        settle();
        return panel;
    }
    Diagram* canvas() const { return qobject_cast<Diagram*>(m_panel->diagram()); }
    DiagramScene* panelScene() const { return canvas()->scene(); }
    DiagramViewer* panelViewer() const { return canvas()->viewer(); }

    // Lays the panel's lanes out now rather than on the scene's timer.
    void layOutPanel()
    {
        panelScene()->timerFired();
        settle();
    }

    QPoint blockPoint(Node* node)
    {
        Block* block = panelScene()->findBlockForNode(node);
        EXPECT_TRUE(block);
        if (!block)
            return QPoint();
        return panelViewer()->mapFromScene(block->mapToScene(block->cellRect().center() + QPointF(0, 8)));
    }
    // A person's click on a block of the panel's canvas.
    void clickBlock(Node* node, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* port = panelViewer()->viewport();
        const QPoint at = blockPoint(node);
        QCursor::setPos(port->mapToGlobal(at));
        QTest::mousePress(port, Qt::LeftButton, modifiers, at);
        QTest::mouseRelease(port, Qt::LeftButton, modifiers, at);
        settle();
    }

    // Undoing the last step gives the graph's record `before` back byte
    // for byte; redoing it gives the record from before the undo. The
    // lanes lay out first each time, as they have by the time a person
    // acts again: laying out keeps block positions in node variables.
    void expectUndoAndRedo(const QByteArray& before)
    {
        layOutPanel();
        const QByteArray after = viewerGraphRecord(m_graph);
        undo()->undo();
        settle();
        layOutPanel();
        EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before)) << "after undo";
        undo()->redo();
        settle();
        layOutPanel();
        EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), after)) << "after redo";
    }

    // The panel's command whose action answers the key.
    QAction* panelCommandFor(const QKeySequence& key) const
    {
        Command* command = m_panel->commands()->commandForSequence(key);
        return command ? command->action() : nullptr;
    }

    // The visible rename prompt, or null after a wait.
    static TextInputPopOver* renamePrompt()
    {
        TextInputPopOver* found = nullptr;
        spinUntil(
            [&] {
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* prompt = qobject_cast<TextInputPopOver*>(w))
                        if (prompt->isVisible() && prompt->isEnabled())
                            found = prompt;
                return found != nullptr;
            },
            3000);
        return found;
    }
    static bool answerRename(const QString& text)
    {
        return spinUntil([&] { return answerTextPrompt(QStringLiteral("Rename Node"), text); }, 3000);
    }
    // The texts of the visible alerts.
    static QStringList alertTexts()
    {
        QStringList texts;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* alert = qobject_cast<AlertPopOver*>(w))
                if (alert->isVisible())
                    for (QLabel* label : alert->findChildren<QLabel*>())
                        texts << label->text();
        return texts;
    }

    static bool clipboardHoldsNodes()
    {
        const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
        return data && data->hasFormat(QString::fromLatin1(SerializedNode::SerializedNodeMime));
    }

    // The entry path of a node kind in a fresh menu of the registry, for
    // the menu driver.
    static QStringList menuPathOf(const QByteArray& kind)
    {
        std::unique_ptr<QMenu> menu(PluginFactory::current()->createNodeMenu(1, QByteArray()));
        QStringList path;
        std::function<bool(QMenu*)> find = [&](QMenu* in) {
            for (QAction* action : in->actions()) {
                if (action->menu()) {
                    path << action->text();
                    if (find(action->menu()))
                        return true;
                    path.removeLast();
                } else if (action->data().toByteArray() == kind) {
                    path << action->text();
                    return true;
                }
            }
            return false;
        };
        return menu && find(menu.get()) ? path : QStringList();
    }

    QPointer<GraphPanel> m_panel;
};

} // namespace krel::test
