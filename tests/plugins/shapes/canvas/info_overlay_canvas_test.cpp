// The vector info overlay in the viewport stack of the stand-in canvas:
// layers are selected as a person selects them, the overlay is switched on
// and its labels, their bounds on the canvas and what it paints are read
// back. Labels are drawn in "Courier New", which this machine may
// substitute, so the tests look at texts, positions and extents, never at
// glyphs.

#include "plugins/shapes/overlays/virudi_info_overlay.h"
#include "plugins/shapes/plugin/registration_tables.h"

#include "tests/plugins/shapes/canvas/shapes_canvas_fixture.h"

#include "studio/core/core.h"
#include "studio/core/localization.h"
#include "studio/core/resource_manager.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/parameter.h"

#include "kernel/graphic/graphic.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"

#include <QImage>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QStaticText>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace info_overlay_canvas_test {

using Label = std::pair<QByteArray, point_i>;

// Draws one black square at its own place with the painter as it finds it,
// as a layer painted after the overlay does.
class SquareLayer : public ViewportLayer
{
public:
    // The fixed layer id only names this test layer. It is never put in a canvas stack, as the
    // painting test calls paint() on it directly.
    SquareLayer() : ViewportLayer(QByteArrayLiteral("krel.test.layer.square")) {}
    void paint(QPainter* painter, row_accessor<unsigned char>, const trans_affine&, const bounds_d&) override
    {
        // No pen, font or transform is set here on purpose. The outline depends on the pen and the
        // transform, and the letter below also on the font, so state left behind by an earlier
        // layer shows up as changed pixels.
        painter->drawRect(QRect(150, 20, 30, 30));
        painter->drawText(QPoint(150, 90), QStringLiteral("M"));
    }
};

// Fixture with its own canvas, whose stack holds the overlay already switched on. A test normally
// calls show() to put a graphic in the scene, then select() to make the overlay label it, and then
// reads labels(). With snapping off and an identity view, scene coordinates are also canvas
// coordinates unless a test changes the transform.
class InfoOverlayCanvas : public ShapesCanvasTest
{
protected:
    // The order matters: the overlay type is registered and the selection mode set before the
    // canvas is made, because a new overlay takes its starting mode from the canvas's mode. A
    // fatal assertion in here ends the set-up and keeps the test body from running with a null
    // overlay.
    void SetUp() override
    {
        ShapesCanvasTest::SetUp();
        // The flag is static because the texts are loaded into the program-wide localization
        // object, so one load serves every test in the process.
        static bool texts = false;
        if (!texts) {
            // The plug-in's texts, as the program loads them with the module.
            texts = true;
            core::localization()->loadFromResource(
                Resource(QStringLiteral(KREL_SOURCE_DIR "/plugins/shapes/resources/lang/en.json"),
                         Resource::LanguageJson));
        }
        // This runs again for each test with the same id and the same factory function.
        PluginFactory::current()->registerPluginOverlay(VirudiInfoOverlayId, &VirudiInfoOverlay::createLayer);
        core::selection()->setSelectionMode(PointComponent);
        // A canvas made after the registration, so its stack holds the overlay.
        canvas = std::make_unique<viewport::ViewportCanvas>();
        canvas->resize(400, 300);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        canvas->showScene(dynamic_cast<SceneCache*>(core().cache()), GraphAddress());
        // Snapping is switched off and the view reset so that the positions the tests compare come
        // from the graphics' own coordinates alone.
        controller()->setIsSnapEnabled(false);
        controller()->setPixelSnapEnabled(false);
        controller()->setTransform(trans_affine());
        settle();
        overlay = findOverlay();
        ASSERT_NE(overlay, nullptr);
        overlay->setEnabled(true);
        settle();
    }

    // The selection manager is reached through core and outlives the test, so a mode set by one
    // test would otherwise carry over into the next.
    void TearDown() override
    {
        // Later tests start in the point mode.
        core::selection()->setSelectionMode(PointComponent);
        ShapesCanvasTest::TearDown();
    }

    // Looks the overlay up by its id in the canvas's layer stack. The result is null when no layer
    // has that id or when the layer found is of another type; SetUp asserts on it. The pointer is
    // only borrowed from the stack, so tests must not delete it.
    VirudiInfoOverlay* findOverlay() const
    {
        for (ViewportLayer* l : controller()->layers())
            if (l->layerId() == VirudiInfoOverlayId)
                return dynamic_cast<VirudiInfoOverlay*>(l);
        return nullptr;
    }

