// Wires and layer lanes of the node-graph editor: the wire's curve styles,
// hiding between docked blocks, hover, and the lane's columns, rows,
// chaining and pinned state.

#include "tests/plugins/standard/block_fixture.h"

#include "plugins/standard/diagram/block_port.h"
#include "plugins/standard/diagram/wire_item.h"

#include <QLineF>
#include <QPainterPath>

#include <cmath>

namespace krel::test {
using namespace krel::standard;
namespace diagram_items_test {

// ---- Wires ----

struct PathCase
{
    const char* name;
    WireItem::WireStyle style;
    QPointF end;
    bool straight;
    double d; // the corner size, for wires with corners
};

class WirePath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(WirePath, CornersFollowTheDistanceAcrossTheWire)
{
    const PathCase& k = GetParam();
    const QPointF start(0, 0);
    WireItem wire(start, k.end, k.style, Qt::red);
    const QPainterPath path = wire.path();
    if (k.straight) {
        ASSERT_EQ(path.elementCount(), 2) << k.name;
        EXPECT_EQ(QPointF(path.elementAt(1)), k.end) << k.name;
        return;
    }
    // move, curve (3 elements), line, curve (3 elements).
    ASSERT_EQ(path.elementCount(), 8) << k.name;
    const bool horizontal = k.style == WireItem::Horizontal;
    const QPointF c1 = horizontal ? QPointF(start.x() + k.d, start.y()) : QPointF(start.x(), start.y() + k.d);
    const QPointF c2 = horizontal ? QPointF(k.end.x() - k.d, k.end.y()) : QPointF(k.end.x(), k.end.y() - k.d);
    // A quadratic corner is stored as a cubic whose first control point
    // lies two thirds of the way to the quadratic's control point.
    const QPointF firstControl = path.elementAt(1);
    EXPECT_NEAR(firstControl.x(), start.x() + (c1.x() - start.x()) * 2.0 / 3.0, 1e-9) << k.name;
    EXPECT_NEAR(firstControl.y(), start.y() + (c1.y() - start.y()) * 2.0 / 3.0, 1e-9) << k.name;
    const QLineF middle(c1, c2);
    const QPointF p1 = middle.pointAt(k.d / middle.length());
    const QPointF p2 = middle.pointAt((middle.length() - k.d) / middle.length());
    EXPECT_NEAR(path.elementAt(3).x, p1.x(), 1e-9) << k.name;
    EXPECT_NEAR(path.elementAt(3).y, p1.y(), 1e-9) << k.name;
    EXPECT_NEAR(path.elementAt(4).x, p2.x(), 1e-9) << k.name;
    EXPECT_NEAR(path.elementAt(4).y, p2.y(), 1e-9) << k.name;
    EXPECT_EQ(QPointF(path.elementAt(7)), k.end) << k.name;
}

INSTANTIATE_TEST_SUITE_P(
    Styles, WirePath,
    ::testing::Values(PathCase {"straight style", WireItem::Straight, QPointF(80, 60), true, 0},
                      PathCase {"horizontal, 3 apart", WireItem::Horizontal, QPointF(100, 3), true, 0},
                      PathCase {"horizontal, 10 apart", WireItem::Horizontal, QPointF(100, 10), false, 4},
                      PathCase {"horizontal, far apart", WireItem::Horizontal, QPointF(100, 300), false, 20},
                      PathCase {"horizontal, far apart upward", WireItem::Horizontal, QPointF(100, -90), false, 20},
                      PathCase {"vertical, 4 apart", WireItem::Vertical, QPointF(4, 100), true, 0},
                      PathCase {"vertical, 10 apart", WireItem::Vertical, QPointF(10, 100), false, 4},
                      PathCase {"vertical, far apart", WireItem::Vertical, QPointF(-400, 100), false, 20}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::to_string(info.index); });

TEST(WireItemPath, TheHitAreaIsTheCurveStrokedTwelveWide)
{
    WireItem wire(QPointF(0, 0), QPointF(100, 0), WireItem::Straight, Qt::red);
    EXPECT_TRUE(wire.contains(QPointF(50, 5.5)));
    EXPECT_FALSE(wire.contains(QPointF(50, 6.5)));
    EXPECT_EQ(wire.boundingRect(), QRectF(-5, -5, 110, 10));
    // The temporary wire follows the pointer and never hovers.
    EXPECT_FALSE(wire.allowHovering());
    EXPECT_FALSE(wire.acceptHoverEvents());
    wire.updateInput(QPointF(100, 40));
    EXPECT_EQ(wire.end(), QPointF(100, 40));
    wire.updateOutput(QPointF(-10, 0));
    EXPECT_EQ(wire.start(), QPointF(-10, 0));
    EXPECT_EQ(wire.boundingRect(), QRectF(-15, -5, 120, 50));
    // The hit area follows the path, however many changes came between two
    // hit tests.
    QPainterPathStroker stroker;
    stroker.setWidth(12);
    EXPECT_EQ(wire.shape(), stroker.createStroke(wire.path()));
    EXPECT_TRUE(wire.contains(QPointF(97, 36)));
    EXPECT_FALSE(wire.contains(QPointF(50, 5.5)));
    wire.setStyle(WireItem::Horizontal);
    EXPECT_EQ(wire.path().elementCount(), 8);
    EXPECT_EQ(wire.shape(), stroker.createStroke(wire.path()));
    // An unknown style draws nothing past the start.
    wire.setStyle(WireItem::WireStyle(7));
    EXPECT_EQ(wire.path().elementCount(), 1);
}

using WireDrawing = BlockTest;

// The wire painted on its own into a transparent picture of the scene's
// first 400 x 400 units.
QImage paintWire(WireItem* wire)
{
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    wire->paint(&painter, &option, nullptr);
    painter.end();
    return image;
}

int paintedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++count;
    return count;
}

TEST_F(WireDrawing, BetweenDockedBlocksAWireIsNeitherPaintedNorHitUntilOneEndUndocks)
{
    // In a stack top, middle, bottom, the middle and the bottom are docked.
    Layer* l = layer();
    Node* t = add(QStringLiteral("T"), 1, 1);
    Node* u = add(QStringLiteral("U"), 1, 1);
    Node* n = add(QStringLiteral("N"), 1, 1);
    for (Node* each : {t, u, n})
        each->setLayer(l);
    ASSERT_TRUE(link(t, u));
    ASSERT_TRUE(link(u, n));
    sceneBlock(t);
    Block* ub = sceneBlock(u);
    Block* nb = sceneBlock(n);
    WireItem* wire = scene()->addWire(ub->dataOutputPorts().first(), nb->dataInputPorts().first());
    ASSERT_TRUE(wire);
    ASSERT_TRUE(ub->dataOutputPorts().first()->blockIsDocked());
    ASSERT_TRUE(nb->dataInputPorts().first()->blockIsDocked());
    EXPECT_FALSE(wire->isDrawn());
    EXPECT_EQ(wire->boundingRect(), QRectF(0, 0, 1, 1));
    EXPECT_TRUE(wire->shape().isEmpty());
    EXPECT_EQ(paintedPixels(paintWire(wire)), 0);
    EXPECT_EQ(scene()->topWire(QPointF(0.5, 0.5)), nullptr);

    nb->setIsDocked(false);
    nb->setPosition(QPoint(200, 250));
    wire->updatePorts();
    EXPECT_TRUE(wire->isDrawn());
    EXPECT_EQ(wire->start(), ub->dataOutputPorts().first()->stagePointPosition());
    EXPECT_EQ(wire->end(), nb->dataInputPorts().first()->stagePointPosition());
    EXPECT_EQ(wire->boundingRect(), QRectF(wire->start(), wire->end()).normalized().adjusted(-5, -5, 5, 5));
    EXPECT_GT(paintedPixels(paintWire(wire)), 100);
    const QPointF middle = wire->path().pointAtPercent(0.5);
    EXPECT_EQ(scene()->topWire(middle), wire);
}

TEST_F(WireDrawing, HoveringTheMiddleOfAStraightWireShowsTheDotThere)
{
    Node* u = add(QStringLiteral("U"), 0, 1);
    Node* n = add(QStringLiteral("N"), 1, 0);
    ASSERT_TRUE(link(u, n));
    Block* ub = sceneBlock(u);
    Block* nb = sceneBlock(n);
    ub->setPosition(QPoint(50, 20));
    nb->setPosition(QPoint(50, 220));
    WireItem* wire = scene()->addWire(nb->dataInputPorts().first(), ub->dataOutputPorts().first());
    ASSERT_TRUE(wire);
    // The input record was given first; the wire still runs output to input.
    EXPECT_EQ(wire->portA(), ub->dataOutputPorts().first());
    EXPECT_EQ(wire->style(), WireItem::Vertical);
    ASSERT_TRUE(wire->isDrawn());
    ASSERT_EQ(wire->path().elementCount(), 2);
    const QPointF middle = (wire->start() + wire->end()) / 2;

    hoverAt(middle);
    settle();
    ASSERT_TRUE(wire->isHovered());
    EXPECT_NEAR(wire->hoverPercent(), 0.5, 0.02);
    EXPECT_NEAR(wire->hoverPoint().x(), middle.x(), 1.0);
    EXPECT_NEAR(wire->hoverPoint().y(), middle.y(), 4.0);
    // The dot (10 across) reaches 4 units beside the 2-unit line.
    const QImage hovered = paintWire(wire);
    const QPoint beside = (wire->hoverPoint() + QPointF(4, 0)).toPoint();
    EXPECT_EQ(hovered.pixelColor(beside).rgb(), wire->color().rgb());
    EXPECT_EQ(qAlpha(hovered.pixel((middle + QPointF(4, -40)).toPoint())), 0);

    hoverAt(QPointF(300, 100));
    settle();
    EXPECT_FALSE(wire->isHovered());
}

TEST_F(WireDrawing, AWireWhoseEndBlockIsHiddenIsNotPainted)
{
    Node* u = add(QStringLiteral("U"), 0, 1);
    Node* n = add(QStringLiteral("N"), 1, 0);
    ASSERT_TRUE(link(u, n));
    Block* ub = sceneBlock(u);
    Block* nb = sceneBlock(n);
    nb->setPosition(QPoint(100, 200));
    WireItem* wire = scene()->addWire(ub->dataOutputPorts().first(), nb->dataInputPorts().first());
    ASSERT_TRUE(wire && wire->isDrawn());
    EXPECT_GT(paintedPixels(paintWire(wire)), 0);
    nb->setVisible(false);
    EXPECT_TRUE(wire->isDrawn());
    EXPECT_EQ(paintedPixels(paintWire(wire)), 0);
}

// ---- Lanes ----

class LaneLayout : public BlockTest
{
protected:
    // A lane of a fresh layer in the scene.
    LayerLane* lane()
    {
        return scene()->laneForLayer(layer());
    }
    Block* laneBlock(LayerLane* lane, Node* node)
    {
        node->setLayer(lane->layer());
        auto* b = new Block(node);
        scene()->addBlock(b, lane);
        return b;
    }
    // The y a block of the given cell heights above it gets in its column.
    int rowsOf(Block* b) const { return int(std::lround(b->cellRect().height() / 5.0)); }
};

TEST_F(LaneLayout, ChainsBecomeColumnsAndBlocksStackOnTheRowGrid)
{
    LayerLane* l = lane();
    Node* a = add(QStringLiteral("A"), 1, 1);
    Node* b = add(QStringLiteral("B"), 1, 1);
    Node* c = add(QStringLiteral("C"), 1, 1);
    Node* x = add(QStringLiteral("X"), 1, 1);
    Node* y = add(QStringLiteral("Y"), 1, 1);
    Block* ab = laneBlock(l, a);
    Block* bb = laneBlock(l, b);
    Block* cb = laneBlock(l, c);
    Block* xb = laneBlock(l, x);
    Block* yb = laneBlock(l, y);
    // Separate docking off, so each block keeps its standalone height.
    for (Block* each : {ab, bb, cb, xb, yb})
        each->setIsDocked(false);
    chain(ab, bb);
    chain(bb, cb);
    chain(xb, yb);
    l->layoutBlocks();

    ASSERT_EQ(l->columnCount(), 2);
    ASSERT_EQ(l->columns().at(0).blocks.size(), 3);
    ASSERT_EQ(l->columns().at(1).blocks.size(), 2);
    EXPECT_EQ(l->columns().at(0).blocks.at(0).block, ab);
    EXPECT_EQ(l->columns().at(0).blocks.at(2).block, cb);
    EXPECT_EQ(l->columns().at(1).blocks.at(0).block, xb);
    const int rows = rowsOf(ab);
    EXPECT_EQ(ab->pos(), QPointF(0, 0));
    EXPECT_EQ(bb->pos(), QPointF(0, rows * 5 + 1));
    EXPECT_EQ(cb->pos(), QPointF(0, 2 * rows * 5 + 2));
    EXPECT_EQ(xb->pos(), QPointF(170, 0));
    EXPECT_EQ(yb->pos(), QPointF(170, rows * 5 + 1));
    for (Block* each : {ab, bb, cb, xb, yb})
        EXPECT_TRUE(each->isVisible());
    // The layout is stored where a free block would keep it.
    EXPECT_EQ(b->variable(Block::NodePosition).toPoint(), QPoint(0, rows * 5 + 1));
}

TEST_F(LaneLayout, ColumnsFollowTheLayersOrderWhateverOrderTheBlocksCameIn)
{
    // X, Y and Z join the layer in that order; their blocks come Z, X, Y,
    // as when an undo puts X and Y back after Z's block was made. A block
    // whose node the layer does not list stands after them.
    LayerLane* l = lane();
    Node* x = add(QStringLiteral("X"), 1, 1);
    Node* y = add(QStringLiteral("Y"), 1, 1);
    Node* z = add(QStringLiteral("Z"), 1, 1);
    Node* stray = add(QStringLiteral("Stray"), 1, 1);
    for (Node* each : {x, y, z})
        each->setLayer(l->layer());
    for (Node* each : {stray, z, x, y})
        scene()->addBlock(new Block(each), l);
    l->layoutBlocks();
    ASSERT_EQ(l->columnCount(), 4);
    const QList<Node*> expected {x, y, z, stray};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l->columns().at(i).blocks.first().block->node(), expected.at(i)) << "column " << i;
        EXPECT_EQ(scene()->findBlockForNode(expected.at(i))->pos(), QPointF(170 * i, 0)) << "column " << i;
    }
}

