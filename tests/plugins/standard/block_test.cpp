// Blocks of the node-graph editor: their shapes, docking stacks, parameter
// rows, port records and the node variables that keep their view state.

#include "tests/plugins/standard/block_fixture.h"

#include "plugins/standard/diagram/wire_item.h"
#include "studio/core/core.h"
#include "studio/core/icon_factory.h"
#include "studio/parameters/event_code.h"

#include <QFile>
#include <QPixmapCache>
#include <QTemporaryDir>

#include <functional>

namespace krel::test {
using namespace krel::standard;
namespace block_test {

using BlockShape = BlockTest;

// Pins the geometry of a plain block, from which the sizes with rows and in stacks can be worked
// out. The ports sit on the first and last row of the body, y 10 and 49, halfway across the 150
// wide cell.
TEST_F(BlockShape, AStandaloneBlockPlacesItsPortsOnItsEdges)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    Block* b = block(n);
    ASSERT_EQ(b->dataInputPorts().size(), 1);
    ASSERT_EQ(b->dataOutputPorts().size(), 1);
    EXPECT_EQ(b->dataInputPorts().first()->center, QPointF(75, 10));
    EXPECT_EQ(b->dataOutputPorts().first()->center, QPointF(75, 49));
    EXPECT_EQ(b->cellRect(), QRectF(0, 0, 150, 60));
    EXPECT_EQ(b->boundingRect(), QRectF(3, -2, 144, 63));
    // A QRect built from two points includes both corners, so this body is 140 by 40. The shape
    // adds the port tabs above and below, and the bounding rectangle leaves 2 units around the
    // shape on each side.
    EXPECT_EQ(b->blockRect(), QRect(QPoint(5, 10), QPoint(144, 49)));
    EXPECT_EQ(b->shape().boundingRect(), QRectF(5, 0, 140, 59));
    // The port tabs belong to the shape, the corners beside them do not.
    EXPECT_TRUE(b->contains(QPointF(75, 3)));
    EXPECT_FALSE(b->contains(QPointF(20, 3)));
    EXPECT_EQ(b->genericInputPort()->center, QPointF(10, 20));
    EXPECT_EQ(b->genericOutputPort()->center, QPointF(130, 20));
    // Several inputs spread over the top edge.
    Block* two = block(add(QStringLiteral("Two"), 2, 1));
    // The inputs divide the cell width evenly: two of them stand at 150 / 3 = 50 and 100, a single
    // one at 150 / 2 = 75.
    EXPECT_EQ(two->dataInputPorts().at(0)->center, QPointF(50, 10));
    EXPECT_EQ(two->dataInputPorts().at(1)->center, QPointF(100, 10));
}

TEST_F(BlockShape, ParameterRowsStretchTheBodyAndCarryTheirPorts)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    n->setVariable(Block::NodeShowParams, true);
    expose(n, 10);
    expose(n, 11);
    Block* b = block(n);
    ASSERT_EQ(b->parameterRows().size(), 2);
    // These are references into the block's rows, so nothing below may expose or conceal a
    // parameter while they are in use.
    const ParameterDetails& first = b->parameterRows().at(0);
    const ParameterDetails& second = b->parameterRows().at(1);
    EXPECT_EQ(first.label, QStringLiteral("Row 10"));
    // Rows are 20 high and follow each other without a gap, 36 to 55 and 56 to 75. Their ports
    // stand 5 units in from the body's edges, at x 10 and 139, and 10 below the top of the row.
    EXPECT_EQ(first.rect, QRect(QPoint(5, 36), QPoint(144, 55)));
    EXPECT_EQ(second.rect, QRect(QPoint(5, 56), QPoint(144, 75)));
    ASSERT_TRUE(first.inputPort && first.outputPort && second.inputPort && second.outputPort);
    EXPECT_EQ(first.inputPort->center, QPointF(10, 46));
    EXPECT_EQ(first.outputPort->center, QPointF(139, 46));
    EXPECT_EQ(second.inputPort->center, QPointF(10, 66));
    // Two rows add 2 * 20 = 40 to the height: the output port moves from y 49 to 89, and the cell
    // grows from the 59 of a block showing no rows to 99.
    EXPECT_EQ(b->bodyPath().boundingRect().bottom(), 90.0);
    EXPECT_EQ(b->dataOutputPorts().first()->center, QPointF(75, 89));
    EXPECT_EQ(b->cellRect(), QRectF(5, 0, 140, 99));
    // The rows are cut out of the body, and the menu area covers the header.
    EXPECT_FALSE(b->bodyPath().contains(QPointF(75, 60)));
    EXPECT_TRUE(b->bodyPath().contains(QPointF(75, 20)));
    // The first row starts at y 36, so a strip that ends by 35 can't cover it.
    EXPECT_LE(b->rightStripPath().boundingRect().bottom(), 35.0);
    // Every record of a row is drawn and hit-tested.
    for (const ParameterDetails& row : b->parameterRows()) {
        EXPECT_TRUE(b->allPorts().contains(row.inputPort));
        EXPECT_TRUE(b->allPorts().contains(row.outputPort));
    }
}

