// The rows-and-columns overlay: the positions it divides the scene into,
// its snapping alone and through the viewport's snap manager, its parameters
// and what it paints on the canvas.

#include "tests/plugins/standard/overlay_fixture.h"

#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/viewport/viewport_state_saver.h"

#include "kernel/raster/color.h"

#include <QDataStream>
#include <QImage>
#include <QPainter>
#include <QUuid>

#include <climits>
#include <cmath>
#include <vector>

namespace krel::test {
using namespace krel::standard;
namespace rows_and_columns_test {

using Positions = std::vector<double>;

// One case for divide(): the four arguments and the three lists it must return. The name ends up
// in the test's name, so it must be unique and hold nothing but letters, digits and underscores,
// as GoogleTest requires.
struct DivisionRow
{
    const char* name;
    double from;
    double to;
    int count;
    double margin;
    Positions snaps;
    Positions lines;
    Positions margins;
};

class Divisions : public ::testing::TestWithParam<DivisionRow>
{
};

// Compares two position lists within 1e-9, since thirds and similar steps have no exact double.
// The size check comes first because the loop indexes both lists by the expected length. A failed
// ASSERT returns from this helper alone, so the calling test goes on to its next check; the label
// tells which list failed.
void expectPositions(const Positions& actual, const Positions& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " at " << i;
}

// The three lists come from one call and are checked in order, so a right set of positions in the
// wrong order fails too. The order matters to snapping, which takes the first position in reach.
TEST_P(Divisions, GiveEdgesCentresAndMarginsInOrder)
{
    const DivisionRow& row = GetParam();
    const DivisionPositions p = RowsAndColumnsOverlay::divide(row.from, row.to, row.count, row.margin);
    expectPositions(p.snaps, row.snaps, "snaps");
    expectPositions(p.lines, row.lines, "lines");
    expectPositions(p.margins, row.margins, "margins");
}

// With a margin each division adds four snaps: its edge, the edge plus margin, the centre and the
// far edge less the margin. The last edge closes the list. For 0 to 300 in three with margin 20,
// the first division gives 0, 20, 50, 80 and the list has 3 * 4 + 1 = 13 entries. Without a margin
// it is edge and centre, so 3 * 2 + 1 = 7, and the margin list is empty.
INSTANTIATE_TEST_SUITE_P(
    RowsAndColumns, Divisions,
    ::testing::Values(
        DivisionRow {"ThreeWithMargin", 0, 300, 3, 20,
                     {0, 20, 50, 80, 100, 120, 150, 180, 200, 220, 250, 280, 300},
                     {0, 100, 200, 300},
                     {20, 80, 120, 180, 220, 280}},
        DivisionRow {"ThreeWithoutMargin", 0, 300, 3, 0, {0, 50, 100, 150, 200, 250, 300}, {0, 100, 200, 300}, {}},
        // Bounds off the origin ending on a fraction: still three columns.
        DivisionRow {"OffOrigin", 50, 349.5, 3, 0,
                     {50, 99.9166666666667, 149.833333333333, 199.75, 249.666666666667, 299.583333333333, 349.5},
                     {50, 149.833333333333, 249.666666666667, 349.5},
                     {}},
        DivisionRow {"One", -10, 10, 1, 2, {-10, -8, 0, 8, 10}, {-10, 10}, {-8, 8}},
        // No extent: the first edge only.
        DivisionRow {"Empty", 40, 40, 3, 20, {40}, {40}, {}},
        DivisionRow {"Inverted", 100, 0, 3, 20, {100}, {100}, {}}),
    [](const ::testing::TestParamInfo<DivisionRow>& info) { return std::string(info.param.name); });

TEST(RowsAndColumnsDivisions, HugeCountsBuildAtMostTheCap)
{
    // One past the cap and the largest int: the first catches an off-by-one at the limit, the
    // second an overflow or a huge allocation if the count were used before it is capped.
    for (int count : {RowsAndColumnsOverlay::MaxDivisions + 1, INT_MAX}) {
        const DivisionPositions p = RowsAndColumnsOverlay::divide(0, 1000, count, 0.01);
        // N divisions have N + 1 edges. The margin of 0.01 is not zero, so the snaps number four
        // for each division plus the closing edge.
        EXPECT_EQ(p.lines.size(), size_t(RowsAndColumnsOverlay::MaxDivisions) + 1) << count;
        EXPECT_EQ(p.snaps.size(), size_t(RowsAndColumnsOverlay::MaxDivisions) * 4 + 1) << count;
        // The cap makes the divisions wider and does not cut the span short: the last line still
        // falls on the far edge. The looser 1e-6 leaves room for rounding over many steps.
        EXPECT_NEAR(p.lines.back(), 1000, 1e-6);
    }
    // A span whose steps vanish at its magnitude ends after the count.
    const DivisionPositions far = RowsAndColumnsOverlay::divide(1e17, 1e17 + 64, 3, 0);
    // Near 1e17 neighbouring doubles are 16 apart, so a step of 64 / 3, about 21.3, cannot be
    // added exactly. A loop that waited to hit the far edge could yield some other number of
    // lines; counting gives three divisions and four edges.
    EXPECT_EQ(far.lines.size(), 4u);
    // A count below one divides once.
    EXPECT_EQ(RowsAndColumnsOverlay::divide(0, 300, 0, 0).lines.size(), 2u);
    EXPECT_EQ(RowsAndColumnsOverlay::divide(0, 300, -5, 0).lines.size(), 2u);
}

// An overlay that belongs to no viewport has no scene to measure. It must act as the "Empty" case
// of the table does, with one edge and no margins, and its paint() must still be callable.
TEST(RowsAndColumnsDivisions, WithoutASceneOnlyTheFirstEdgeIsMadeAndNothingIsDrawn)
{
    RowsAndColumnsOverlay overlay;
    overlay.init();
    // Called by hand here; in the tests with a canvas the positions follow from adding the
    // overlay, from its parameters and from resizing the scene.
    overlay.rebuildPositions();
    EXPECT_EQ(overlay.columnSnapPositions().size(), 1u);
    EXPECT_EQ(overlay.columnLines().size(), 1u);
    EXPECT_TRUE(overlay.columnMarginLines().empty());
    EXPECT_EQ(overlay.rowSnapPositions().size(), 1u);
    EXPECT_TRUE(overlay.rowMarginLines().empty());
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is compared. Painter and row accessor
        // address the same pixels, so paint() may draw through either and the comparison sees
        // both.
        QPainter painter(&image);
        row_accessor<unsigned char> rows(image.bits(), 64, 64, image.bytesPerLine());
        overlay.paint(&painter, rows, trans_affine(), bounds_d(0, 0, 64, 64));
    }
    QImage blank(64, 64, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    EXPECT_EQ(image, blank);
}

// Adds the overlay to a shown canvas and asks it for snaps. Tests that need exact numbers rely on
// the scene being 300 units wide, which gives columns of 100 at the default count of three.
class RowsAndColumns : public OverlayTest
{
protected:
    // The overlay in the canvas's stack, enabled.
    RowsAndColumnsOverlay* addOverlay(ViewportController* c)
    {
        // A null overlay is handed back without being added, so each caller asserts on the result
        // before using it.
        RowsAndColumnsOverlay* overlay = makeOverlay();
        if (overlay)
            c->addLayer(overlay, ViewportController::BelowCategory);
        settle();
        return overlay;
    }
    // Asks the overlay directly, past the viewport's snap manager, and starts from an empty list,
    // so the size of the result counts this one call's snaps.
    static QVector<SnapResult> snapsOf(RowsAndColumnsOverlay* overlay, const point_d& p, ViewportController* c)
    {
        QVector<SnapResult> results;
        overlay->snap(p, results, c);
        return results;
    }
};

TEST_F(RowsAndColumns, IsMadeByItsRegisteredFactoryWithItsParameters)
{
    // Created by id through the plug-in factory and held as the base class, so what follows is
    // what a host sees without knowing the concrete type.
    std::unique_ptr<ViewportLayer> made(PluginFactory::current()->createViewportLayer(RowsAndColumnsOverlay::TypeName));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(QByteArray(made->metaObject()->className()), QByteArray("krel::standard::RowsAndColumnsOverlay"));
    EXPECT_TRUE(PluginFactory::current()->layerIds().contains(RowsAndColumnsOverlay::TypeName));
    made->init();
    EXPECT_EQ(made->layerId(), RowsAndColumnsOverlay::TypeName);
    EXPECT_EQ(made->category(), 3);
    EXPECT_FALSE(made->isInteractive());
    EXPECT_NE(dynamic_cast<SnapSource*>(made.get()), nullptr);

    struct Row
    {
        unsigned int id;
        QVariant value;
        QString name;
        DataType type;
    };
    const Row rows[] = {
        {0, 3, QStringLiteral("Row Count"), DataInteger},
        {1, 3, QStringLiteral("Column Count"), DataInteger},
        {2, 20.0, QStringLiteral("Row Margin"), DataDecimal},
        {3, 20.0, QStringLiteral("Column Margin"), DataDecimal},
        {4, QVariant(), QStringLiteral("Line Color"), DataColor},
        {5, QVariant(), QStringLiteral("Margin Color"), DataColor},
        {6, 5.0, translateString("krel.layer.grid.tolerence"), DataDecimal},
    };
    // The ids are written as plain numbers and not through the overlay's enum, because saved state
    // is keyed by them: renumbering the enum must fail here.
    for (const Row& row : rows) {
        Parameter* p = made->parameter(row.id);
        ASSERT_NE(p, nullptr) << row.id;
        EXPECT_EQ(p->parameterType(), row.type) << row.id;
        EXPECT_EQ(p->dirty(), 130u) << row.id;
        EXPECT_EQ(made->parameterData(row.id, Parameter::NameRole).toString(), row.name) << row.id;
        if (row.value.isValid()) {
            EXPECT_DOUBLE_EQ(made->parameterValue(row.id).toDouble(), row.value.toDouble()) << row.id;
        }
        // The two margins are lengths and carry a unit mask; the loop makes no such demand of the
        // other parameters.
        if (row.id == 2 || row.id == 3) {
            EXPECT_EQ(made->parameterData(row.id, Parameter::UnitMaskRole).toUInt(), 255u) << row.id;
        }
    }
    // These default colours are the same ones the QPainter comparison further down draws with, so
    // a changed default has to be changed there as well.
    EXPECT_EQ(QColor(made->parameterValue(4).value<Color>()), QColor(0, 0, 0, 200));
    EXPECT_EQ(QColor(made->parameterValue(5).value<Color>()), QColor(0, 0, 0, 60));
    EXPECT_EQ(made->parameter(6)->channelCount(), 1u);
    EXPECT_TRUE(made->parameter(6)->customType().isEmpty());

    // Counts below one and negative lengths cannot be entered.
    made->setParameterValue(1, 0);
    // The bounds are checked with "at least", so the parameter may either clamp a bad entry or
    // keep its former value. An entry of 0 may thus leave 1 or the default 3.
    EXPECT_GE(made->parameterValue(1).toInt(), 1);
    made->setParameterValue(3, -4.0);
    EXPECT_GE(made->parameterValue(3).toDouble(), 0.0);
    made->setParameterValue(6, -1.0);
    EXPECT_GE(made->parameterValue(6).toDouble(), 0.0);
}

TEST_F(RowsAndColumns, LaysItsParametersOutInOneGroupRowsFirst)
{
    std::unique_ptr<RowsAndColumnsOverlay> overlay(makeOverlay());
    ASSERT_NE(overlay, nullptr);
    ParameterLayout layout(QByteArray(), nullptr);
    // The overlay is both the object laying out and the one whose parameters are laid out. The
    // layout is ended before its groups are read.
    overlay->layoutParameters(overlay.get(), &layout);
    layout.endLayout();
    ASSERT_EQ(layout.groups().size(), 1);
    ParameterViewGroup* group = layout.groups().first();
    EXPECT_EQ(group->title(), translateString(RowsAndColumnsOverlay::TypeName));
    // Each count is followed by its own margin, rows (0, 2) before columns (1, 3), then the
    // colours and the tolerance. This is not the numeric order of the ids.
    EXPECT_EQ(group->parameterIds(), (QVector<unsigned int> {0, 2, 1, 3, 4, 5, 6}));
}

TEST_F(RowsAndColumns, DividesTheSceneWhenAddedAndFollowsItsParameters)
{
    ViewportController* c = showCanvas();
    ASSERT_NE(c, nullptr);
    const bounds_d scene = c->sceneBounds();
    // The positions below are worked out for a scene from 0 to 300, so a different fixture scene
    // stops the test here instead of failing in every list.
    ASSERT_EQ(scene.x1, 0.0);
    ASSERT_EQ(scene.x2, 300.0);
    RowsAndColumnsOverlay* overlay = addOverlay(c);
    ASSERT_NE(overlay, nullptr);
    expectPositions(overlay->columnSnapPositions(), {0, 20, 50, 80, 100, 120, 150, 180, 200, 220, 250, 280, 300},
                    "columns");
    expectPositions(overlay->columnLines(), {0, 100, 200, 300}, "column lines");
    expectPositions(overlay->columnMarginLines(), {20, 80, 120, 180, 220, 280}, "column margins");
    expectPositions(overlay->rowLines(), {0, 100, 200, 300}, "row lines");

    // No settle() follows the parameter changes: the positions must be rebuilt by the time
    // setParameterValue() returns.
    overlay->setParameterValue(RowsAndColumnsOverlay::ColumnMarginParameter, 0.0);
    EXPECT_TRUE(overlay->columnMarginLines().empty());
    expectPositions(overlay->columnSnapPositions(), {0, 50, 100, 150, 200, 250, 300}, "columns without margin");
    overlay->setParameterValue(RowsAndColumnsOverlay::ColumnCountParameter, 4);
    expectPositions(overlay->columnLines(), {0, 75, 150, 225, 300}, "four columns");
    overlay->setParameterValue(RowsAndColumnsOverlay::RowCountParameter, 2);
    overlay->setParameterValue(RowsAndColumnsOverlay::RowMarginParameter, 10.0);
    // Two rows of 150 with margin 10 give 0, 10, 75 and 140 for the first and 150, 160, 225 and
    // 290 for the second, closed by 300.
    expectPositions(overlay->rowSnapPositions(), {0, 10, 75, 140, 150, 160, 225, 290, 300}, "two rows");
    // Rows and columns do not mix.
    expectPositions(overlay->columnLines(), {0, 75, 150, 225, 300}, "columns kept");

    Color red;
    red.fromQColor(QColor(255, 0, 0, 128));
    overlay->setParameterValue(RowsAndColumnsOverlay::LineColorParameter, QVariant::fromValue(red));
    EXPECT_EQ(overlay->lineColor(), QColor(255, 0, 0, 128));
    overlay->setParameterValue(RowsAndColumnsOverlay::MarginColorParameter, QVariant::fromValue(red));
    EXPECT_EQ(overlay->marginColor(), QColor(255, 0, 0, 128));
    overlay->setParameterValue(RowsAndColumnsOverlay::ToleranceParameter, 8.0);
    EXPECT_EQ(overlay->tolerance(), 8.0);

    // A resized scene divides anew.
    m_scene->resize(size_i(600, 300));
    // The resize is given time to reach the overlay. The column count is still the 4 set above, so
    // 600 units divide into steps of 150.
    settle();
    expectPositions(overlay->columnLines(), {0, 150, 300, 450, 600}, "resized");
}

// A restored count does not pass through the limits an entered one meets, so the cap has to hold
// where positions are built.
TEST_F(RowsAndColumns, CountsFromSavedStateBuildAtMostTheCap)
{
    ViewportController* c = showCanvas();
    ASSERT_NE(c, nullptr);
    RowsAndColumnsOverlay* overlay = addOverlay(c);
    ASSERT_NE(overlay, nullptr);
    // A saved project's overlay record asking for two billion columns and
    // rows, read back by the viewport's state saver.
    const QUuid sceneId = QUuid::createUuid();
    // Keyed by scene, then layer id, then parameter id. The second table holds the enabled flag by
    // scene and layer.
    QHash<QUuid, QHash<QByteArray, QHash<unsigned int, QVariant>>> parameters;
    // One count is stored as a double and the other as an int, so both number types a record may
    // hold are read back.
    parameters[sceneId][RowsAndColumnsOverlay::TypeName] = {{0u, QVariant(2147483647.0)}, {1u, QVariant(2000000000)}};
    QHash<QUuid, QHash<QByteArray, bool>> enabled;
    enabled[sceneId][RowsAndColumnsOverlay::TypeName] = true;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The saver reads the two tables in this order; QDataStream has no field names, so
        // swapping them would make the record unreadable.
        out << parameters << enabled;
    }
    QDataStream in(bytes);
    ViewportStateSaver saver;
    saver.readFromStream(in, QVersionNumber(1, 0, 0));
    saver.restoreOverlayState(sceneId, overlay);
    // The parameter keeps the huge number it was given, which proves that the sizes below come
    // from the cap in the division and not from a corrected parameter.
    EXPECT_GT(overlay->parameterValue(1).toDouble(), 1e9);
    EXPECT_EQ(overlay->columnLines().size(), size_t(RowsAndColumnsOverlay::MaxDivisions) + 1);
    EXPECT_EQ(overlay->rowLines().size(), size_t(RowsAndColumnsOverlay::MaxDivisions) + 1);
    EXPECT_EQ(overlay->columnSnapPositions().size(), size_t(RowsAndColumnsOverlay::MaxDivisions) * 4 + 1);
    EXPECT_NEAR(overlay->columnLines().back(), 300.0, 1e-6);
    // It still snaps and paints.
    QVector<SnapResult> results = snapsOf(overlay, point_d(150.01, 300.5), c);
    EXPECT_FALSE(results.isEmpty());
    QImage image(500, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Declared after the image it paints on, so it is destroyed first. No pixel is checked; it is
    // enough that painting this many lines finishes.
    QPainter painter(&image);
    row_accessor<unsigned char> rows(image.bits(), 500, 400, image.bytesPerLine());
    overlay->paint(&painter, rows, c->transform(), bounds_d(0, 0, 500, 400));
}

TEST_F(RowsAndColumns, SnapsToTheFirstPositionWithinTheToleranceInSceneUnits)
{
    ViewportController* c = showCanvas(2.0, QPoint(10, 10));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->scale(), 2.0);
    RowsAndColumnsOverlay* overlay = addOverlay(c);
    ASSERT_NE(overlay, nullptr);