    // A layer at `position` in the scene holding `g`, evaluated.
    Layer* show(const Graphic& g, const point_d& position = point_d(0, 0))
    {
        // The graphic goes in at its own coordinates and the layer's position is set afterwards,
        // so a label shows the sum of both. Callers keep the returned pointer, as a second call is
        // needed to have two layers in one scene.
        addContent(g);
        layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(position));
        // An EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value. After a failure here the test goes on with a layer that was not evaluated.
        EXPECT_TRUE(evaluated(content));
        settle();
        return layer;
    }

    // Replaces the whole selection rather than adding to it, so an empty list clears it.
    void select(const QList<Node*>& nodes)
    {
        core::selection()->setSelection(nodes, SelectionReplace);
        settle();
    }

    // Copies the overlay's labels into plain pairs that EXPECT_EQ can compare. Their order is
    // kept, so a comparison with an expected list also checks the order in which the graphics are
    // walked.
    std::vector<Label> labels() const
    {
        std::vector<Label> out;
        for (const VirudiInfoOverlay::PointInfo& info : overlay->labels())
            out.emplace_back(info.text, info.position);
        return out;
    }

    // A closed square of `side` with its corner at (x, y).
    static Graphic square(double x, double y, double side)
    {
        // The four points are added before the segment, since each span is given both the indices
        // of its end points and the stored points themselves. The last span runs from point 3 back
        // to point 0 and closes the outline.
        Graphic g;
        const point_d p[] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
        for (const point_d& q : p)
            g.addPoint(q);
        g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1]),
                                           Span(1, 1, 2, g.points[1], g.points[2]),
                                           Span(2, 2, 3, g.points[2], g.points[3]),
                                           Span(3, 3, 0, g.points[3], g.points[0])});
        // Bounds are rebuilt once all spans are in, because the labels for spans, segments, paths
        // and child graphics are placed at the centres of bounds.
        g.recalculate();
        g.rebuildBounds(true);
        return g;
    }

    // Two loose points on top, and a child of two loose points placed by
    // scaling by 2, then moving by (100, 50).
    static Graphic pointsWithChild()
    {
        // The coordinates have fractions so that truncation can be told from rounding once the
        // transforms are applied.
        Graphic child;
        child.addPoint(point_d(1.6, 2.2));
        child.addPoint(point_d(5.5, 0.75));
        child.recalculate();
        Graphic g;
        g.addPoint(point_d(10.7, 20.2));
        g.addPoint(point_d(30.9, -40.5));
        // The product applies its left factor first. Point (1.6, 2.2) becomes (3.2, 4.4) and then
        // (103.2, 54.4); with the factors swapped it would land at (203.2, 104.4).
        g.insertChild(0, child, trans_affine::scaling(2) * trans_affine::translation(100, 50));
        g.recalculate();
        g.rebuildBounds(true);
        return g;
    }

    // Set by SetUp for each test and owned by the canvas's stack.
    VirudiInfoOverlay* overlay = nullptr;
};

TEST_F(InfoOverlayCanvas, PointLabelsAreIndicesPerGraphicPlacedThroughTheHierarchyAndTheLayer)
{
    // The layer's position comes on top of the child's placement: (1.6, 2.2) goes to (103.2, 54.4)
    // in the graphic and to (143.2, 84.4) in the scene, which is labelled at (143, 84). Nothing is
    // selected yet, so the next two checks expect no labels and invalid bounds.
    Layer* shown = show(pointsWithChild(), point_d(40, 30));
    EXPECT_TRUE(overlay->labels().empty());
    EXPECT_FALSE(overlay->labelBounds().isValid());
    select({shown});
    // The child is walked first, as it is drawn first; every coordinate is
    // truncated toward zero (-10.5 gives -10).
    const std::vector<Label> expected = {{"0", point_i(143, 84)},
                                         {"1", point_i(151, 81)},
                                         {"0", point_i(50, 50)},
                                         {"1", point_i(70, -10)}};
    EXPECT_EQ(labels(), expected);
    // The labels span x from 50 to 151 and y from -10 to 84. The bounds reach 70 further on each
    // side, which gives -20, -80, 221 and 154 and leaves room for the text around its anchor.
    EXPECT_EQ(overlay->labelBounds(), bounds_i(-20, -80, 221, 154));
    EXPECT_EQ(overlay->bounds(), bounds_i(-20, -80, 221, 154));
    // On the canvas the bounds follow the view transform.
    controller()->setTransform(trans_affine(2, 0, 0, 2, 5, 7));
    // labelBounds() stays in scene coordinates while bounds() is mapped by the view: -20 * 2 + 5 =
    // -35, -80 * 2 + 7 = -153, 221 * 2 + 5 = 447 and 154 * 2 + 7 = 315.
    EXPECT_EQ(overlay->bounds(), bounds_i(-35, -153, 447, 315));
}