TEST_F(BlockShape, ALayerNodeIsAPillWithAWiderMenuStrip)
{
    Block* layerBlock = block(add(QStringLiteral("L"), 1, 1, Node::LayerAttribute));
    Block* plain = block(add(QStringLiteral("P"), 1, 1));
    // A corner point inside radius 6 but outside radius 20.
    const QPointF corner(9, 14);
    // The body's corner is at (5, 10). With radius 6 the arc's centre is (11, 16), about 2.8 from
    // the point, which is inside. With radius 20 the centre is (25, 30), about 22.6 away, which is
    // outside.
    EXPECT_FALSE(layerBlock->bodyPath().contains(corner));
    EXPECT_TRUE(plain->bodyPath().contains(corner));
    EXPECT_EQ(layerBlock->rightStripPath().boundingRect().left(), 120.0);
    EXPECT_EQ(plain->rightStripPath().boundingRect().left(), 130.0);
    EXPECT_EQ(plain->leftStripPath().boundingRect().right(), 20.0);
}

class BlockDocking : public BlockTest
{
protected:
    // A generator feeding three one-in, one-out nodes in one layer, their
    // blocks linked as the scene links them.
    void makeStack()
    {
        // The order matters: layers first, then the graph links, then the blocks, which look at
        // both when they are made, and last the chain of blocks from top to bottom.
        Layer* l = layer();
        g = add(QStringLiteral("G"), 0, 1);
        a = add(QStringLiteral("A"), 1, 1);
        b = add(QStringLiteral("B"), 1, 1);
        c = add(QStringLiteral("C"), 1, 1);
        for (Node* n : {g, a, b, c})
            n->setLayer(l);
        ASSERT_TRUE(link(g, a));
        ASSERT_TRUE(link(a, b));
        ASSERT_TRUE(link(b, c));
        gb = block(g);
        ab = block(a);
        bb = block(b);
        cb = block(c);
        chain(gb, ab);
        chain(ab, bb);
        chain(bb, cb);
    }
    // The types in the order G, A, B, C: 0 stands alone, 2 is the top slice, 3 a middle one and 1
    // the bottom one. Call makeStack() first, as the block pointers are null until then.
    QVector<int> dockTypes() const { return {gb->dockType(), ab->dockType(), bb->dockType(), cb->dockType()}; }

    Node *g = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
    Block *gb = nullptr, *ab = nullptr, *bb = nullptr, *cb = nullptr;
};