TEST_F(LaneLayout, ThreeBlocksUnderCellsFortyHighStackAtZeroFortyOneAndEightyTwo)
{
    // A docked pair (top and bottom slices, cells 40 high) and an undocked
    // block below them, all one column.
    LayerLane* l = lane();
    Node* source = add(QStringLiteral("Source"), 0, 1);
    Node* a = add(QStringLiteral("A"), 1, 1);
    Node* b = add(QStringLiteral("B"), 1, 1);
    Node* c = add(QStringLiteral("C"), 1, 1);
    source->setLayer(l->layer());
    ASSERT_TRUE(link(source, a));
    ASSERT_TRUE(link(a, b));
    ASSERT_TRUE(link(b, c));
    Block* ab = laneBlock(l, a);
    Block* bb = laneBlock(l, b);
    Block* cb = laneBlock(l, c);
    cb->setIsDocked(false);
    l->layoutBlocks();

    ASSERT_EQ(l->columnCount(), 1);
    ASSERT_EQ(l->columns().first().blocks.size(), 3);
    ASSERT_EQ(ab->cellRect().height(), 40);
    ASSERT_EQ(bb->cellRect().height(), 40);
    EXPECT_EQ(ab->pos(), QPointF(0, 0));
    EXPECT_EQ(bb->pos(), QPointF(0, 41));
    EXPECT_EQ(cb->pos(), QPointF(0, 82));
}