TEST_F(InfoOverlayCanvas, SpansSegmentsPathsAndChildGraphicsAreLabelledAtTheCentresOfTheirBounds)
{
    // The child's square covers (300, 10) to (320, 30) once placed, well away from the top square,
    // so a label's position tells which graphic it belongs to.
    Graphic g = square(100, 100, 100);
    g.insertChild(0, square(0, 0, 20), trans_affine::translation(300, 10));
    g.recalculate();
    g.rebuildBounds(true);
    select({show(g)});
    struct Case
    {
        Component mode;
        std::vector<Label> expected;
    };
    // The child's labels come first in each list and the count starts again at 0 for the top
    // graphic. A horizontal span has bounds of no height, so its centre is simply its midpoint:
    // the child's first span runs from (300, 10) to (320, 10) and is labelled at (310, 10).
    const Case cases[] = {
        {SpanComponent,
         {{"0", point_i(310, 10)}, {"1", point_i(320, 20)}, {"2", point_i(310, 30)}, {"3", point_i(300, 20)},
          {"0", point_i(150, 100)}, {"1", point_i(200, 150)}, {"2", point_i(150, 200)}, {"3", point_i(100, 150)}}},
        {SegmentComponent, {{"0", point_i(310, 20)}, {"0", point_i(150, 150)}}},
        // A closed square is traced into two paths, one of each winding.
        {PathComponent,
         {{"0", point_i(310, 20)}, {"1", point_i(310, 20)}, {"0", point_i(150, 150)}, {"1", point_i(150, 150)}}},
        // Only the child has a child index; the top graphic gets no label.
        {GraphicComponent, {{"0", point_i(310, 20)}}},
        {PointComponent,
         {{"0", point_i(300, 10)}, {"1", point_i(320, 10)}, {"2", point_i(320, 30)}, {"3", point_i(300, 30)},
          {"0", point_i(100, 100)}, {"1", point_i(200, 100)}, {"2", point_i(200, 200)}, {"3", point_i(100, 200)}}},
    };
    for (const Case& c : cases) {
        // Adds the mode's number to a failure message, since the checks below are shared by all
        // cases.
        SCOPED_TRACE(int(c.mode));
        // Linked, the overlay follows the canvas's selection mode.
        core::selection()->setSelectionMode(c.mode);
        settle();
        EXPECT_EQ(overlay->mode(), c.mode);
        EXPECT_EQ(labels(), c.expected);
    }
}

TEST_F(InfoOverlayCanvas, ALoneTopGraphicHasNoGraphicLabel)
{
    Layer* shown = show(square(0, 0, 50));
    // The link is cut before the mode is set, so that the canvas's point mode does not decide what
    // is shown. Option 4 is the graphic mode.
    overlay->setParameterValue(VirudiInfoOverlay::LinkParameter, false);
    overlay->setParameterValue(VirudiInfoOverlay::ModeParameter, 4);
    select({shown});
    EXPECT_EQ(overlay->mode(), GraphicComponent);
    EXPECT_TRUE(overlay->labels().empty());
    // With no labels there is nothing to enclose, so the bounds are invalid instead of an empty
    // box at the origin.
    EXPECT_FALSE(overlay->bounds().isValid());
}

TEST_F(InfoOverlayCanvas, TwoVectorLayersAreBothLabelledFromZeroAndARasterLayerIsNot)
{
    // Both layers hold the same square, so only the second layer's position of (100, 0) separates
    // their labels. The raster layer sits between them in the selection to check that skipping it
    // does not end the walk.
    Layer* first = show(square(0, 0, 10));
    Layer* second = show(square(0, 0, 10), point_d(100, 0));
    Layer* raster = addLayer(false, QStringLiteral("Raster"));
    settle();
    select({first, raster, second});
    // Each layer's labels count from 0, whichever layer is walked first.
    std::vector<Label> expected;
    // The remainder by 4 is taken before the label is added, so the texts run 0 to 3 for the first
    // square and start at 0 again for the second.
    for (int x : {0, 100})
        for (const point_i& p : {point_i(0, 0), point_i(10, 0), point_i(10, 10), point_i(0, 10)})
            expected.emplace_back(QByteArray::number(int(expected.size() % 4)), point_i(p.x + x, p.y));
    std::vector<Label> found = labels();
    // Sorting both lists by x and then y makes the comparison independent of the order of the
    // layers. No two labels share a position, so the sorted order is unambiguous.
    std::sort(found.begin(), found.end(), [](const Label& a, const Label& b) {
        return std::make_pair(a.second.x, a.second.y) < std::make_pair(b.second.x, b.second.y);
    });
    std::sort(expected.begin(), expected.end(), [](const Label& a, const Label& b) {
        return std::make_pair(a.second.x, a.second.y) < std::make_pair(b.second.x, b.second.y);
    });
    EXPECT_EQ(found, expected);

    select({raster});
    EXPECT_TRUE(overlay->labels().empty());
    EXPECT_FALSE(overlay->bounds().isValid());
    select({});
    EXPECT_TRUE(overlay->labels().empty());
}