TEST_F(BlockDocking, AChainInOneLaneStacksTopMiddleBottom)
{
    makeStack();
    // G has no input and stays at 0 although it is chained to A, so the stack begins with A.
    EXPECT_EQ(dockTypes(), (QVector<int> {0, 2, 3, 1}));
    // Asked of the bottom slice, the list still runs from the top down and includes the block
    // itself. A block that is not docked is a list of one and its own first block.
    EXPECT_EQ(cb->dockedBlocks(), (QList<Block*> {ab, bb, cb}));
    EXPECT_EQ(cb->firstDockedBlock(), ab);
    EXPECT_EQ(gb->firstDockedBlock(), gb);
    EXPECT_EQ(gb->dockedBlocks(), QList<Block*> {gb});
    // The ends that touch are hidden; the outer ones stay.
    EXPECT_TRUE(ab->dataInputPorts().first()->visible);
    // A's output meets B's input, and B's output meets C's input, so these four ends are the
    // hidden ones.
    EXPECT_FALSE(ab->dataOutputPorts().first()->visible);
    EXPECT_FALSE(bb->dataInputPorts().first()->visible);
    EXPECT_FALSE(bb->dataOutputPorts().first()->visible);
    EXPECT_TRUE(cb->dataOutputPorts().first()->visible);
    // Slice shapes.
    EXPECT_EQ(ab->cellRect(), QRectF(0, 0, 150, 40));
    // The top slice keeps 10 units above its body for the input port, and the bottom slice 10
    // below for the output port. The middle one has neither, so its cell is no higher than its
    // body, 25.
    EXPECT_EQ(ab->blockRect(), QRect(QPoint(5, 10), QPoint(144, 39)));
    EXPECT_EQ(bb->cellRect(), QRectF(0, 0, 150, 25));
    EXPECT_EQ(bb->blockRect(), QRect(QPoint(5, 0), QPoint(144, 24)));
    EXPECT_EQ(bb->boundingRect(), QRectF(3, 0, 144, 25));
    EXPECT_EQ(cb->cellRect(), QRectF(0, 0, 150, 40));
    EXPECT_EQ(cb->blockRect(), QRect(QPoint(5, 0), QPoint(144, 29)));

    // Moving the top slice carries the stack along, one unit apart.
    ab->setCustomPosition(QPoint(100, 200));
    EXPECT_EQ(ab->pos(), QPointF(100, 200));
    // Each slice starts one unit below the cell above it: 200 + 40 + 1 = 241, then 241 + 25 + 1 =
    // 267.
    EXPECT_EQ(bb->pos(), QPointF(100, 241));
    EXPECT_EQ(cb->pos(), QPointF(100, 267));
    // The slices that are carried along have their new position stored on their nodes too, not
    // just the one that was moved.
    EXPECT_EQ(c->variable(Block::NodePosition).toPoint(), QPoint(100, 267));
    EXPECT_TRUE(a->variable(Block::NodeIsCustomLayout).toBool());
}

TEST_F(BlockDocking, LinkingPlacesTheNextSliceOneCellBelow)
{
    Layer* l = layer();
    Node* g0 = add(QStringLiteral("G"), 0, 1);
    Node* n = add(QStringLiteral("N"), 1, 1);
    Node* m = add(QStringLiteral("M"), 1, 1);
    for (Node* x : {g0, n, m})
        x->setLayer(l);
    ASSERT_TRUE(link(g0, n));
    ASSERT_TRUE(link(n, m));
    Block* nb = block(n);
    Block* mb = block(m);
    // The upper block has its place before the two are chained, because the lower one is placed
    // from it. Linking adds the cell height alone, 50 + 40 = 90, without the extra unit that
    // moving a stack puts between slices.
    nb->setPosition(QPoint(30, 50));
    chain(nb, mb);
    EXPECT_EQ(mb->customPosition(), QPoint(30, 50 + 40));
}

TEST_F(BlockDocking, TurningNestableOffOnTheMiddleUndocksTheWholeStack)
{
    makeStack();
    // The change is made on the node, and the block has to pick it up. With the middle gone,
    // neither A nor C has a dockable neighbour left, so they stand alone as well.
    b->setVariable(Block::UserAllowDocking, false);
    EXPECT_FALSE(bb->isDockable());
    EXPECT_EQ(dockTypes(), (QVector<int> {0, 0, 0, 0}));
    // Every hidden end shows again only through forced ports; the shapes
    // are standalone again.
    EXPECT_EQ(bb->cellRect(), QRectF(0, 0, 150, 60));
    // No chain() is needed to get the stack back: the blocks keep their links to each other while
    // undocked.
    b->setVariable(Block::UserAllowDocking, true);
    EXPECT_EQ(dockTypes(), (QVector<int> {0, 2, 3, 1}));
}

