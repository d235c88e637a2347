// The spreadsheet panel's four tables on graphics made here, watched by
// Qt's item model tester: row counts change at the top of the table, every
// cell is announced afterwards, and nothing typed into a cell is kept.

#include "plugins/shapes/panels/spreadsheet_models.h"

#include "support/log_capture.h"

#include "kernel/graphic/graphic.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace spreadsheet_models_test {

// Builds a graphic of lone points in the order given, with no segments, so that row r of the point
// table can be checked against the r-th pair of the list.
Graphic pointsOnly(const std::vector<point_d>& points)
{
    Graphic g;
    for (const point_d& p : points)
        g.addPoint(p);
    g.recalculate();
    return g;
}

// Open segments of the given span counts, each on points of its own; the
// spans of a segment alternate curve and line, a curve's controls set.
Graphic segmentsOf(const std::vector<int>& spanCounts)
{
    Graphic g;
    for (int count : spanCounts) {
        std::vector<Span> spans;
        // The number of segments made so far is the height of the next one, so segments lie at y =
        // 0, 1, 2 and no two share a position.
        const double y = double(g.segments.size());
        // A segment of n spans takes n + 1 points. With {5, 3} the first segment holds points 0 to
        // 5 and the second points 6 to 9; the expected cells below rest on this numbering.
        std::uint32_t b = g.addPoint(point_d(0, y));
        for (int i = 0; i < count; ++i) {
            // The end of one span is the start of the next, which keeps the spans of a segment
            // joined.
            const std::uint32_t a = b;
            b = g.addPoint(point_d(10.0 * (i + 1), y));
            // The parity starts anew in each segment, so {2, 1} gives a curve and a line, then a
            // curve again.
            if (i % 2 == 0)
                spans.emplace_back(0, a, b, g.points[a], vector_d(1.5, -2), vector_d(-3, 4.25), g.points[b]);
            else
                spans.emplace_back(0, a, b, g.points[a], g.points[b]);
        }
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

// What the item model tester reported.
QStringList testerFailures(const LogCapture& log)
{
    // Qt's tester logs a broken rule as a warning whose text holds FAIL, so other captured
    // messages are passed over.
    QStringList out;
    for (const QString& m : log.messages())
        if (m.contains(QStringLiteral("FAIL")))
            out << m;
    return out;
}

QStringList horizontalHeaders(const QAbstractItemModel& model)
{
    QStringList out;
    for (int c = 0; c < model.columnCount(); ++c)
        out << model.headerData(c, Qt::Horizontal).toString();
    return out;
}

// Checks the four tables before they are given a graphic: the columns and headers are there from
// the start, while the row count is 0 and the graphic is null.
TEST(SpreadsheetModels, EachTableHasItsComponentAndHeaders)
{
    struct Case
    {
        // The factory hands back a bare pointer; the shared pointer deletes the model when the
        // cases go.
        std::shared_ptr<BaseSpreadsheetModel> model;
        Component component;
        QStringList headers;
    };
    const Case cases[] = {
        {std::shared_ptr<BaseSpreadsheetModel>(newSpreadsheetModel(PointComponent)), PointComponent, {"X", "Y"}},
        {std::shared_ptr<BaseSpreadsheetModel>(newSpreadsheetModel(SpanComponent)),
         SpanComponent,
         {"Pt A", "Out.X", "Out.Y", "In.X", "In.Y", "Pt B", "Type"}},
        {std::shared_ptr<BaseSpreadsheetModel>(newSpreadsheetModel(SegmentComponent)),
         SegmentComponent,
         {"Start Pt", "End Pt", "Start Span", "End Span", "Span Count"}},
        {std::shared_ptr<BaseSpreadsheetModel>(newSpreadsheetModel(PathComponent)), PathComponent, {"Segments", "Interior"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.component));
        EXPECT_EQ(c.model->component(), c.component);
        EXPECT_EQ(horizontalHeaders(*c.model), c.headers);
        EXPECT_EQ(c.model->rowCount(), 0);
        EXPECT_EQ(c.model->graphic(), nullptr);
        // Rows are numbered from 0, and the number is given even while the table has no rows. Qt's
        // own numbering would answer 4 for section 3.
        EXPECT_EQ(c.model->headerData(3, Qt::Vertical).toString(), QStringLiteral("3"));
        EXPECT_EQ(c.model->headerData(0, Qt::Horizontal, Qt::ToolTipRole), QVariant());
    }
    // Beyond the columns: an empty text, in the path table the item model's
    // own numbering.
    EXPECT_EQ(cases[0].model->headerData(5, Qt::Horizontal), QVariant(QString()));
    // QAbstractItemModel answers section + 1 as an integer, hence 6 for section 5, where the point
    // table gives an empty string.
    EXPECT_EQ(cases[3].model->headerData(5, Qt::Horizontal), QVariant(6));
    // A component no table lists makes none.
    EXPECT_EQ(newSpreadsheetModel(LayerComponent), nullptr);
}

// Takes one table through 0, 4, 6, 3, 3 and 0 rows. The spies keep counting throughout, so each
// later expectation names the running total and not the signals of a single step.
TEST(SpreadsheetModels, PointRowsFollowEachNewGraphicWithTheTesterClean)
{
    // dataChanged carries its roles as a QVector<int>; the type has to be known to Qt's meta
    // system for the spy to record that argument.
    qRegisterMetaType<QVector<int>>();
    const std::unique_ptr<BaseSpreadsheetModel> table(newSpreadsheetModel(PointComponent));
    BaseSpreadsheetModel& model = *table;
    // The capture is made before the tester and outlives it, so what the tester finds in its
    // constructor is caught as well.
    LogCapture log;
    // In warning mode a broken rule is logged and the test runs on; the log is examined at the
    // end.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    const Graphic four = pointsOnly({{1.5, 2}, {3, 4}, {5, 6}, {7.25, -8}});
    model.setGraphic(&four);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.data(model.index(3, 0)), QVariant(7.25));
    EXPECT_EQ(model.data(model.index(3, 1), Qt::EditRole), QVariant(-8.0));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ToolTipRole), QVariant());
    EXPECT_EQ(model.data(QModelIndex()), QVariant());
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 3);
    // The copy is the table's own.
    EXPECT_NE(model.graphic(), &four);
    // The number of announcements is left open. What counts is that the last one spans the whole
    // table, here (0, 0) to (3, 1).
    ASSERT_GE(changed.size(), 1);
    EXPECT_EQ(changed.last()[0].toModelIndex(), model.index(0, 0));
    EXPECT_EQ(changed.last()[1].toModelIndex(), model.index(3, 1));

    // Two points more, taken on at the top.
    const Graphic six = pointsOnly({{-1, -1}, {-2, -2}, {1.5, 2}, {3, 4}, {5, 6}, {7.25, -8}});
    // Going from 4 to 6 rows inserts rows 0 to 1, whichever points are new. Old rows then hold
    // other points than before, which is why the last announcement must again reach the bottom
    // cell.
    model.setGraphic(&six);
    EXPECT_EQ(model.rowCount(), 6);
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[1][1].toInt(), 0);
    EXPECT_EQ(inserted[1][2].toInt(), 1);
    EXPECT_EQ(changed.last()[1].toModelIndex(), model.index(5, 1));
    EXPECT_EQ(model.data(model.index(1, 1)), QVariant(-2.0));

    // Three fewer, given up at the top; the same count changes no rows.
    const Graphic three = pointsOnly({{3, 4}, {5, 6}, {7.25, -8}});
    model.setGraphic(&three);
    // The second call finds 3 rows and needs 3, so the removals stay at one, of rows 0 to 2, and
    // the insertions stay at two.
    model.setGraphic(&three);
    EXPECT_EQ(model.rowCount(), 3);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 2);
    EXPECT_EQ(inserted.size(), 2);

    // Taking the graphic away is done by a model reset. The count of one below also shows that the
    // four calls before it reset nothing.
    model.setGraphic(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.graphic(), nullptr);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_TRUE(testerFailures(log).isEmpty()) << testerFailures(log).join(QLatin1Char('\n')).toStdString();
}