TEST_F(LaneLayout, ABlockStartingFromTheMiddleOfAChainStillTakesTheWholeChain)
{
    LayerLane* l = lane();
    Node* a = add(QStringLiteral("A"), 1, 1);
    Node* b = add(QStringLiteral("B"), 1, 1);
    Node* c = add(QStringLiteral("C"), 1, 1);
    Block* bb = laneBlock(l, b); // added first: the column is built from it
    Block* ab = laneBlock(l, a);
    Block* cb = laneBlock(l, c);
    chain(ab, bb);
    chain(bb, cb);
    l->layoutBlocks();
    ASSERT_EQ(l->columnCount(), 1);
    const QList<LayerLane::LaneBlock>& column = l->columns().first().blocks;
    ASSERT_EQ(column.size(), 3);
    EXPECT_EQ(column.at(0).block, ab);
    EXPECT_EQ(column.at(1).block, bb);
    EXPECT_EQ(column.at(2).block, cb);
}

TEST_F(LaneLayout, TwoUpstreamLinksAndFreeBlocksPushTheNextRowDown)
{
    LayerLane* l = lane();
    Node* a = add(QStringLiteral("A"), 0, 1);
    Node* side = add(QStringLiteral("Side"), 0, 1);
    Node* m = add(QStringLiteral("M"), 2, 1);
    Node* f = add(QStringLiteral("F"), 1, 1);
    Node* z = add(QStringLiteral("Z"), 1, 1);
    ASSERT_TRUE(link(a, m, 0, 0));
    ASSERT_TRUE(link(side, m, 0, 1));
    Block* ab = laneBlock(l, a);
    Block* mb = laneBlock(l, m);
    Block* fb = laneBlock(l, f);
    Block* zb = laneBlock(l, z);
    Block* sb = laneBlock(l, side);
    for (Block* each : {ab, mb, fb, zb, sb})
        each->setIsDocked(false);
    chain(ab, mb);
    chain(mb, fb);
    chain(fb, zb);
    fb->setCustomPosition(QPoint(0, 333));
    l->layoutBlocks();

    const QList<LayerLane::LaneBlock>& column = l->columns().first().blocks;
    ASSERT_EQ(column.size(), 4);
    // Two upstream connections: 6 rows (30 units) below the block above.
    EXPECT_EQ(column.at(1).row, rowsOf(ab) + 6);
    EXPECT_EQ(mb->pos().y(), (rowsOf(ab) + 6) * 5 + 1);
    // After a free block: two rows below its bottom edge, on the grid.
    const int freeBottom = int(std::ceil((333 + fb->cellRect().height()) / 5.0));
    EXPECT_EQ(column.at(3).row, freeBottom + 2);
    EXPECT_EQ(zb->pos().y(), (freeBottom + 2) * 5 + 3);
    // The free block keeps its own place.
    EXPECT_EQ(fb->pos(), QPointF(0, 333));
    EXPECT_EQ(sb->pos(), QPointF(170, 0));
}