TEST_F(BlockDocking, ShowingRowsTakesABlockOutOfItsStack)
{
    makeStack();
    b->setVariable(Block::NodeShowParams, true);
    // Dockable and docked are separate answers. The links and the layer still allow docking, but a
    // block that shows its rows is not docked.
    EXPECT_TRUE(bb->isDockable());
    EXPECT_FALSE(bb->isDocked());
    EXPECT_EQ(dockTypes(), (QVector<int> {0, 0, 0, 0}));
    // No parameter is exposed, so this is the cell of a block with rows turned on and none to
    // show.
    EXPECT_EQ(bb->cellRect(), QRectF(5, 0, 140, 59));
    b->setVariable(Block::NodeShowParams, false);
    EXPECT_EQ(dockTypes(), (QVector<int> {0, 2, 3, 1}));
}

TEST_F(BlockDocking, OnlyASingleChainInsideOneLayerDocks)
{
    // Each case breaks one condition for docking and leaves the others met. The first breaks none
    // and shows that the set-up itself docks.
    struct Case
    {
        const char* name;
        // Changes the set-up of an upstream node u feeding n (both one-in,
        // one-out, in one layer) before n's block is made.
        std::function<void(Node* u, Node* n)> setUp;
        bool dockable;
    };
    const std::vector<Case> cases = {
        {"a single link inside the layer", [](Node*, Node*) {}, true},
        {"two links on the output",
         [this](Node*, Node* n) {
             // X and Y go into n's layer, so that the second link on the output is the only thing
             // that can stop the docking.
             Node* x = add(QStringLiteral("X"), 1, 0);
             Node* y = add(QStringLiteral("Y"), 1, 0);
             x->setLayer(n->layer());
             y->setLayer(n->layer());
             ASSERT_TRUE(link(n, x));
             ASSERT_TRUE(link(n, y));
         },
         false},
        {"an input taking several links",
         [](Node*, Node* n) { n->dataInputPorts().first()->setAllowMultiple(true); }, false},
        {"the upstream node in another layer", [this](Node* u, Node*) { u->setLayer(layer()); },
         false},
        {"the null node bit", [](Node*, Node* n) { n->setAttributes(Node::NotNestable, true); },
         false},
        {"docking not allowed by the user",
         [](Node*, Node* n) { n->setVariable(Block::UserAllowDocking, false); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new layer for each case keeps its nodes apart from those of earlier cases, which stay
        // in the graph.
        Layer* l = layer();
        Node* u = add(QStringLiteral("U"), 1, 1);
        Node* n = add(QStringLiteral("N"), 1, 1);
        u->setLayer(l);
        n->setLayer(l);
        ASSERT_TRUE(link(u, n));
        // Runs after the link and before the block is made, so what is tested is the block's first
        // look at its node. Later changes are covered by the next test.
        k.setUp(u, n);
        Block* nb = block(n);
        EXPECT_EQ(nb->isDockable(), k.dockable);
    }
}

TEST_F(BlockDocking, ConnectingAndDisconnectingRecheckTheDocking)
{
    Layer* l = layer();
    Node* u = add(QStringLiteral("U"), 0, 1);
    Node* n = add(QStringLiteral("N"), 1, 1);
    u->setLayer(l);
    n->setLayer(l);
    // The block is there before the link, so it has to learn of connecting and disconnecting from
    // the graph. The output stays free throughout: one link on the input is enough to be dockable.
    Block* nb = block(n);
    EXPECT_FALSE(nb->isDockable());
    ASSERT_TRUE(link(u, n));
    EXPECT_TRUE(nb->isDockable());
    m_graph->disconnectPorts(u->dataOutputPorts().first(), n->dataInputPorts().first());
    EXPECT_FALSE(nb->isDockable());
}

using BlockVariables = BlockTest;

TEST_F(BlockVariables, EveryBlockWritesDockedBackTrue)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    n->setVariable(Block::NodeIsDocked, false);
    // The returned block isn't needed; making it is what overwrites the stored false.
    block(n);
    EXPECT_EQ(n->variable(Block::NodeIsDocked), QVariant(true));
}

TEST_F(BlockVariables, AFreeBlockStandsAtItsStoredPositionOrAtTheOrigin)
{
    struct Case
    {
        const char* name;
        // An invalid QVariant means that the variable isn't set at all, unlike the text, which is
        // stored but converts to no point and gives the origin.
        QVariant stored;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"a point", QVariant(QPoint(30, -40)), QPoint(30, -40)},
        {"text that is no point", QVariant(QStringLiteral("abc")), QPoint(0, 0)},
        {"nothing stored", QVariant(), QPoint(0, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Node* n = add(QStringLiteral("N"), 1, 1);
        n->setVariable(Block::NodeIsCustomLayout, true);
        if (k.stored.isValid())
            n->setVariable(Block::NodePosition, k.stored);
        Block* b = block(n);
        EXPECT_TRUE(b->useCustomPosition());
        EXPECT_EQ(b->customPosition(), k.expected);
        EXPECT_EQ(b->pos(), QPointF(k.expected));
    }
    // Without the custom layout the lane decides: the item stays put.
    Node* n = add(QStringLiteral("Lane"), 1, 1);
    // The position is stored without the custom layout flag, so the block must not move to it.
    n->setVariable(Block::NodePosition, QPoint(70, 80));
    Block* b = block(n);
    EXPECT_FALSE(b->useCustomPosition());
    EXPECT_EQ(b->pos(), QPointF(0, 0));
    // A position written from outside is taken in; placing the item stays
    // the lane's job.
    n->setVariable(Block::NodePosition, QPoint(5, 6));
    EXPECT_EQ(b->customPosition(), QPoint(5, 6));
    EXPECT_EQ(b->pos(), QPointF(0, 0));
    n->setVariable(Block::NodeIsCustomLayout, true);
    EXPECT_TRUE(b->useCustomPosition());
}

TEST_F(BlockVariables, ParameterNodesShowTheirRowsUnlessTheVariableSaysOtherwise)
{
    Node* param = add(QStringLiteral("P"), 0, 0, Node::ParameterNodeAttribute);
    expose(param, 10);
    EXPECT_TRUE(block(param)->parametersAreVisible());
    Node* hidden = add(QStringLiteral("H"), 0, 0, Node::ParameterNodeAttribute);
    // Set before the parameter is exposed and the block made: an explicit false outweighs the
    // default of a parameter node.
    hidden->setVariable(Block::NodeShowParams, false);
    expose(hidden, 10);
    Block* hb = block(hidden);
    EXPECT_FALSE(hb->parametersAreVisible());
    EXPECT_TRUE(hb->parameterRows().isEmpty());
    EXPECT_FALSE(block(add(QStringLiteral("N"), 1, 1))->parametersAreVisible());
}

TEST_F(BlockVariables, ExposingAParameterTurnsTheRowsOnAndRebuildsThemAll)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    expose(n, 10);
    Block* b = block(n);
    EXPECT_TRUE(b->parameterRows().isEmpty());
    // The first parameter was exposed before the block existed, and that alone doesn't turn the
    // rows on. The call below, with the block in place, does.
    ASSERT_FALSE(n->hasVariable(Block::NodeShowParams));
    // Kept as a base, so that the later checks count only the records that the rows bring.
    const int dataRecords = b->allPorts().size();

    expose(n, 11);
    EXPECT_EQ(n->variable(Block::NodeShowParams), QVariant(true));
    ASSERT_EQ(b->parameterRows().size(), 2);
    // Row 10 was exposed while the rows were hidden and has to appear together with the new one.
    EXPECT_EQ(b->parameterRows().at(0).id, 10u);
    EXPECT_EQ(b->parameterRows().at(1).id, 11u);
    // One record per parameter port, each in its row, none twice.
    EXPECT_EQ(b->allPorts().size(), dataRecords + 4);
    for (const ParameterDetails& row : b->parameterRows()) {
        ASSERT_TRUE(row.inputPort && row.outputPort);
        EXPECT_EQ(row.inputPort->port->id(), row.id);
        EXPECT_TRUE(b->allPorts().contains(row.inputPort));
    }
    // Two rows put the output at 49 + 2 * 20 = 89; with one row left it goes back to 69.
    EXPECT_EQ(b->dataOutputPorts().first()->center, QPointF(75, 89));

    // Concealing one takes its row and records away.
    n->concealParameter(11u);
    ASSERT_EQ(b->parameterRows().size(), 1);
    EXPECT_EQ(b->allPorts().size(), dataRecords + 2);
    EXPECT_EQ(b->dataOutputPorts().first()->center, QPointF(75, 69));
}

TEST_F(BlockVariables, SelectionRaisesTheBlock)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    // Selected before the block is made, to show that the block takes over a state it didn't see
    // change.
    n->setIsSelected(true);
    Block* b = block(n);
    EXPECT_TRUE(b->isNodeSelected());
    EXPECT_EQ(b->zValue(), 1.0);
    n->setIsSelected(false);
    EXPECT_FALSE(b->isNodeSelected());
    EXPECT_EQ(b->zValue(), 0.0);
}