TEST(SpreadsheetModels, SpanRowsShowEndsControlsAndType)
{
    const std::unique_ptr<BaseSpreadsheetModel> table(newSpreadsheetModel(SpanComponent));
    BaseSpreadsheetModel& model = *table;
    // Segment 0 has points 0 to 2 and spans 0 and 1, segment 1 has points 3 and 4 and span 2. The
    // table lists the spans of both segments one after another.
    const Graphic g = segmentsOf({2, 1});
    model.setGraphic(&g);
    ASSERT_EQ(model.rowCount(), 3);
    auto row = [&](int r) {
        QVariantList out;
        for (int c = 0; c < model.columnCount(); ++c)
            out << model.data(model.index(r, c));
        return out;
    };
    EXPECT_EQ(row(0), (QVariantList {0u, 1.5, -2.0, -3.0, 4.25, 1u, QStringLiteral("Curve")}));
    // A line has no control vectors to show, so its four control cells read zero and are not left
    // empty.
    EXPECT_EQ(row(1), (QVariantList {1u, 0.0, 0.0, 0.0, 0.0, 2u, QStringLiteral("Line")}));
    EXPECT_EQ(row(2), (QVariantList {3u, 1.5, -2.0, -3.0, 4.25, 4u, QStringLiteral("Curve")}));
}