    // At zoom 2 the five pixels are 2.5 scene units.
    QVector<SnapResult> near = snapsOf(overlay, point_d(102.4, 40), c);
    // 102.4 is 2.4 from the column at 100 and within reach, while 102.6 is 2.6 away and is not. At
    // y 40 the nearest row position is 50, ten units off, so no row joins in.
    ASSERT_EQ(near.size(), 1);
    EXPECT_EQ(near[0].label, QStringLiteral("Column"));
    EXPECT_EQ(near[0].tolerance, 2.5);
    EXPECT_EQ(near[0].point.x, 100.0);
    EXPECT_TRUE(snapsOf(overlay, point_d(102.6, 40), c).isEmpty());

    // Near a column and a row: one result of each.
    QVector<SnapResult> both = snapsOf(overlay, point_d(101, 49), c);
    // The column result comes before the row result. Each moves one coordinate and keeps the
    // other. The distance is signed, point minus position: 101 - 100 = 1 for the column, 49 - 50 =
    // -1 for the row. The angle gives the line's direction, 90 for vertical and 0 for horizontal.
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].kind, 2);
    EXPECT_EQ(both[0].label, QStringLiteral("Column"));
    EXPECT_EQ(both[0].point.x, 100.0);
    EXPECT_EQ(both[0].point.y, 49.0);
    EXPECT_EQ(both[0].reference.x, 101.0);
    EXPECT_EQ(both[0].distance, 1.0);
    EXPECT_EQ(both[0].angle, 90.0);
    EXPECT_EQ(both[1].kind, 2);
    EXPECT_EQ(both[1].label, QStringLiteral("Row"));
    EXPECT_EQ(both[1].point.x, 101.0);
    EXPECT_EQ(both[1].point.y, 50.0);
    EXPECT_EQ(both[1].distance, -1.0);
    EXPECT_EQ(both[1].angle, 0.0);

    // Two positions in reach: the first in list order wins, not the nearest.
    overlay->setParameterValue(RowsAndColumnsOverlay::ColumnMarginParameter, 2.0);
    // With margin 2 the list holds 98 and then 100. From 99.5 they are 1.5 and 0.5 away, both
    // inside 2.5, and 98 is taken because it comes first.
    QVector<SnapResult> first = snapsOf(overlay, point_d(99.5, 40), c);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].point.x, 98.0);

    // Switched off it offers nothing.
    overlay->setEnabled(false);
    // The snap manager is not involved here, so the overlay must itself offer nothing while
    // disabled.
    EXPECT_TRUE(snapsOf(overlay, point_d(101, 49), c).isEmpty());
}