TEST_F(InfoOverlayCanvas, VariableLabelsShowTheValuesInSixDigitsAndTheDefaultBeyondThem)
{
    Graphic g = square(0, 0, 100);
    // The default of -0.5 stands in for points without an item of their own. Only three items are
    // given for four points, so point 3 at (0, 100) shows -0.5.
    auto* weight = g.variable<double>("weight", PointComponent, -0.5);
    weight->items = {1.5, 1234567.8, 0.000123456789};
    // An integer variable of another name, and one of the same name on spans.
    g.variable<int>("count", PointComponent, 3);
    g.variable<double>("weight", SpanComponent, 7.0);
    Layer* shown = show(g);
    select({shown});
    overlay->setParameterValue(VirudiInfoOverlay::VariableNameParameter, QStringLiteral("weight"));
    // Six significant digits are kept, not six decimals: 1234567.8 becomes 1.23457e+06 and
    // 0.000123456789 becomes 0.000123457, while 1.5 gets no trailing zeros.
    const std::vector<Label> points = {{"1.5", point_i(0, 0)},
                                       {"1.23457e+06", point_i(100, 0)},
                                       {"0.000123457", point_i(100, 100)},
                                       {"-0.5", point_i(0, 100)}};
    EXPECT_EQ(labels(), points);
    // The span variable holds the default for every span.
    core::selection()->setSelectionMode(SpanComponent);
    settle();
    EXPECT_EQ(labels(), (std::vector<Label> {{"7", point_i(50, 0)},
                                             {"7", point_i(100, 50)},
                                             {"7", point_i(50, 100)},
                                             {"7", point_i(0, 50)}}));
    // No double variable of that name for the kind, or none at all.
    core::selection()->setSelectionMode(SegmentComponent);
    settle();
    // A name that matches nothing gives no labels at all; the overlay does not fall back to
    // indices while a name is set.
    EXPECT_TRUE(overlay->labels().empty());
    core::selection()->setSelectionMode(PointComponent);
    // "count" exists on points but holds integers, so it is treated like a name that is not there.
    for (const char* name : {"count", "missing"}) {
        overlay->setParameterValue(VirudiInfoOverlay::VariableNameParameter, QString::fromLatin1(name));
        EXPECT_TRUE(overlay->labels().empty()) << name;
        EXPECT_FALSE(overlay->bounds().isValid()) << name;
    }
    // Back to indices once the name is cleared.
    overlay->setParameterValue(VirudiInfoOverlay::VariableNameParameter, QString());
    EXPECT_EQ(overlay->labels().size(), 4u);
}

TEST_F(InfoOverlayCanvas, LinkedTheModeFollowsTheCanvasUnlinkedItStays)
{
    // The mode parameter is an option number: 0 for points, 1 for spans, 2 for segments, 3 for
    // paths and 4 for graphics. It starts at 0 because SetUp chose the point mode before the
    // canvas was made.
    EXPECT_EQ(overlay->parameterValue(VirudiInfoOverlay::ModeParameter).toInt(), 0);
    core::selection()->setSelectionMode(SpanComponent);
    // There is no settle() in between, so the overlay must take over the new mode within the call
    // that changes it.
    EXPECT_EQ(overlay->parameterValue(VirudiInfoOverlay::ModeParameter).toInt(), 1);
    overlay->setParameterValue(VirudiInfoOverlay::LinkParameter, false);
    core::selection()->setSelectionMode(PathComponent);
    EXPECT_EQ(overlay->parameterValue(VirudiInfoOverlay::ModeParameter).toInt(), 1);
    EXPECT_EQ(overlay->mode(), SpanComponent);
    // Linking again takes the canvas's current mode.
    overlay->setParameterValue(VirudiInfoOverlay::LinkParameter, true);
    EXPECT_EQ(overlay->parameterValue(VirudiInfoOverlay::ModeParameter).toInt(), 3);
    EXPECT_EQ(overlay->mode(), PathComponent);
    // Modes the overlay does not show leave it as it is.
    core::selection()->setSelectionMode(LayerComponent);
    // The link is still on here, so it is the overlay that ignores the layer mode and stays on
    // paths.
    EXPECT_EQ(overlay->mode(), PathComponent);

    // A new overlay starts in the canvas's mode when it is one it labels;
    // the graphic mode it only takes once linked and told.
    struct Start
    {
        Component canvas;
        Component mode;
        int option;
    };
    const Start starts[] = {{SegmentComponent, SegmentComponent, 2}, {GraphicComponent, PointComponent, 0}};
    for (const Start& start : starts) {
        core::selection()->setSelectionMode(start.canvas);
        // createLayer() hands over a raw pointer that the caller has to own. This overlay belongs
        // to no canvas stack, so init() is called by hand before its mode is read.
        std::unique_ptr<ViewportLayer> fresh(VirudiInfoOverlay::createLayer());
        fresh->init();
        EXPECT_EQ(static_cast<VirudiInfoOverlay*>(fresh.get())->mode(), start.mode);
        EXPECT_EQ(fresh->parameterValue(VirudiInfoOverlay::ModeParameter).toInt(), start.option);
    }
}

