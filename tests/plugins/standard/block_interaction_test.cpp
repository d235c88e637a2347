// How blocks answer the mouse: hit tests for the diagram tool, hover with
// its tool tips and help hints through real mouse moves over a view, and
// the forced ports of a wire drag over a stack.

#include "tests/plugins/standard/block_fixture.h"
#include "studio/core/core.h"

#include "studio/core/help_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/graph/scene_node.h"

namespace krel::test {
using namespace krel::standard;
namespace block_interaction_test {

using BlockHitTest = BlockTest;

// Asks blocks what lies under a point and compares the result code, the object hit, the forced
// ports, the marked row and the hovered port. The hit tests call the block directly with points in
// its own coordinates and the port a wire starts from, null when there is no wire. The hover tests
// put blocks into the fixture's scene and send mouse moves at scene points. Forced ports join the
// two: a hit test under a wire can set them, and they let a middle slice answer hover. Forces and
// marks stay on the block between calls, so the order of calls matters.
TEST_F(BlockHitTest, AnswersWhatLiesUnderTheMouse)
{
    Node* source = add(QStringLiteral("S"), 0, 1);
    Node* single = add(QStringLiteral("One"), 1, 1);
    Node* twin = add(QStringLiteral("Two"), 2, 1);
    Node* rows = add(QStringLiteral("Rows"), 1, 1);
    rows->setVariable(Block::NodeShowParams, true);
    expose(rows, 10);
    expose(rows, 11);
    // Without data ports the feeder offers just its parameter row, whose output port starts the
    // parameter wire.
    Node* feeder = add(QStringLiteral("F"), 0, 0);
    feeder->setVariable(Block::NodeShowParams, true);
    expose(feeder, 12);
    Block* sb = block(source);
    Block* one = block(single);
    Block* two = block(twin);
    Block* rb = block(rows);
    Block* fb = block(feeder);
    // Hits are compared by address, so these must be the ports the blocks themselves hold.
    BlockPort* dataOut = sb->dataOutputPorts().first();
    BlockPort* dataIn = one->dataInputPorts().first();
    BlockPort* parameterOut = fb->parameterRows().first().outputPort;
    ASSERT_TRUE(parameterOut);

    struct Case
    {
        const char* name;
        Block* target;
        QPointF pos;
        // The port the wire was drawn from, null when nothing is dragged.
        BlockPort* from;
        int result;
        // What it points to depends on the result: a port for HitPort and HitOriginPort, the node
        // for the menu and render strips in a later test. The body and a miss give null here.
        void* hit;
        Block::BlockForcePorts forced;
    };
    // At (75, 30) a data wire snaps to the port of the opposite direction if the block has just
    // one. With two inputs the same point is plain body, and the wire has to come near one, as at
    // (100, 13), to hit it. A wire over its own block's body hits nothing, yet the outputs are
    // still forced.
    const std::vector<Case> cases = {
        {"over the body of a block with one input", one, {75, 30}, dataOut, Block::HitPort, dataIn,
         Block::ForceInputs},
        {"over the body of a block with two inputs", two, {75, 30}, dataOut, Block::HitBody, nullptr,
         Block::ForceNone},
        {"near one of two inputs", two, {100, 13}, dataOut, Block::HitPort, two->dataInputPorts().at(1),
         Block::ForceInputs},
        {"from an input over a block with one output", one, {75, 30}, two->dataInputPorts().at(0), Block::HitPort,
         one->dataOutputPorts().first(), Block::ForceOutputs},
        {"from the block's own input over its body", one, {75, 30}, dataIn, Block::HitNone, nullptr,
         Block::ForceOutputs},
        {"back on the origin port", sb, {75, 47}, dataOut, Block::HitOriginPort, dataOut, Block::ForceNone},
        {"a port without a drag", one, {72, 12}, nullptr, Block::HitPort, dataIn, Block::ForceNone},
        {"the body without a drag", one, {75, 30}, nullptr, Block::HitBody, nullptr, Block::ForceNone},
        {"outside the cell", one, {75, 80}, nullptr, Block::HitNone, nullptr, Block::ForceNone},
        {"a parameter over the second row", rb, {75, 66}, parameterOut, Block::HitPort,
         rb->parameterRows().at(1).inputPort, Block::ForceNone},
        {"the menu strip of a block not hovered", one, {137, 30}, nullptr, Block::HitBody, nullptr,
         Block::ForceNone},
        {"the render strip of a plain node", one, {10, 30}, nullptr, Block::HitBody, nullptr, Block::ForceNone},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A stale force from the row before must be reset by the test.
        k.target->setForceShowPorts(Block::ForceOutputs);
        // Starts null for each row, so a pointer left by the row before cannot decide the
        // comparison.
        void* hit = nullptr;
        EXPECT_EQ(k.target->hitTest(k.pos, &hit, k.from), k.result);
        EXPECT_EQ(hit, k.hit);
        // The one row left out is the parameter wire that lands on a row's port; its forced value
        // in the table is not compared.
        if (k.result != Block::HitPort || k.from != parameterOut) {
            EXPECT_EQ(k.target->forcedPorts(), k.forced);
        }
        k.target->setForceShowPorts(Block::ForceNone);
    }
}

TEST_F(BlockHitTest, ARowUnderAParameterWireIsMarkedUntilTheWireLeavesTheRows)
{
    Node* rows = add(QStringLiteral("Rows"), 1, 1);
    rows->setVariable(Block::NodeShowParams, true);
    expose(rows, 10);
    expose(rows, 11);
    Node* feeder = add(QStringLiteral("F"), 0, 0);
    feeder->setVariable(Block::NodeShowParams, true);
    expose(feeder, 12);
    Block* rb = block(rows);
    Block* fb = block(feeder);
    BlockPort* from = fb->parameterRows().first().outputPort;
    void* hit = nullptr;
    // No mouse event is sent here: the hit test itself marks the row. Heights 40 and 70 fall into
    // the first and second row, 20 lies above both.
    EXPECT_EQ(rb->hitTest({60, 40}, &hit, from), Block::HitPort);
    EXPECT_EQ(hit, rb->parameterRows().at(0).inputPort);
    EXPECT_EQ(rb->hoveredRow(), 0);
    EXPECT_EQ(rb->hitTest({60, 70}, &hit, from), Block::HitPort);
    EXPECT_EQ(rb->hoveredRow(), 1);
    // Though the block has a single data input, a parameter wire over its body does not snap to it
    // as a data wire would. Leaving the rows also resets the mark to -1.
    EXPECT_EQ(rb->hitTest({60, 20}, &hit, from), Block::HitBody);
    EXPECT_EQ(rb->hoveredRow(), -1);
    // A wire from an input takes the row's output end; back on its own
    // port it answers as the origin.
    BlockPort* ownIn = rb->parameterRows().at(1).inputPort;
    // Unlike a data wire over its own block, this one finds a target: the other end of the same
    // row.
    EXPECT_EQ(rb->hitTest({60, 60}, &hit, ownIn), Block::HitPort);
    EXPECT_EQ(hit, rb->parameterRows().at(1).outputPort);
    EXPECT_EQ(rb->hoveredRow(), 1);
    // Port centres are in block coordinates, so one can serve directly as the test point. The row
    // mark goes even though the point belongs to a row's port.
    EXPECT_EQ(rb->hitTest(ownIn->center, &hit, ownIn), Block::HitOriginPort);
    EXPECT_EQ(hit, ownIn);
    EXPECT_EQ(rb->hoveredRow(), -1);
}

TEST_F(BlockHitTest, TheStripsAnswerOnlyWhereTheyApply)
{
    // The render strip needs a scene node: the plain node in the test above answers with its body
    // at the same point, (10, 30). A scene node that is not renderable, or one with the layer
    // attribute, does so as well.
    auto* drawn = new SceneNode(QByteArrayLiteral("krel.test.drawn"), 0);
    addBlockTestPorts(drawn, 1, 1);
    m_graph->insertNode(drawn);
    auto* hiddenNode = new SceneNode(QByteArrayLiteral("krel.test.drawn"), 0);
    addBlockTestPorts(hiddenNode, 1, 1);
    hiddenNode->setIsRenderable(false);
    m_graph->insertNode(hiddenNode);
    auto* layerNode = new SceneNode(QByteArrayLiteral("krel.test.drawn"), Node::LayerAttribute);
    addBlockTestPorts(layerNode, 1, 1);
    m_graph->insertNode(layerNode);

    Block* db = block(drawn);
    void* hit = nullptr;
    EXPECT_EQ(db->hitTest({10, 30}, &hit, nullptr), Block::HitRenderFlag);
    EXPECT_EQ(hit, drawn);
    // Cleared so that the old pointer cannot pass for a new answer.
    hit = nullptr;
    EXPECT_EQ(block(hiddenNode)->hitTest({10, 30}, &hit, nullptr), Block::HitBody);
    EXPECT_EQ(block(layerNode)->hitTest({10, 30}, &hit, nullptr), Block::HitBody);

    // The menu strip answers while the block is hovered.
    EXPECT_EQ(db->hitTest({137, 30}, &hit, nullptr), Block::HitBody);
    // Hover is set by hand, as this block is in no scene. The same point (137, 30) gives the body
    // before and the menu button after.
    db->setHovering(true);
    hit = nullptr;
    EXPECT_EQ(db->hitTest({137, 30}, &hit, nullptr), Block::HitMenuButton);
    EXPECT_EQ(hit, drawn);
    // While the lock is on, setHovering(false) has no effect and the block stays hovered. The lock
    // is released before clearHover, after which the strip is plain body again.
    db->setHoverIsLocked(true);
    db->setHovering(false);
    EXPECT_TRUE(db->isHovering());
    db->setHoverIsLocked(false);
    db->clearHover();
    EXPECT_FALSE(db->isHovering());
    EXPECT_EQ(db->hitTest({137, 30}, &hit, nullptr), Block::HitBody);
}

TEST_F(BlockHitTest, ForcingPortsShowsTheHiddenEndsOfASlice)
{
    Layer* l = layer();
    Node* g = add(QStringLiteral("G"), 0, 1);
    Node* a = add(QStringLiteral("A"), 1, 1);
    Node* b = add(QStringLiteral("B"), 1, 1);
    Node* c = add(QStringLiteral("C"), 1, 1);
    for (Node* n : {g, a, b, c})
        n->setLayer(l);
    ASSERT_TRUE(link(g, a) && link(a, b) && link(b, c));
    Block* gb = block(g);
    Block* ab = block(a);
    Block* bb = block(b);
    Block* cb = block(c);
    // Each call links both directions, so the third block ends up with a neighbour above and one
    // below, which the dock type 3 asserted next depends on.
    chain(gb, ab);
    chain(ab, bb);
    chain(bb, cb);
    ASSERT_EQ(bb->dockType(), 3);
    BlockPort* in = bb->dataInputPorts().first();
    BlockPort* out = bb->dataOutputPorts().first();

    // A wire from the generator over the middle slice's body snaps to its
    // only input, which the force brings out with its tab.
    void* hit = nullptr;
    // The wire comes from the top of the stack, not from the direct neighbour, and the point is in
    // the body, about halfway down the slice's height of 25.
    EXPECT_EQ(bb->hitTest({75, 12}, &hit, gb->dataOutputPorts().first()), Block::HitPort);
    EXPECT_EQ(hit, in);
    EXPECT_EQ(bb->forcedPorts(), Block::ForceInputs);
    EXPECT_TRUE(in->visible);
    EXPECT_FALSE(out->visible);
    // The raised value draws the slice above its neighbours at 0, so they do not cover the tab
    // that now reaches over its edge.
    EXPECT_EQ(bb->zValue(), 1.0);
    // The input tab adds 10 above the slice: from -10 down to 25 makes 35. With the output tab
    // below as well, the shape runs from -10 to 35, which makes 45.
    EXPECT_EQ(bb->shape().boundingRect(), QRectF(5, -10, 140, 35));

    // Joining two enum values with | gives an int, hence the conversion back.
    bb->setForceShowPorts(Block::BlockForcePorts(Block::ForceInputs | Block::ForceOutputs));
    EXPECT_TRUE(out->visible);
    EXPECT_EQ(bb->shape().boundingRect(), QRectF(5, -10, 140, 45));
    bb->setForceShowPorts(Block::ForceNone);
    EXPECT_FALSE(in->visible);
    EXPECT_FALSE(out->visible);
    EXPECT_EQ(bb->zValue(), 0.0);
    EXPECT_EQ(bb->shape().boundingRect(), QRectF(5, 0, 140, 25));
}

TEST_F(BlockHitTest, PortSelectionToggles)
{
    Block* b = block(add(QStringLiteral("N"), 1, 1));
    BlockPort* in = b->dataInputPorts().first();
    BlockPort* out = b->dataOutputPorts().first();
    // A block holds one selected port at a time. Toggling another port replaces the selection, and
    // toggling the selected one clears it.
    b->togglePortSelection(in);
    EXPECT_EQ(b->selectedPort(), in);
    b->togglePortSelection(out);
    EXPECT_EQ(b->selectedPort(), out);
    b->togglePortSelection(out);
    EXPECT_EQ(b->selectedPort(), nullptr);
    b->selectPort(in);
    b->deselectPort();
    EXPECT_EQ(b->selectedPort(), nullptr);
}

using BlockHover = BlockTest;

// Builds the hint a block is expected to show, with one action code for each option. The order of
// the options counts, since the tests also look them up by index.
HelpHint blockHint(std::initializer_list<std::pair<const char*, HintOption::ActionCode>> options)
{
    HelpHint hint;
    for (const auto& o : options)
        hint.options.append(HintOption(QString::fromLatin1(o.first), QList<HintOption::ActionCode> {o.second}));
    return hint;
}

TEST_F(BlockHover, TheMouseOverPortsAndBodyShowsNamesAndHints)
{
    Node* n = add(QStringLiteral("N"), 1, 1);
    Block* b = sceneBlock(n);
    // With the block at (100, 100), its own coordinates are the scene point minus 100: (175, 135)
    // is (75, 35) on the body, (176, 112) is (76, 12) by the input and (175, 148) is (75, 48) by
    // the output.
    b->setCustomPosition(QPoint(100, 100));
    // Called for its effect: it shows and activates the window, without which the items would get
    // no hover events.
    view();
    HelpManager* help = core::help();
    ASSERT_NE(help, nullptr);
    const HelpHint portHint = blockHint({{"Draw a line to another port", HintOption::Drag},
                                         {"Make port active", HintOption::LeftClick}});
    const HelpHint bodyHint = blockHint({{"Move block", HintOption::Drag}, {"Move between layers", HintOption::Ctrl}});

    hoverAt({175, 135});
    EXPECT_TRUE(b->isHovering());
    EXPECT_EQ(help->hint(), bodyHint);
    EXPECT_EQ(b->hoverPort(), nullptr);

    hoverAt({176, 112});
    EXPECT_EQ(b->hoverPort(), b->dataInputPorts().first());
    EXPECT_EQ(b->toolTip(), QStringLiteral("In 0"));
    EXPECT_EQ(help->hint(), portHint);
    EXPECT_EQ(help->hint().options.at(0).codes(), QList<HintOption::ActionCode> {HintOption::Drag});

    hoverAt({175, 148});
    EXPECT_EQ(b->hoverPort(), b->dataOutputPorts().first());
    EXPECT_EQ(b->toolTip(), QStringLiteral("Out 0"));

    // Off the port the tool tip goes; the next move shows the body's hint.
    hoverAt({175, 130});
    EXPECT_EQ(b->hoverPort(), nullptr);
    EXPECT_TRUE(b->toolTip().isEmpty());
    hoverAt({176, 131});
    EXPECT_EQ(help->hint(), bodyHint);

    // Still inside the 500 by 400 view but far from the block, so the move ends the hover and
    // empties the hint.
    hoverAt({400, 350});
    EXPECT_FALSE(b->isHovering());
    EXPECT_TRUE(help->hint().options.isEmpty());
}

TEST_F(BlockHover, AMiddleSliceIgnoresHoverUntilAWireForcesItsPorts)
{
    Layer* l = layer();
    Node* g = add(QStringLiteral("G"), 0, 1);
    Node* a = add(QStringLiteral("A"), 1, 1);
    Node* b = add(QStringLiteral("B"), 1, 1);
    Node* c = add(QStringLiteral("C"), 1, 1);
    for (Node* n : {g, a, b, c})
        n->setLayer(l);
    ASSERT_TRUE(link(g, a) && link(a, b) && link(b, c));
    auto* lane = new LayerLane(l);
    Block* gb = sceneBlock(g, lane);
    Block* ab = sceneBlock(a, lane);
    Block* bb = sceneBlock(b, lane);
    Block* cb = sceneBlock(c, lane);
    chain(gb, ab);
    chain(ab, bb);
    chain(bb, cb);
    ASSERT_EQ(bb->dockType(), 3);
    EXPECT_EQ(bb->lane(), lane);
    // Just this block is placed by hand, and the slice below it follows from the stack. The
    // assertion on the input's scene position confirms that before the mouse moves rely on it.
    ab->setCustomPosition(QPoint(90, 60));
    view();
    // The lane stands at x 10: the middle slice's top edge is at scene
    // (100 + 75, 60 + 41).
    const QPointF inputInScene = bb->mapToScene(bb->dataInputPorts().first()->center);
    ASSERT_EQ(inputInScene, QPointF(175, 101));

    // Both moves land within a few units of the input's centre, so the port goes unanswered
    // because it is hidden, not because the mouse is too far away.
    hoverAt(inputInScene + QPointF(0, 3));
    EXPECT_EQ(bb->hoverPort(), nullptr);
    hoverAt(inputInScene + QPointF(1, 4));
    EXPECT_EQ(bb->hoverPort(), nullptr);

    // The next move goes to the same point as the first one above, so the force alone accounts for
    // the different answer.
    bb->setForceShowPorts(Block::ForceInputs);
    hoverAt(inputInScene + QPointF(0, 3));
    EXPECT_EQ(bb->hoverPort(), bb->dataInputPorts().first());
    EXPECT_EQ(bb->toolTip(), QStringLiteral("In 0"));
}

} // namespace block_interaction_test
} // namespace krel::test