TEST_F(RowsAndColumns, OffersNothingOutsideTheVisiblePart)
{
    // At zoom 4 from (40, 30) the 500 by 400 canvas shows scene x -10 to 115.
    ViewportController* c = showCanvas(4.0, QPoint(40, 30));
    ASSERT_NE(c, nullptr);
    RowsAndColumnsOverlay* overlay = addOverlay(c);
    ASSERT_NE(overlay, nullptr);
    // 249.5 is half a unit from the third column's centre at 250, well inside the tolerance of 5 /
    // 4 = 1.25, so it is refused for lying beyond the visible 115. The same offset at 99.5 does
    // snap.
    EXPECT_TRUE(snapsOf(overlay, point_d(249.5, 40), c).isEmpty());
    EXPECT_EQ(snapsOf(overlay, point_d(99.5, 40), c).size(), 1);
}

TEST_F(RowsAndColumns, SnapsThroughTheViewportWhileEnabledAndInTheStack)
{
    ViewportController* c = showCanvas();
    ASSERT_NE(c, nullptr);
    point_d out;
    c->snap(point_d(98, 40), &out);
    // With nothing to snap to, the point comes back as it went in. This is the baseline for the
    // two later cases in which the overlay must have no effect.
    EXPECT_EQ(out.x, 98.0);

    RowsAndColumnsOverlay* overlay = addOverlay(c);
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isEnabled());
    EXPECT_TRUE(c->snap(point_d(98, 40), &out));
    EXPECT_EQ(out.x, 100.0);

    overlay->setEnabled(false);
    out = point_d();
    c->snap(point_d(98, 40), &out);
    EXPECT_EQ(out.x, 98.0);

    overlay->setEnabled(true);
    // Enabled again before it is removed, so that missing from the stack is the one reason left
    // for not snapping. After removal the test owns the overlay and deletes it through the
    // unique_ptr.
    c->removeLayer(overlay);
    std::unique_ptr<RowsAndColumnsOverlay> removed(overlay);
    // The previous call left 98 in this variable, which is also the value expected next. Clearing
    // it makes sure the result was written by the call below.
    out = point_d();
    c->snap(point_d(98, 40), &out);
    EXPECT_EQ(out.x, 98.0);
}

