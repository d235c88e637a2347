#pragma once
// Nodes in a graph, their blocks and a small view of a diagram scene for
// the block tests. Blocks made with `block` belong to the fixture; blocks
// put into the scene belong to the scene.

#include "plugins/standard/diagram/block.h"
#include "plugins/standard/diagram/diagram_scene.h"
#include "plugins/standard/diagram/layer_lane.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/parameters/double_parameter.h"
#include "studio/widgets/widget_fixture.h"

#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <memory>
#include <vector>

namespace krel::test {
using namespace krel::standard;

// A node whose parameters from id 10 on carry the label "Row <id>".
class BlockTestNode : public Node
{
public:
    BlockTestNode(const QByteArray& type, int attributes) : Node(type, attributes) {}
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        if (role == Parameter::NameRole && id >= 10 && id < FirstUserParameter)
            return QStringLiteral("Row %1").arg(id);
        return Node::parameterData(id, role);
    }
};

inline Color blockTestColor(const QColor& color)
{
    Color c;
    c.fromQColor(color);
    return c;
}

// Gives a node `inputs` data inputs ("In 0", ...) and `outputs` data outputs
// ("Out 0", ...), vector typed.
inline void addBlockTestPorts(Node* node, int inputs, int outputs)
{
    for (int i = 0; i < inputs; ++i)
        node->addDataPort(new Port(nullptr, DataGraphic, unsigned(i), QStringLiteral("In %1").arg(i), InputDirection));
    for (int i = 0; i < outputs; ++i)
        node->addDataPort(new Port(nullptr, DataGraphic, unsigned(100 + i), QStringLiteral("Out %1").arg(i),
                                   OutputDirection));
}

class BlockTest : public WidgetTest
{
protected:
    void TearDown() override
    {
        delete m_view;
        m_scene.reset();
        m_blocks.clear();
        WidgetTest::TearDown();
    }

    Node* add(const QString& name, int inputs, int outputs, int attributes = 0,
              const QByteArray& type = QByteArrayLiteral("krel.test.block_node"))
    {
        auto* node = new BlockTestNode(type, attributes);
        node->setName(name);
        addBlockTestPorts(node, inputs, outputs);
        m_graph->insertNode(node);
        return node;
    }
    Layer* layer()
    {
        m_layers.emplace_back(Layer::create());
        return m_layers.back().get();
    }
    bool link(Node* from, Node* to, int output = 0, int input = 0)
    {
        return m_graph->connectPorts(from->dataOutputPorts().value(output), to->dataInputPorts().value(input));
    }
    // A parameter with both ports, exposed on the node.
    Parameter* expose(Node* node, unsigned int id)
    {
        auto* p = new DoubleParameter(id, QVariant(1.0), 2);
        node->addExposedParameter(p);
        return p;
    }
    Block* block(Node* node)
    {
        m_blocks.emplace_back(new Block(node));
        return m_blocks.back().get();
    }
    static void chain(Block* up, Block* down)
    {
        up->addNextBlock(down);
        down->addPreviousBlock(up);
    }

    // A scene that shows a graph, as the program's always does: without
    // one it ignores the mouse. The graph is an empty scene graph, so the
    // scene makes no block of its own.
    DiagramScene* scene()
    {
        if (!m_scene) {
            m_scene.reset(new DiagramScene);
            m_scene->setGraph(m_shownGraph.get());
        }
        return m_scene.get();
    }
    // A block of the scene, in the lane when one is given, shown.
    Block* sceneBlock(Node* node, LayerLane* lane = nullptr)
    {
        auto* b = new Block(node);
        scene()->addBlock(b, lane);
        b->setWasLayedOut(true);
        return b;
    }
    // A view of the scene at zoom 1 whose viewport shows scene (0, 0) at
    // its top-left corner.
    QGraphicsView* view()
    {
        if (!m_view) {
            m_view = new QGraphicsView(scene());
            m_view->setFrameShape(QFrame::NoFrame);
            m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            m_view->setSceneRect(0, 0, 500, 400);
            m_view->resize(500, 400);
            m_view->move(100, 100);
            m_view->show();
            // An inactive scene gives its items no hover events.
            m_view->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view));
            QApplication::setActiveWindow(m_view);
            settle();
        }
        return m_view.data();
    }
    // Puts the cursor over the scene point and delivers the move a person's
    // hand makes, no button held.
    void hoverAt(QPointF scenePoint)
    {
        QWidget* viewport = view()->viewport();
        const QPoint local = view()->mapFromScene(scenePoint);
        const QPoint global = viewport->mapToGlobal(local);
        QCursor::setPos(global);
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }

    // The block painted on its own into a picture of the given size, at the
    // given zoom, with the item's origin at `origin`.
    static QImage paintBlock(Block* b, QSize size = QSize(160, 110), double zoom = 1.0, QPointF origin = QPointF(0, 0))
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(origin);
        painter.scale(zoom, zoom);
        QStyleOptionGraphicsItem option;
        b->paint(&painter, &option, nullptr);
        painter.end();
        return image;
    }

    std::vector<std::unique_ptr<Layer>> m_layers;
    std::unique_ptr<Graph> m_graph {new Graph(QByteArrayLiteral("krel.test.block_graph"), Node::GraphAttribute)};
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::unique_ptr<Graph> m_shownGraph {
        new Graph(QByteArrayLiteral("krel.test.shown_graph"), Node::GraphAttribute | Node::SceneAttribute)};
    std::unique_ptr<DiagramScene> m_scene;
    QPointer<QGraphicsView> m_view;
};

} // namespace krel::test