TEST_F(InfoOverlayCanvas, ParametersNamesAndLimits)
{
    EXPECT_EQ(overlay->category(), 7);
    EXPECT_FALSE(overlay->isInteractive());
    EXPECT_EQ(overlay->parameterData(VirudiInfoOverlay::TextColorParameter, Parameter::NameRole).toString(),
              QStringLiteral("Text Colour"));
    EXPECT_EQ(overlay->parameterData(VirudiInfoOverlay::ModeParameter, Parameter::NameRole).toString(),
              QStringLiteral("Mode"));
    EXPECT_EQ(overlay->parameterData(VirudiInfoOverlay::VariableNameParameter, Parameter::NameRole).toString(),
              QStringLiteral("Variable Name"));
    EXPECT_EQ(overlay->parameterData(VirudiInfoOverlay::ModeParameter, Parameter::ViewFlagsRole).toInt(), 4);
    EXPECT_EQ(overlay->textSize(), 12);
    // A text size below 6 cannot be set.
    overlay->setParameterValue(VirudiInfoOverlay::TextSizeParameter, 3);
    // The value is raised to the limit rather than refused: setting 3 gives 6, not the earlier 12.
    EXPECT_EQ(overlay->parameterValue(VirudiInfoOverlay::TextSizeParameter).toInt(), 6);
    EXPECT_EQ(overlay->textSize(), 6);
    overlay->setParameterValue(VirudiInfoOverlay::TextSizeParameter, 20);
    EXPECT_EQ(overlay->textSize(), 20);
    Color red;
    // The alpha of 128 checks that transparency survives the way from QColor to Color and back
    // through textColor().
    red.fromQColor(QColor(255, 0, 0, 128));
    overlay->setParameterValue(VirudiInfoOverlay::TextColorParameter, QVariant::fromValue(red));
    EXPECT_EQ(overlay->textColor(), QColor(255, 0, 0, 128));
}

// The extent of what was painted in colour other than white.
QRect inked(const QImage& image)
{
    // Starts as an empty rectangle and grows by one pixel's square for each inked pixel. An image
    // left wholly white therefore gives an empty result, which callers can test for.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(InfoOverlayCanvas, PaintingDrawsTheLabelsThroughTheSceneTransformAndLeavesThePainterAsItWas)
{
    Graphic g;
    g.addPoint(point_d(20, 40));
    g.recalculate();
    select({show(g)});
    ASSERT_EQ(overlay->labels().size(), 1u);
    overlay->setParameterValue(VirudiInfoOverlay::TextSizeParameter, 10);

    // Paints the overlay alone on a white image and measures the ink. The painter is ended before
    // the image is read, and the row accessor looks at the image's own memory, so both describe
    // the same pixels.
    auto paintOverlay = [&](const trans_affine& t) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        row_accessor<unsigned char> rows(image.bits(), 400, 300, image.bytesPerLine());
        overlay->paint(&painter, rows, t, bounds_d(0, 0, 400, 300));
        painter.end();
        return inked(image);
    };
    // The label's baseline starts at the point; the text rises above it.
    const QRect at1 = paintOverlay(trans_affine());
    ASSERT_FALSE(at1.isEmpty());
    // The tolerances leave room for the side bearing and height of whatever font is used in place
    // of the one asked for.
    EXPECT_NEAR(at1.left(), 20, 3);
    EXPECT_LE(at1.bottom(), 42);
    EXPECT_GE(at1.top(), 40 - 20);
    // Zoomed in twice, the text grows with the scene.
    const QRect at2 = paintOverlay(trans_affine::scaling(2));
    EXPECT_NEAR(at2.left(), 40, 5);
    // Glyphs are fitted to whole pixels, so doubling the scale only roughly doubles the ink's
    // extent.
    EXPECT_NEAR(double(at2.height()) / at1.height(), 2.0, 0.5);
    EXPECT_NEAR(double(at2.width()) / at1.width(), 2.0, 0.5);

    // A layer painted after the overlay finds the painter as before.
    auto paintStack = [&](bool withOverlay) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        row_accessor<unsigned char> rows(image.bits(), 400, 300, image.bytesPerLine());
        // Transform, pen and font are noted before the overlay paints, so a change can be reported
        // by name and not only as differing pixels in the crop.
        const QTransform transform = painter.transform();
        const QPen pen = painter.pen();
        const QFont font = painter.font();
        if (withOverlay) {
            overlay->paint(&painter, rows, trans_affine::scaling(3), bounds_d(0, 0, 400, 300));
            EXPECT_EQ(painter.transform(), transform);
            EXPECT_EQ(painter.pen(), pen);
            EXPECT_EQ(painter.font(), font);
        }
        SquareLayer square;
        square.paint(&painter, rows, trans_affine(), bounds_d(0, 0, 400, 300));
        painter.end();
        // The crop holds the square at (150, 20) and the letter at (150, 90). At a scale of 3 the
        // overlay's own label starts at (60, 120), left of the crop, so its ink cannot cause a
        // difference.
        return image.copy(140, 10, 60, 90);
    };
    EXPECT_EQ(paintStack(true), paintStack(false));
}

TEST_F(InfoOverlayCanvas, ANodeWithoutOutputGivesNoLabels)
{
    Layer* shown = show(square(0, 0, 10));
    select({shown});
    ASSERT_EQ(overlay->labels().size(), 4u);
    // The render node's cache loses its output, as before a first pass.
    Node* render = Layer::getRenderNode(shown, 0);
    NodeCache* cache = core::cacheManager()->cacheForNode(render, true, false);
    ASSERT_NE(cache, nullptr);
    cache->setData(render->defaultOutputPortId(), nullptr, false, 0);
    ASSERT_EQ(cache->defaultOutputData(), nullptr);
    // No evaluation runs after the cache is emptied, so the overlay is told to rebuild by hand.
    // The four labels it had must go, not linger from the last good output.
    overlay->reloadData();
    EXPECT_TRUE(overlay->labels().empty());
    EXPECT_FALSE(overlay->bounds().isValid());
}