// What the canvas shows: the lines in the line colour over the scene, the
// margin lines fainter, nothing between them.
TEST_F(RowsAndColumns, PaintsItsLinesOnTheCanvas)
{
    ViewportController* c = showCanvas(1.0, QPoint(40, 30));
    ASSERT_NE(c, nullptr);
    // Taken before the overlay exists, as the reference for every comparison below. The checks
    // look at the change at a pixel, so they need not know the scene's own colours.
    const QImage before = canvases.back()->grab().toImage();
    RowsAndColumnsOverlay* overlay = addOverlay(c);
    ASSERT_NE(overlay, nullptr);
    canvases.back()->repaint();
    settle();
    const QImage after = canvases.back()->grab().toImage();
    auto grey = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)); };
    // Column lines at scene 0, 100, 200, 300 (view 40, 140, 240, 340); a
    // row of the scene at view y 200.
    for (int x : {140, 240}) {
        // Black at alpha 200 takes away about 200 / 255 of the grey beneath, so white 255 drops to
        // about 55, far more than the 100 asked for. Five pixels to the side nothing may change,
        // which keeps the line thin.
        EXPECT_LT(grey(after, x, 200), grey(before, x, 200) - 100) << x;
        EXPECT_EQ(after.pixel(x + 5, 200), before.pixel(x + 5, 200)) << x;
    }
    // Margin lines at scene 20 and 120 are fainter than the lines.
    for (int x : {60, 160}) {
        // Black at alpha 60 takes white down by about 60, more than 20 but much less than a full
        // line does, so these pixels must also stay lighter than the one at 140.
        EXPECT_LT(grey(after, x, 200), grey(before, x, 200) - 20) << x;
        EXPECT_GT(grey(after, x, 200), grey(after, 140, 200)) << x;
    }
    // Row line at scene 100 (view 130), drawn across the canvas.
    EXPECT_LT(grey(after, 90, 130), grey(before, 90, 130) - 100);
    // View x 90 and 330 are scene 50 and 290. Neither has a column or margin line, as centres are
    // snapped to but not drawn, so the darkening comes from the row line.
    EXPECT_LT(grey(after, 330, 130), grey(before, 330, 130) - 100);
}