TEST_F(LaneLayout, TheLayersOwnBlockStandsAboveTheFirstRow)
{
    LayerLane* l = lane();
    auto* lb = new Block(l->layer());
    scene()->addBlock(lb, l);
    EXPECT_EQ(l->layerBlock(), lb);
    Block* ab = laneBlock(l, add(QStringLiteral("A"), 1, 1));
    l->layoutBlocks();
    EXPECT_EQ(lb->pos(), QPointF(0, -100));
    EXPECT_EQ(ab->pos(), QPointF(0, 0));
    EXPECT_TRUE(lb->isVisible());
    EXPECT_EQ(l->columnCount(), 1);
    // The bounds cover both blocks, grown 10 aside and 20 above and below.
    QRectF cells = lb->mapRectToParent(lb->cellRect()).united(ab->mapRectToParent(ab->cellRect()));
    EXPECT_EQ(l->bounds(), cells.adjusted(-10, -20, 10, 20));
    EXPECT_EQ(l->width(), int(l->bounds().width()));
    EXPECT_EQ(l->xOffset(), int(l->bounds().x()));
    EXPECT_EQ(l->boundingRect(), QRectF(l->xOffset(), -1000, l->width(), 4000));
    // The content's left edge sits at the lane's left in scene units.
    EXPECT_EQ(l->pos().x(), l->left() - l->xOffset());

    EXPECT_TRUE(l->removeBlock(lb));
    EXPECT_EQ(l->layerBlock(), nullptr);
    EXPECT_EQ(lb->lane(), nullptr);
    EXPECT_FALSE(l->removeBlock(lb));
    scene()->removeBlock(lb);
    delete lb;
}

