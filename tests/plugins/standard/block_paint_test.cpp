// Block painting: the look of the block states against checked-in
// pictures, and the colours the states promise, read at computed pixels.

#include "tests/plugins/standard/block_fixture.h"

#include "studio/document/scene.h"
#include "studio/graph/scene_channel.h"
#include "studio/graph/scene_node.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/widgets/screenshot_compare.h"

namespace krel::test {
using namespace krel::standard;
namespace block_paint_test {

// Compares red, green and blue one by one and ignores alpha, so a fully transparent pixel, which
// reads as zeros, is near black. The tolerance is inclusive: with the default 6, a wanted 100
// accepts 94 to 106.
bool near(QRgb got, const QColor& want, int tolerance = 6)
{
    return std::abs(qRed(got) - want.red()) <= tolerance && std::abs(qGreen(got) - want.green()) <= tolerance
           && std::abs(qBlue(got) - want.blue()) <= tolerance;
}

// How many pixels of the rectangle are within the tolerance of the colour.
int countNear(const QImage& image, const QRect& area, const QColor& want, int tolerance = 10)
{
    // Only fully opaque pixels count, which leaves out half-covered edge pixels whose colour
    // happens to fit. The area has to lie inside the image, since nothing here clips it.
    int count = 0;
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence the
    // inclusive loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixel(x, y), want, tolerance) && qAlpha(image.pixel(x, y)) == 255)
                ++count;
    return count;
}

class BlockPainting : public BlockTest
{
protected:
    // Gives the node and its data ports fixed colours, so that a test can work out the pixels to
    // expect. Call it before block(): a block's port records take the port colour when they are
    // made and don't follow later changes.
    Node* colored(const QString& name, int inputs, int outputs, int attributes = 0)
    {
        Node* n = add(name, inputs, outputs, attributes);
        n->setColor(blockTestColor(QColor(90, 98, 112)));
        for (Port* p : n->dataPorts())
            p->setColor(blockTestColor(QColor(74, 163, 255)));
        return n;
    }
};

TEST_F(BlockPainting, StandaloneAndRowBlocksLookAsDrawn)
{
    ReferenceFont font;
    Block* plain = block(colored(QStringLiteral("Blur"), 1, 1));
    EXPECT_TRUE(matchesReference(paintBlock(plain, QSize(160, 80), 1.0, QPointF(0, 10)), QStringLiteral("block_standalone")));

    Node* rows = colored(QStringLiteral("Offset"), 1, 1);
    // Set by hand because exposing a parameter turns the rows on only when the node already has a
    // block, and here the block is made last.
    rows->setVariable(Block::NodeShowParams, true);
    expose(rows, 10);
    expose(rows, 11);
    Block* rb = block(rows);
    rb->hoverParameter(1);
    rb->setIsSelected(true);
    EXPECT_TRUE(matchesReference(paintBlock(rb, QSize(160, 120), 1.0, QPointF(0, 10)), QStringLiteral("block_rows")));
}

TEST_F(BlockPainting, AStackLooksAsDrawn)
{
    ReferenceFont font;
    Layer* l = layer();
    Node* g = colored(QStringLiteral("G"), 0, 1);
    Node* a = colored(QStringLiteral("Top"), 1, 1);
    Node* b = colored(QStringLiteral("Middle"), 1, 1);
    Node* c = colored(QStringLiteral("Bottom"), 1, 1);
    // All four nodes go into one layer before their blocks are made, as blocks dock only along
    // links inside a single layer.
    for (Node* n : {g, a, b, c})
        n->setLayer(l);
    ASSERT_TRUE(link(g, a) && link(a, b) && link(b, c));
    Block* gb = block(g);
    Block* ab = block(a);
    Block* bb = block(b);
    Block* cb = block(c);
    chain(gb, ab);
    chain(ab, bb);
    chain(bb, cb);
    // Moving the top slice carries the others along, each one unit below the cell above: tops at
    // 10, 10 + 40 + 1 = 51 and 51 + 25 + 1 = 77. The bottom cell is 40 high and ends at 117,
    // inside the 130 rows of the image.
    ab->setCustomPosition(QPoint(0, 10));
    bb->setHovering(true);
    // A middle slice hides both its ports, so forcing the inputs puts a port into the picture that
    // would otherwise be missing.
    bb->setForceShowPorts(Block::ForceInputs);

    QImage image(160, 130, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Each slice paints in its own coordinates, so the painter is moved to the slice's position
    // and restored before the next one; otherwise the offsets would add up. G's block is left out
    // because it is not part of the stack.
    for (Block* slice : {ab, bb, cb}) {
        painter.save();
        painter.translate(slice->pos());
        QStyleOptionGraphicsItem option;
        slice->paint(&painter, &option, nullptr);
        painter.restore();
    }
    painter.end();
    EXPECT_TRUE(matchesReference(image, QStringLiteral("block_stack")));
}

TEST_F(BlockPainting, AHoveredDisabledBlockShowsTheRedHatchNotTheHoverColour)
{
    // The empty name keeps text out of the pixels that are counted.
    Node* n = colored(QStringLiteral(""), 1, 1);
    Block* b = block(n);
    b->setHovering(true);
    // The body left of the name area, clear of ports and strips.
    const QRect body(25, 14, 20, 32);
    const QImage hovered = paintBlock(b);
    // Every one of the 20 * 32 = 640 pixels has to be cyan.
    EXPECT_EQ(countNear(hovered, body, Qt::cyan, 2), body.width() * body.height());

    // The block is still hovered here, so the second picture shows which of the two states wins.
    n->setIsEnabled(false);
    const QImage disabled = paintBlock(b);
    // The wide tolerance makes this zero stricter: a cyan that is merely tinted or darkened a
    // little would be counted too.
    EXPECT_EQ(countNear(disabled, body, Qt::cyan, 60), 0);
    // Hatch lines of a third of red over the node's own colour.
    const QColor line(int(0.33 * 255 + 0.67 * 90), int(0.67 * 98), int(0.67 * 112));
    // The blend comes to (144, 65, 75). Its red is 54 away from the node's 90, more than twice the
    // tolerance of 16, so no pixel can be counted both as hatch line and as ground.
    EXPECT_GT(countNear(disabled, body, line, 16), 40);
    EXPECT_GT(countNear(disabled, body, QColor(90, 98, 112), 16), 40);
}

TEST_F(BlockPainting, TheHoveredMenuStripIsGreyWithThreeBars)
{
    Block* b = block(colored(QStringLiteral(""), 1, 1));
    // The idle picture comes first, to show that the grey is brought by hovering and is not there
    // anyway.
    const QImage idle = paintBlock(b);
    EXPECT_EQ(countNear(idle, QRect(131, 12, 12, 36), QColor(100, 100, 100), 4), 0);

    b->setHovering(true);
    const QImage image = paintBlock(b);
    // The strip's aligned rectangle is x 130 to 144, y 10 to 49: centre
    // (137, 29); bars from x 132 to 141 on rows 23-24, 28-29 and 33-34.
    EXPECT_TRUE(near(image.pixel(136, 20), QColor(100, 100, 100)));
    EXPECT_TRUE(near(image.pixel(136, 26), QColor(100, 100, 100)));
    // Counts runs of bar pixels down one column: a bar is added only where the colour starts, so
    // the two rows of each bar count once.
    int bars = 0;
    bool inBar = false;
    for (int y = 12; y < 48; ++y) {
        const bool bar = near(image.pixel(136, y), QColor(170, 170, 170));
        if (bar && !inBar)
            ++bars;
        inBar = bar;
    }
    EXPECT_EQ(bars, 3);
    // Columns 132 and 141 are the first and last of a bar and 142 is already strip again, which
    // pins the bar's width at 10 pixels.
    for (int y : {23, 24, 28, 29, 33, 34}) {
        EXPECT_TRUE(near(image.pixel(132, y), QColor(170, 170, 170))) << y;
        EXPECT_TRUE(near(image.pixel(141, y), QColor(170, 170, 170))) << y;
        EXPECT_TRUE(near(image.pixel(142, y), QColor(100, 100, 100))) << y;
    }
}

TEST_F(BlockPainting, ZoomedFarOutBlocksDropNameIconAndButtonButSlicesKeepTheirs)
{
    // A node kind the program has an icon for.
    Node* named = add(QStringLiteral("Named"), 1, 1, 0, QByteArrayLiteral("krel.core.accept"));
    Node* bare = add(QString(), 1, 1, 0);
    Block* nb = block(named);
    Block* bb = block(bare);
    ASSERT_FALSE(nb->icon().isNull());
    EXPECT_TRUE(bb->icon().isNull());
    EXPECT_EQ(nb->icon().size(), QSize(24, 24));
    // At zoom 1 the name and icon make the two pictures differ.
    EXPECT_NE(paintBlock(nb), paintBlock(bb));
    // The pictures must be equal pixel for pixel. Since they differ at zoom 1, equality here means
    // that name and icon are both left out.
    EXPECT_EQ(paintBlock(nb, QSize(60, 40), 0.25, QPointF(4, 4)), paintBlock(bb, QSize(60, 40), 0.25, QPointF(4, 4)));

    nb->setHovering(true);
    const QImage zoomed = paintBlock(nb, QSize(60, 40), 0.25, QPointF(4, 4));
    EXPECT_EQ(countNear(zoomed, zoomed.rect(), QColor(100, 100, 100), 12), 0);
    // The button is missing at 0.25 and present at 0.4, so the zoom at which it appears lies
    // between the two.
    const QImage near40 = paintBlock(nb, QSize(100, 60), 0.4, QPointF(4, 4));
    EXPECT_GT(countNear(near40, near40.rect(), QColor(100, 100, 100), 12), 0);

    // A hovered docked slice draws its button at any zoom.
    Layer* l = layer();
    // This node gets no block. It is there because a block whose input has no link can't dock, and
    // the top slice needs one.
    Node* u = add(QStringLiteral("U"), 0, 1);
    Node* top = add(QStringLiteral("T"), 1, 1);
    Node* below = add(QStringLiteral("B"), 1, 1);
    for (Node* n : {u, top, below})
        n->setLayer(l);
    ASSERT_TRUE(link(u, top) && link(top, below));
    Block* tb = block(top);
    Block* lb = block(below);
    chain(tb, lb);
    // 2 is the top slice of a stack; with 0 the block would stand alone and the check below would
    // test the wrong case.
    ASSERT_EQ(tb->dockType(), 2);
    tb->setHovering(true);
    const QImage slice = paintBlock(tb, QSize(60, 40), 0.25, QPointF(4, 4));
    EXPECT_GT(countNear(slice, slice.rect(), QColor(100, 100, 100), 12), 0);
}

TEST_F(BlockPainting, SelectionDrawsACyanBandInsideTheOutlineStandaloneAndDocked)
{
    Block* alone = block(colored(QStringLiteral("Alone"), 1, 1));
    Layer* l = layer();
    Node* source = colored(QStringLiteral("S"), 0, 1);
    Node* top = colored(QStringLiteral("T"), 1, 1);
    Node* below = colored(QStringLiteral("B"), 1, 1);
    for (Node* n : {source, top, below})
        n->setLayer(l);
    ASSERT_TRUE(link(source, top) && link(top, below));
    Block* docked = block(top);
    chain(docked, block(below));
    ASSERT_NE(docked->dockType(), 0);
    for (Block* b : {alone, docked}) {
        SCOPED_TRACE(b->dockType());
        const QImage plain = paintBlock(b, QSize(160, 80), 1.0, QPointF(0, 10));
        EXPECT_EQ(countNear(plain, plain.rect(), QColor(Qt::cyan), 10), 0);
        b->setIsSelected(true);
        const QImage selected = paintBlock(b, QSize(160, 80), 1.0, QPointF(0, 10));
        // Cleared again once the picture is taken, so the block leaves the loop in the state it
        // came in.
        b->setIsSelected(false);
        EXPECT_GT(countNear(selected, selected.rect(), QColor(Qt::cyan), 10), 40);
        // The band stays inside the body: nothing is drawn where the
        // unselected block left the picture clear.
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (qAlpha(plain.pixel(x, y)) == 0) {
                    // ASSERT ends the test at the first stray pixel, instead of reporting up to
                    // 12800 of them.
                    ASSERT_EQ(qAlpha(selected.pixel(x, y)), 0) << x << "," << y;
                }
    }
}

TEST_F(BlockPainting, RenderChannelsShowAsStripesInTheirColours)
{
    auto* scene = new GraphicScene;
    scene->init();
    m_graph->insertNode(scene);
    scene->replaceChannels({SceneChannel(QStringLiteral("Base"), RGBA8, 1), SceneChannel(QStringLiteral("Two"), RGBA8, 2),
                            SceneChannel(QStringLiteral("Four"), RGBA8, 4)});
    Layer* l = scene->createLayer(nullptr);
    auto* drawn = new SceneNode(QByteArrayLiteral("krel.test.drawn"), 0);
    addBlockTestPorts(drawn, 1, 1);
    drawn->setColor(blockTestColor(QColor(90, 98, 112)));
    scene->insertNode(drawn);
    drawn->setLayer(l);
    // The bits 1 and 4 leave out channel 2, whose colour is then searched for and must not be
    // found.
    l->setRenderNode(drawn, 1 | 4);
    ASSERT_EQ(drawn->renderChannels(), 5u);
    ASSERT_EQ(drawn->scene(), scene);

    Block* b = block(drawn);
    const QImage image = paintBlock(b);
    // The left strip runs from x 5 to 19: two stripes of 7, then the
    // black edge at x 19.
    const QColor first = SceneChannel(QString(), RGBA8, 1).color();
    // The expected colours come from throwaway channels with the same format and bit but no name,
    // so the test relies on the name having no part in the colour.
    const QColor second = SceneChannel(QString(), RGBA8, 4).color();
    // The stripes cover x 5 to 11 and 12 to 18, so the samples at 9 and 15 keep clear of their
    // borders.
    for (int y : {20, 30, 40}) {
        EXPECT_TRUE(near(image.pixel(9, y), first)) << y;
        EXPECT_TRUE(near(image.pixel(15, y), second)) << y;
        EXPECT_TRUE(near(image.pixel(19, y), Qt::black)) << y;
    }
    // No stripe of the channel that is not rendered.
    const QColor unused = SceneChannel(QString(), RGBA8, 2).color();
    EXPECT_EQ(countNear(image, QRect(5, 12, 15, 36), unused, 10), 0);

    // Without channels a hovered block shows an empty white flag.
    drawn->clearRenderNode(1);
    drawn->clearRenderNode(4);
    ASSERT_EQ(drawn->renderChannels(), 0u);
    // Checked before hovering, so that the white below can only come from the hover.
    EXPECT_FALSE(near(paintBlock(b).pixel(12, 30), Qt::white));
    b->setHovering(true);
    EXPECT_TRUE(near(paintBlock(b).pixel(12, 30), Qt::white));
}

} // namespace block_paint_test
} // namespace krel::test