TEST_F(InfoOverlayCanvas, EveryEvaluationOfASelectedNodeRebuildsTheLabels)
{
    Layer* shown = show(square(0, 0, 10));
    select({shown});
    ASSERT_EQ(overlay->labels().size(), 4u);
    // The cast is unchecked and relies on the content node made by show() being a static graphic
    // node.
    auto* node = static_cast<StaticVirudiNode*>(content);
    Graphic bigger = square(0, 0, 10);
    bigger.addPoint(point_d(5, 5));
    node->setGraphic(new Graphic(bigger));
    node->markDirty();
    ASSERT_TRUE(evaluated(content));
    settle();
    ASSERT_EQ(overlay->labels().size(), 5u);
    // The added point is the fifth, so its index is 4, and it comes last because points are walked
    // in index order.
    EXPECT_EQ(labels().back(), Label("4", point_i(5, 5)));
    // Switched off, it leaves its labels alone until it is on again.
    overlay->setEnabled(false);
    node->setGraphic(new Graphic(square(0, 0, 10)));
    node->markDirty();
    ASSERT_TRUE(evaluated(content));
    settle();
    // The graphic is back to four points by now, so five labels show that the disabled overlay did
    // not react to the evaluation.
    EXPECT_EQ(overlay->labels().size(), 5u);
    overlay->setEnabled(true);
    settle();
    // Switching on must itself rebuild the labels, as no evaluation follows it.
    EXPECT_EQ(overlay->labels().size(), 4u);
}


// The labels as the painter writes them one by one: what the overlay's
// kept layouts must match pixel for pixel.
QImage writtenLabels(const std::vector<VirudiInfoOverlay::PointInfo>& labels, const QTransform& view,
                     const QRect& clip)
{
    QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The clip is set before the transform, while painter coordinates are still image pixels. Set
    // after it, the clip would be scaled and moved along with the view.
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(Qt::darkBlue)));
    painter.setFont(QFont(QStringLiteral("Courier New"), 11));
    painter.setTransform(view);
    for (const VirudiInfoOverlay::PointInfo& label : labels)
        painter.drawText(QPoint(label.position.x, label.position.y), QString::fromLatin1(label.text));
    return image;
}

TEST(InfoOverlayLabels, KeptLayoutsPaintWhatWritingEachLabelPaintsUnderAnyViewAndClip)
{
    std::vector<VirudiInfoOverlay::PointInfo> labels;
    const char* texts[] = {"0", "12", "345", "-1.5", "100000", "7", "12", "0.333333", "98765"};
    int k = 0;
    // The grid starts above and left of the 320 by 200 image and ends beyond it, so some labels
    // lie wholly outside and others are cut by an edge. Leaving out labels near the clip must not
    // lose any visible ink.
    for (int y = -20; y < 230; y += 17) {
        for (int x = -40; x < 340; x += 53) {
            labels.push_back({QByteArray(texts[k % 9]), point_i(x, y)});
            ++k;
        }
    }
    struct Case {
        const char* name;
        QTransform view;
        QRect clip;
    };
    const QRect whole(0, 0, 320, 200);
    // Each case pairs a view with a clip in image pixels. The turned view rotates by 30 degrees
    // about (160, 100), the middle of the image, because Qt applies the transform added last to
    // the points first.
    const Case cases[] = {
        {"identity", QTransform(), whole},
        {"moved", QTransform::fromTranslate(13, -7), whole},
        {"zoomed in", QTransform(2, 0, 0, 2, -30, -20), whole},
        {"zoomed out", QTransform(0.5, 0, 0, 0.5, 10, 5), whole},
        {"turned", QTransform().translate(160, 100).rotate(30).translate(-160, -100), whole},
        {"a corner", QTransform(), QRect(200, 120, 60, 40)},
        {"a strip, zoomed in", QTransform(2, 0, 0, 2, -30, -20), QRect(0, 90, 320, 12)},
    };
    for (const Case& c : cases) {
        const QImage expected = writtenLabels(labels, c.view, c.clip);
        // Kept across both passes but new for each case, so the second pass finds the layouts of
        // the first and nothing from another view.
        VirudiInfoOverlay::ShapedLabels shaped;
        // The first paint lays the texts out, the second draws them kept.
        for (int pass = 0; pass < 2; ++pass) {
            // A new image for each pass; painting twice on one would thicken the antialiased
            // edges.
            QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setClipRect(c.clip);
            const trans_affine t(c.view.m11(), c.view.m12(), c.view.m21(), c.view.m22(), c.view.dx(), c.view.dy());
            // The box ends one past the last pixel, whereas QRect::right() names the last pixel
            // itself. For the corner clip at x 200 with width 60, right() is 259 and the box ends
            // at 260.
            VirudiInfoOverlay::paintLabels(&painter, labels, t, QColor(Qt::darkBlue), 11,
                                           bounds_d(c.clip.left(), c.clip.top(), c.clip.right() + 1,
                                                    c.clip.bottom() + 1),
                                           shaped);
            painter.end();
            EXPECT_TRUE(image == expected) << c.name << ", pass " << pass;
        }
    }
}