TEST_F(BlockVariables, DataPortsAddedAndRemovedFollowTheNode)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    Block* b = block(n);
    auto* extra = new Port(nullptr, DataGraphic, 5, QStringLiteral("Extra"), InputDirection);
    n->addDataPort(extra);
    ASSERT_EQ(b->dataInputPorts().size(), 2);
    EXPECT_EQ(b->blockPortForPort(extra), b->dataInputPorts().at(1));
    // The port is taken off the node before it is deleted, and the block drops its record at the
    // removal. The remaining input goes back from its place in a row of two to the middle, 75.
    n->removeDataPort(extra);
    delete extra;
    EXPECT_EQ(b->dataInputPorts().size(), 1);
    EXPECT_EQ(b->dataInputPorts().first()->center, QPointF(75, 10));
}

TEST_F(BlockVariables, PortsWithoutARecordFallBackToTheGenericEndsExceptPictures)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    Block* b = block(n);
    // These ports belong to no node, so the block can't have a record for them. Number ports fall
    // back to the generic end of their direction, while a raster port gets null, which callers
    // have to expect.
    Port number(nullptr, DataDecimal, 7, QStringLiteral("Number"), InputDirection);
    Port numberOut(nullptr, DataDecimal, 8, QStringLiteral("Number"), OutputDirection);
    Port raster(nullptr, DataRaster, 9, QStringLiteral("Raster"), InputDirection);
    EXPECT_EQ(b->blockPortForPort(&number), b->genericInputPort());
    EXPECT_EQ(b->blockPortForPort(&numberOut), b->genericOutputPort());
    EXPECT_EQ(b->blockPortForPort(&raster), nullptr);
    EXPECT_EQ(b->genericInputPort()->color, QColor(Qt::gray));
    EXPECT_EQ(b->genericInputPort()->port, nullptr);
}