TEST_F(LaneLayout, GrowingOneLaneMovesEveryLaterLaneByTheSameAmount)
{
    LayerLane* first = lane();
    LayerLane* second = lane();
    LayerLane* third = lane();
    ASSERT_EQ(scene()->lanes(), (QList<LayerLane*> {first, second, third}));
    first->setWidth(200);
    second->setWidth(300);
    EXPECT_EQ(second->left(), 200);
    EXPECT_EQ(third->left(), 500);
    first->setWidth(260);
    EXPECT_EQ(second->left(), 260);
    EXPECT_EQ(third->left(), 560);
    EXPECT_EQ(third->pos().x(), 560 - third->xOffset());
    // A long row of lanes passes the edge along, one lane after another.
    LayerLane* last = third;
    for (int i = 0; i < 300; ++i)
        last = lane();
    first->setWidth(261);
    EXPECT_EQ(last->left(), 561);
}

TEST_F(LaneLayout, PinningWritesTheLayerVariableAndUnpinningRemovesIt)
{
    Layer* l = layer();
    l->setVariable(LayerLane::PinnedVariable, true);
    LayerLane pinned(l);
    // A new lane starts unpinned whatever the variable holds.
    EXPECT_FALSE(pinned.isPinned());
    l->removeVariable(LayerLane::PinnedVariable);
    pinned.setIsPinned(true);
    EXPECT_TRUE(pinned.isPinned());
    EXPECT_EQ(l->variable(LayerLane::PinnedVariable), QVariant(true));
    pinned.setIsPinned(false);
    EXPECT_FALSE(pinned.isPinned());
    EXPECT_FALSE(l->hasVariable(LayerLane::PinnedVariable));
    EXPECT_EQ(LayerLane::PinnedVariable, QByteArray("krel.plugin.layer.isPinned"));
}

} // namespace diagram_items_test
} // namespace krel::test