TEST(SpreadsheetModels, SegmentRowsCountTheirSpansFromTheirFirstSpan)
{
    const std::unique_ptr<BaseSpreadsheetModel> table(newSpreadsheetModel(SegmentComponent));
    BaseSpreadsheetModel& model = *table;
    LogCapture log;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // The second segment starts after 6 points and 5 spans: its points run from 6 to 9 and its
    // spans from 5 to 5 + 3 - 1 = 7.
    const Graphic g = segmentsOf({5, 3});
    model.setGraphic(&g);
    ASSERT_EQ(model.rowCount(), 2);
    auto cell = [&](int r, int c) { return model.data(model.index(r, c)); };
    EXPECT_EQ(cell(1, 0), QVariant(6u));
    EXPECT_EQ(cell(1, 1), QVariant(9u));
    EXPECT_EQ(cell(1, 2), QVariant(5u));
    EXPECT_EQ(cell(1, 3), QVariant(7u));
    EXPECT_EQ(cell(1, 4), QVariant(3));
    EXPECT_EQ(cell(0, 3), QVariant(4u));
    EXPECT_TRUE(testerFailures(log).isEmpty()) << testerFailures(log).join(QLatin1Char('\n')).toStdString();
}

TEST(SpreadsheetModels, PathRowsJoinTheirSegmentsWithReversedOnesNegative)
{
    PathSpreadsheetModel model;
    Graphic g = segmentsOf({1, 1, 1, 1});
    // Clears whatever paths the graphic already has, so the table's two rows are exactly the paths
    // put together here.
    g.paths.clear();
    Path path(&g);
    path.addIndex(0, false);
    path.addIndex(3, true);
    path.orientation = true;
    g.paths.push_back(path);
    Path single(&g);
    // This path leaves its orientation untouched, and the Interior cell of row 1 is expected to
    // read false.
    single.addIndex(2, false);
    g.paths.push_back(single);
    model.setGraphic(&g);
    ASSERT_EQ(model.rowCount(), 2);
    // Segment 3 was added as reversed and shows as -3; the indices are joined by a comma without a
    // space.
    EXPECT_EQ(model.data(model.index(0, 0)), QVariant(QStringLiteral("0,-3")));
    EXPECT_EQ(model.data(model.index(0, 1)), QVariant(true));
    EXPECT_EQ(model.data(model.index(1, 0)), QVariant(QStringLiteral("2")));
    EXPECT_EQ(model.data(model.index(1, 1)), QVariant(false));
}

TEST(SpreadsheetModels, CellsAreReadOnlyAndTypedValuesAreNotKept)
{
    const std::unique_ptr<BaseSpreadsheetModel> table(newSpreadsheetModel(PointComponent));
    BaseSpreadsheetModel& model = *table;
    const Graphic g = pointsOnly({{1, 2}});
    model.setGraphic(&g);
    const QModelIndex x = model.index(0, 0);
    EXPECT_EQ(model.flags(x), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    // Made after the graphic is set, so the announcement of the new rows is not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // An edit is reported as accepted and its one cell is announced, yet the value is dropped; a
    // view that reads the cell again gets 1.0.
    EXPECT_TRUE(model.setData(x, 99.0, Qt::EditRole));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), x);
    EXPECT_EQ(changed[0][1].toModelIndex(), x);
    // Outside the edit role the call is refused.
    EXPECT_FALSE(model.setData(x, 99.0, Qt::DisplayRole));
    EXPECT_EQ(model.data(x), QVariant(1.0));
    EXPECT_EQ(model.graphic()->points[0].x, 1.0);
}

} // namespace spreadsheet_models_test
} // namespace krel::test