using BlockPortRecords = BlockTest;

TEST_F(BlockPortRecords, RecordsTakeTheirPortsColourAndDirectionOnce)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    n->dataInputPorts().first()->setColor(blockTestColor(QColor(10, 200, 30)));
    Block* b = block(n);
    BlockPort* in = b->dataInputPorts().first();
    EXPECT_EQ(in->color, QColor(10, 200, 30));
    EXPECT_TRUE(in->isInput);
    EXPECT_EQ(in->radius, 5);
    EXPECT_EQ(in->hoverRadius, 9);
    EXPECT_EQ(in->type, BlockPort::DataPort);
    // A colour set after the block was made doesn't reach the record, which keeps its own copy.
    n->dataInputPorts().first()->setColor(blockTestColor(QColor(200, 10, 30)));
    EXPECT_EQ(in->color, QColor(10, 200, 30));

    // A record made without a block or port has to answer as well: it is not docked and is
    // visible.
    const BlockPort stray;
    EXPECT_EQ(stray.color, QColor(Qt::yellow));
    EXPECT_FALSE(stray.blockIsDocked());
    EXPECT_TRUE(stray.visible);
}

TEST_F(BlockPortRecords, OnlyADockedBlocksRecordsReportDocking)
{
    Layer* l = layer();
    Node* u = add(QStringLiteral("U"), 1, 1);
    Node* n = add(QStringLiteral("N"), 1, 1);
    u->setLayer(l);
    n->setLayer(l);
    ASSERT_TRUE(link(u, n));
    Block* nb = block(n);
    BlockPort* record = nb->dataInputPorts().first();
    EXPECT_TRUE(record->blockIsDocked());
    // Docking goes both ways: setting it on the block writes the node's variable, and setting the
    // variable reaches the block. Showing the rows then overrides a stored true.
    nb->setIsDocked(false);
    EXPECT_FALSE(record->blockIsDocked());
    EXPECT_EQ(n->variable(Block::NodeIsDocked), QVariant(false));
    n->setVariable(Block::NodeIsDocked, true);
    EXPECT_TRUE(record->blockIsDocked());
    n->setVariable(Block::NodeShowParams, true);
    EXPECT_FALSE(record->blockIsDocked());
}

