#pragma once
// A layout aid over the canvas: the scene's bounds divided into equal rows
// and columns, each with an optional inner margin. It draws the row and
// column lines and the margin lines, and offers the edges, centres and
// margin lines to the viewport's snapping. Counts come back from saved
// overlay state as well as from the parameter views, so the positions are
// built for at most `MaxDivisions` rows and columns, whatever the count.
//
// Threading: GUI thread only, like every viewport layer.

#include "studio/evaluation/snap_source.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/viewport/viewport_layer.h"

#include <QColor>

#include <vector>

namespace krel::standard {

// The positions of one axis: every snap target in order (first edge, then
// per division its start margin, centre, end margin and end edge), the
// division edges, and the margin lines.
struct DivisionPositions
{
    std::vector<double> snaps;
    std::vector<double> lines;
    std::vector<double> margins;
};

class RowsAndColumnsOverlay : public WithParameterRows<ViewportLayer>, public SnapSource
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    // More divisions than this per axis are never built.
    static constexpr int MaxDivisions = 10000;

    enum ParameterId : unsigned int {
        RowCountParameter = 0,
        ColumnCountParameter = 1,
        RowMarginParameter = 2,
        ColumnMarginParameter = 3,
        LineColorParameter = 4,
        MarginColorParameter = 5,
        ToleranceParameter = 6,
    };

    explicit RowsAndColumnsOverlay(QObject* parent = nullptr);
    ~RowsAndColumnsOverlay() override;

    void init() override;
    int category() const override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    void layoutParameters(AbstractParameterModel* model, ParameterLayout* layout) override;
    void removedFromViewport(ViewportController* controller) override;
    void parameterUpdated(unsigned int id, const QVariant& value) override;
    void sceneBoundsDidChange(const bounds_d& bounds) override;
    void addedToViewport(ViewportController* controller) override;

    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;

    // Rebuilds all six position lists from the viewport's scene bounds
    // (empty without a scene) and asks for a redraw.
    void rebuildPositions();
    // The same from the given bounds.
    void rebuildPositions(const bounds_d& bounds);

    // Divides [from, to] into `count` equal parts (clamped to 1 ..
    // MaxDivisions) with `margin` inside each end of every part.
    static DivisionPositions divide(double from, double to, int count, double margin);

    const std::vector<double>& columnSnapPositions() const { return m_columns.snaps; }
    const std::vector<double>& columnLines() const { return m_columns.lines; }
    const std::vector<double>& columnMarginLines() const { return m_columns.margins; }
    const std::vector<double>& rowSnapPositions() const { return m_rows.snaps; }
    const std::vector<double>& rowLines() const { return m_rows.lines; }
    const std::vector<double>& rowMarginLines() const { return m_rows.margins; }
    QColor lineColor() const { return m_lineColor; }
    QColor marginColor() const { return m_marginColor; }
    double tolerance() const { return m_tolerance; }

private:
    int countOf(unsigned int id) const;
    double marginOf(unsigned int id) const;

    DivisionPositions m_columns;
    DivisionPositions m_rows;
    QColor m_lineColor = QColor(0, 0, 0, 200);
    QColor m_marginColor = QColor(0, 0, 0, 60);
    double m_tolerance = 5.0;
};

} // namespace krel::standard