// What lies under the labels before they are drawn.
enum class Ground { Nothing, White, Noise };

// Makes the image on which both the expected and the tested labels are painted. Calls with the
// same arguments give identical pixels, since the noise always starts from the same seed;
// otherwise the two results could not be compared.
QImage groundImage(Ground ground, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground == Ground::White ? QColor(Qt::white) : QColor(Qt::transparent));
    if (ground == Ground::Noise) {
        // Every alpha and every channel value below it, premultiplied.
        std::uint32_t seed = 12345;
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The multiplication wraps at 32 bits, which is well defined for unsigned numbers
                // and keeps the sequence the same everywhere.
                seed = seed * 1664525u + 1013904223u;
                const int a = int(seed >> 24);
                // A premultiplied channel may not exceed its alpha, so the byte is reduced modulo
                // alpha + 1. With an alpha of 100 a byte of 205 becomes 205 % 101 = 3; with an
                // alpha of 255 the byte stays as it is.
                const int r = a ? int((seed >> 16) & 0xff) % (a + 1) : 0;
                const int g = a ? int((seed >> 8) & 0xff) % (a + 1) : 0;
                const int b = a ? int(seed & 0xff) % (a + 1) : 0;
                row[x] = qRgba(r, g, b, a);
            }
        }
    }
    return image;
}

// A table of labels: texts of every kind the overlay writes, on a grid
// `step` pixels apart (overlapping when small), starting at `origin`.
std::vector<VirudiInfoOverlay::PointInfo> labelGrid(int step, const point_i& origin, const QSize& size)
{
    const char* texts[] = {"0", "12", "345", "-1.5", "100000", "7", "12", "0.333333", "98765", "-2.5e+07", "nan",
                           "inf", "4"};
    std::vector<VirudiInfoOverlay::PointInfo> labels;
    int k = 0;
    // Rows are `step` apart but columns are step + 11 apart: 17 gives columns every 28 pixels, 3
    // gives them every 14. Both loops run 30 pixels past the image so that labels beyond the right
    // and bottom edges are included.
    for (int y = origin.y; y < size.height() + 30; y += step) {
        for (int x = origin.x; x < size.width() + 30; x += step + 11) {
            // The text index runs on from row to row. With 12 labels in a row and 13 texts, each
            // row starts one text earlier than the row above, so the columns hold different texts.
            labels.push_back({QByteArray(texts[k % 13]), point_i(x, y)});
            ++k;
        }
    }
    return labels;
}