TEST_F(BlockPortRecords, ARemovedRecordLivesUntilTheSceneHasRewiredTheBlock)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    n->setVariable(Block::NodeShowParams, true);
    expose(n, 10);
    Node* other = add(QStringLiteral("O"), 1, 1);
    other->setVariable(Block::NodeShowParams, true);
    expose(other, 10);
    Block* b = sceneBlock(n);
    Block* ob = sceneBlock(other);
    ASSERT_EQ(b->parameterRows().size(), 1);
    BlockPort* in = b->parameterRows().first().inputPort;
    BlockPort* out = b->parameterRows().first().outputPort;
    ASSERT_TRUE(in && out);
    // The wire holds a pointer to the record that is about to be removed; this is why the record
    // can't be deleted at once.
    WireItem* wire = scene()->addWire(ob->parameterRows().first().outputPort, in);
    ASSERT_TRUE(wire);
    // Hover and selection are put on the two records of the row, so that both pointers have
    // something to let go of when the row disappears.
    b->handleHover(in->center);
    ASSERT_EQ(b->hoverPort(), in);
    b->selectPort(out);

    n->concealParameter(10u);
    EXPECT_EQ(b->hoverPort(), nullptr);
    EXPECT_EQ(b->selectedPort(), nullptr);
    EXPECT_TRUE(b->parameterRows().isEmpty());
    EXPECT_FALSE(b->allPorts().contains(in));
    // The row's input and output records have left the block's lists but are kept alive for the
    // wire.
    EXPECT_EQ(b->retiredPortCount(), 2);
    // The wire still reads its end safely until the scene rewires.
    EXPECT_EQ(wire->portB(), in);
    EXPECT_EQ(wire->portB()->block, b);
    wire->updatePorts();

    // Rewiring drops the wire and then the retired records are gone, so from here on neither in,
    // out nor wire may be dereferenced. The check on the list of wires compares the pointer alone.
    scene()->rewireBlock(b, true);
    EXPECT_EQ(b->retiredPortCount(), 0);
    EXPECT_FALSE(scene()->wires().contains(wire));
    EXPECT_TRUE(b->wires().isEmpty());
    EXPECT_TRUE(ob->wires().isEmpty());
}

TEST_F(BlockPortRecords, OutsideASceneARemovedRecordGoesAtOnce)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    n->setVariable(Block::NodeShowParams, true);
    expose(n, 10);
    Block* b = block(n);
    b->handleHover(b->parameterRows().first().outputPort->center);
    ASSERT_NE(b->hoverPort(), nullptr);
    // Hiding the rows removes their records just as concealing does. With no scene there are no
    // wires to wait for, so none is retired, but the hover still has to be cleared.
    n->setVariable(Block::NodeShowParams, false);
    EXPECT_EQ(b->hoverPort(), nullptr);
    EXPECT_EQ(b->retiredPortCount(), 0);
    EXPECT_TRUE(b->parameterRows().isEmpty());
}