// Painted beside the same lines drawn with QPainter from the positions.
TEST_F(RowsAndColumns, PaintsWhatQPainterDrawsFromThePositions)
{
    ViewportController* c = showCanvas(1.5, QPoint(33, 21));
    ASSERT_NE(c, nullptr);
    RowsAndColumnsOverlay* overlay = addOverlay(c);
    ASSERT_NE(overlay, nullptr);
    // Seven columns of 300 / 7 at zoom 1.5 land between pixels: the second line falls at 42.857 *
    // 1.5 + 33 = 97.29. This makes the rounding of the overlay visible to the comparison.
    overlay->setParameterValue(RowsAndColumnsOverlay::ColumnCountParameter, 7);
    overlay->setParameterValue(RowsAndColumnsOverlay::RowMarginParameter, 13.0);
    // The overlay is handed the view transform alone, while the expected lines are placed with the
    // hierarchy transform applied as well, so paint() has to bring that part in itself.
    const trans_affine v = c->hierarchyTransform() * c->transform();
    QImage actual(500, 400, QImage::Format_ARGB32_Premultiplied);
    actual.fill(Qt::transparent);
    {
        QPainter painter(&actual);
        row_accessor<unsigned char> rows(actual.bits(), 500, 400, actual.bytesPerLine());
        overlay->paint(&painter, rows, c->transform(), bounds_d(0, 0, 500, 400));
    }
    QImage expected(500, 400, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        // Width 0 and cosmetic: one pixel wide whatever the zoom.
        QPen pen(QColor(0, 0, 0, 200), 0);
        pen.setCosmetic(true);
        // Captures the pen by reference and sets it on every call, because QPainter keeps its own
        // copy: the colour change before the second call takes effect through this setPen().
        auto lines = [&](const Positions& xs, const Positions& ys) {
            painter.setPen(pen);
            // Positions are cut to whole pixels with trunc, so 97.29 is drawn at 97. The lines
            // span the full canvas and not just the scene.
            for (double x : xs)
                painter.drawLine(QLineF(std::trunc(x * v.sx + v.tx), 0, std::trunc(x * v.sx + v.tx), 400));
            for (double y : ys)
                painter.drawLine(QLineF(0, std::trunc(y * v.sy + v.ty), 500, std::trunc(y * v.sy + v.ty)));
        };
        // Lines first, then margins, and columns before rows within each. The colours are
        // translucent and mix where lines cross, so this order is part of the exact comparison.
        lines(overlay->columnLines(), overlay->rowLines());
        pen.setColor(QColor(0, 0, 0, 60));
        lines(overlay->columnMarginLines(), overlay->rowMarginLines());
    }
    EXPECT_EQ(actual, expected);
}

} // namespace rows_and_columns_test
} // namespace krel::test