TEST(InfoOverlayLabels, LabelsLaidGlyphByGlyphPaintWhatQtPaintsOnAnyGroundViewClipAndColour)
{
    const QSize size(240, 150);
    struct Case {
        const char* name;
        QTransform view;
        QRegion clip;
        Ground ground;
        QColor color;
        int step;
        point_i origin;
        // Whether the overlay is expected to place the glyphs itself in this case. The pixels must
        // match Qt's either way.
        bool glyphByGlyph;
    };
    const QRegion whole(0, 0, size.width(), size.height());
    // The rectangles leave a gap between them, so the clip is smaller than its bounding box.
    const QRegion twoRects = QRegion(10, 10, 90, 60) + QRegion(120, 70, 100, 70);
    const QColor blue(Qt::darkBlue);
    const QColor seeThrough(200, 30, 60, 128);
    // These parts fall between 8-bit steps, for example 0.3 * 255 = 76.5, so rounding the colour
    // to 8 bits too early could change the blended pixels.
    const QColor fine = QColor::fromRgbF(0.3, 0.55, 0.9, 0.7);
    // Glyph by glyph drawing is expected at the even scales 0.25, 0.5, 1 and 2 with any shift;
    // 1.37, 4, stretched and mirrored views go to Qt. Shifts by fractions test the rounding of
    // glyph positions. Moved by -0.3, the column at x = -2 lands at -2.3, where cutting off the
    // fraction gives -2 but rounding down gives -3. Moved by 40, the first column at -40 starts
    // exactly on the left edge.
    const Case cases[] = {
        {"identity on nothing", QTransform(), whole, Ground::Nothing, blue, 17, point_i(-40, -20), true},
        {"identity on white", QTransform(), whole, Ground::White, blue, 17, point_i(-40, -20), true},
        {"identity on noise", QTransform(), whole, Ground::Noise, blue, 17, point_i(-40, -20), true},
        {"see-through colour on noise", QTransform(), whole, Ground::Noise, seeThrough, 17, point_i(-3, 5), true},
        {"16-bit colour on noise", QTransform(), whole, Ground::Noise, fine, 17, point_i(-3, 5), true},
        {"labels on top of each other", QTransform(), whole, Ground::Noise, seeThrough, 3, point_i(-7, 2), true},
        {"moved by whole pixels", QTransform::fromTranslate(13, -7), whole, Ground::Noise, blue, 17,
         point_i(-40, -20), true},
        {"moved by a fraction", QTransform::fromTranslate(13.37, -7.61), whole, Ground::Noise, blue, 9,
         point_i(-40, -20), true},
        {"moved by 1/64ths", QTransform::fromTranslate(0.015625 * 23, 0.015625 * 45), whole, Ground::Noise, blue,
         7, point_i(-40, -20), true},
        {"moved left of the edge", QTransform::fromTranslate(-0.3, 0.2), whole, Ground::White, blue, 8,
         point_i(-40, -20), true},
        {"a glyph on the left edge", QTransform::fromTranslate(40, 0), whole, Ground::White, blue, 17,
         point_i(-40, -20), true},
        {"two clip rectangles", QTransform::fromTranslate(0.5, 0.25), twoRects, Ground::Noise, blue, 9,
         point_i(-40, -20), true},
        {"zoomed in twice", QTransform(2, 0, 0, 2, -30, -20), whole, Ground::Noise, blue, 17, point_i(-40, -20),
         true},
        {"zoomed out by half", QTransform(0.5, 0, 0, 0.5, 10, 5), whole, Ground::Noise, blue, 17,
         point_i(-40, -20), true},
        {"zoomed out by a quarter, moved by fractions", QTransform(0.25, 0, 0, 0.25, 10.3, 5.77), whole,
         Ground::Noise, seeThrough, 13, point_i(-40, -20), true},
        {"zoomed in twice, moved by fractions", QTransform(2, 0, 0, 2, -30.45, -20.2), twoRects, Ground::White,
         blue, 13, point_i(-40, -20), true},
        {"zoomed by another factor", QTransform(1.37, 0, 0, 1.37, 3, 4), whole, Ground::Noise, blue, 17,
         point_i(-40, -20), false},
        {"zoomed in past the glyph cache", QTransform(4, 0, 0, 4, -30, -20), whole, Ground::Noise, blue, 17,
         point_i(-40, -20), false},
        {"stretched", QTransform(2, 0, 0, 1, 0, 0), whole, Ground::Noise, blue, 17, point_i(-40, -20), false},
        {"mirrored", QTransform(-1, 0, 0, 1, 230, 0), whole, Ground::Noise, blue, 17, point_i(-40, -20), false},
    };
    for (const Case& c : cases) {
        const std::vector<VirudiInfoOverlay::PointInfo> labels = labelGrid(c.step, c.origin, size);
        // Each label laid out and drawn by Qt on its own, with its box an
        // ascent above the baseline, as the overlay has drawn them so far.
        QImage expected = groundImage(c.ground, size);
        {
            // The inner block ends the painter before the expected image is compared.
            const QFont font(QStringLiteral("Courier New"), 11);
            QPainter painter(&expected);
            // As with the tested painter, the clip is given in image pixels, so it has to come
            // before the view transform.
            painter.setClipRegion(c.clip);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(c.color));
            painter.setFont(font);
            painter.setTransform(c.view);
            // Measured for the image the text is drawn on, so that the ascent matches its
            // resolution. drawStaticText() takes the top left corner of the text, while a label's
            // position is its baseline, hence the subtraction below.
            const qreal ascent = QFontMetricsF(font, &expected).ascent();
            for (const VirudiInfoOverlay::PointInfo& label : labels) {
                QStaticText text(QString::fromLatin1(label.text));
                text.setTextFormat(Qt::PlainText);
                text.prepare(c.view, font);
                painter.drawStaticText(QPointF(label.position.x, label.position.y - ascent), text);
            }
        }
        VirudiInfoOverlay::ShapedLabels shaped;
        // The overlay only learns the box around the clip, while the painter holds the exact
        // region. For the two rectangles the box runs from (10, 10) to (220, 140); a glyph at
        // (105, 30) is inside it but in neither rectangle, so the painter's region must still hide
        // it.
        const QRect box = c.clip.boundingRect();
        // The first paint lays the texts out, the second draws them kept.
        for (int pass = 0; pass < 2; ++pass) {
            QImage image = groundImage(c.ground, size);
            QPainter painter(&image);
            painter.setClipRegion(c.clip);
            const trans_affine t(c.view.m11(), c.view.m12(), c.view.m21(), c.view.m22(), c.view.dx(), c.view.dy());
            VirudiInfoOverlay::paintLabels(&painter, labels, t, c.color, 11,
                                           bounds_d(box.left(), box.top(), box.right() + 1, box.bottom() + 1), shaped);
            painter.end();
            // Stored pixels, premultiplied as they are.
            int differing = 0;
            // Differing pixels are counted rather than stopping at the first, so a failure tells a
            // stray pixel from a misplaced label.
            for (int y = 0; y < size.height(); ++y) {
                const auto* got = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                const auto* want = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
                for (int x = 0; x < size.width(); ++x)
                    differing += got[x] != want[x] ? 1 : 0;
            }
            EXPECT_EQ(differing, 0) << c.name << ", pass " << pass;
        }
        // The cases meant for it were drawn glyph by glyph, not by Qt.
        EXPECT_EQ(shaped.glyphs.layoutCount() > 0, c.glyphByGlyph) << c.name;
    }
}

} // namespace info_overlay_canvas_test
} // namespace krel::test