TEST_F(BlockPortRecords, ASceneWiresTheBlocksOfConnectedNodes)
{
    Node* u = add(QStringLiteral("U"), 0, 1);
    Node* n = add(QStringLiteral("N"), 1, 1);
    ASSERT_TRUE(link(u, n));
    Block* ub = sceneBlock(u);
    Block* nb = sceneBlock(n);
    ub->setCustomPosition(QPoint(0, 0));
    nb->setCustomPosition(QPoint(0, 120));
    scene()->rewireBlock(nb, true);
    ASSERT_EQ(scene()->wires().size(), 1);
    WireItem* wire = scene()->wires().first();
    EXPECT_EQ(wire->portA(), ub->dataOutputPorts().first());
    EXPECT_EQ(wire->portB(), nb->dataInputPorts().first());
    // The block's position plus its input port's centre: (0 + 75, 120 + 10). After the move below
    // it is (200 + 75, 120 + 10).
    EXPECT_EQ(wire->end(), QPointF(75, 130));
    // Rewiring again adds no second wire; a move carries the wire's end.
    scene()->rewireBlock(ub, false);
    EXPECT_EQ(scene()->wires().size(), 1);
    nb->setCustomPosition(QPoint(200, 120));
    EXPECT_EQ(wire->end(), QPointF(275, 130));
}

// Blocks of a type with an icon show it at 24 by 24 as the icon table gives
// it, read once for all the blocks of that type; a type without one shows
// none, and an icon dropped from the pixmap cache is read again.
TEST_F(BlockVariables, BlocksShowTheIconOfTheirTypeReadOnceForAllOfThem)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage art(48, 32, QImage::Format_ARGB32);
    // Each pixel depends on its place, so a shifted, flipped or wrongly scaled icon would differ.
    // The largest values are 47 * 5 = 235, 31 * 7 = 217 and 78 * 3 = 234, so no channel overflows.
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
            art.setPixel(x, y, qRgba(x * 5, y * 7, (x + y) * 3, 255));
    ASSERT_TRUE(art.save(folder.filePath(QStringLiteral("art.png"))));
    QFile table(folder.filePath(QStringLiteral("icons.json")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(R"({"krel.test.block_icon.a": "art.png"})");
    table.close();
    IconFactory icons;
    ASSERT_TRUE(icons.loadFromResource(Resource(table.fileName(), Resource::IconsJson)));
    // The services are read through their slots from then on, so the slots
    // outlive the test.
    static Settings* settings = nullptr;
    static Localization* localization = nullptr;
    static IconFactory* appIcons = nullptr;
    static IconFactory* testIcons = nullptr;
    settings = core::settings();
    localization = core::localization();
    appIcons = core::icons();
    testIcons = &icons;
    core::installServices(&settings, &localization, &testIcons);
    // Starts from an empty cache, so that no pixmap from earlier can stand in for one read through
    // the test's icon table.
    QPixmapCache::clear();
    const QImage expected = icons.createPixmap("krel.test.block_icon.a", QSize(24, 24)).toImage();
    // The 48 by 32 picture is fitted into 24 by 24 with its proportions kept, which gives 24 by
    // 16.
    ASSERT_EQ(expected.size(), QSize(24, 16));

    Block* first = block(add(QStringLiteral("A"), 1, 1, 0, "krel.test.block_icon.a"));
    Block* second = block(add(QStringLiteral("B"), 1, 1, 0, "krel.test.block_icon.a"));
    Block* plain = block(add(QStringLiteral("C"), 1, 1, 0, "krel.test.block_icon.none"));
    // Drops the cached pixmap, so the third block can get its icon only by reading it again.
    QPixmapCache::clear();
    Block* third = block(add(QStringLiteral("D"), 1, 1, 0, "krel.test.block_icon.a"));
    // Puts the program's own icons back before the local factory goes out of scope.
    core::installServices(&settings, &localization, &appIcons);

    for (Block* b : {first, second, third}) {
        ASSERT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->icon().toImage(), expected);
    }
    // Equal cache keys mean that both blocks share one pixmap and not two equal copies. The third
    // block is left out, as its icon was read anew.
    EXPECT_EQ(first->icon().cacheKey(), second->icon().cacheKey());
    EXPECT_TRUE(plain->icon().isNull());
}

} // namespace block_test
} // namespace krel::test
