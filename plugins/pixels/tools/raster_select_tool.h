#pragma once
// The tool that draws the scene's pixel selection on the canvas: a
// rectangle, lasso, ellipse or painted brush (the viewport's marquee mode)
// replaces, adds to (Shift) or removes from (Alt) the selection; a drag
// inside the selection moves its outline (Ctrl) or the selected pixels of
// the selected nodes, through transform-pixels nodes appended to them.
//
// A pixel move is one undo step: the group the node creation opens at the
// press stays open for the "Position" changes of the drag and closes at
// the release, or when the drag is cut short (the tool goes away or the
// viewport closes), so no group is ever left open.
//
// Threading: GUI thread only.

#include "plugins/pixels/tools/pixel_move.h"

#include "studio/parameters/parameter_rows.h"
#include "studio/tools/tool.h"

#include "kernel/geometry/primitives.h"
#include "kernel/raster/raster.h"

#include <QList>
#include <QPointer>
#include <QVector>

namespace krel {

class Node;
class Scene;
class ViewportController;

} // namespace krel

namespace krel::pixels {

class RasterSelectTool : public WithParameterRows<Tool>
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    enum : unsigned int { AntialiasParameter = 0 };
    enum Mode : int { DrawMode = 0, MoveOutlineMode = 1, MovePixelsMode = 2 };

    RasterSelectTool();
    // Closes the undo group of a pixel move still in progress.
    ~RasterSelectTool() override;
    // The caller (the tool manager) owns the tool.
    static Tool* createTool();

    QCursor cursor(CursorStyle style) const override;
    bool keyDown(const ToolContext& context) override;
    int mouseDown(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;
    int hoverMove(const ToolContext& context) override;
    ViewportLayer* createGizmoLayer() override;

    // What the viewport layer draws from.
    int mode() const { return m_mode; }
    point_d startPoint() const { return m_startPoint; }
    point_d currentPoint() const { return m_currentPoint; }
    const QVector<point_d>& lassoPoints() const { return m_lassoPoints; }
    int marqueeMode() const;
    bool isHoveringSelection() const { return m_hoveringSelection; }
    bool isMovingPixels() const { return m_groupOpen; }

    // The grey value of the scene's pixel selection under a scene point; 0
    // outside it and without a selection.
    static int selectionValueAt(const Scene* scene, const point_d& point);

signals:
    void toolChanged();

private:
    void startPixelMove();
    // Selects the moved nodes and closes the undo group; harmless when no
    // move is in progress.
    void finishPixelMove();
    void placeOutline(const ToolContext& context);
    void paintDab(const ToolContext& context);
    void commitShape(const ToolContext& context);
    bool antialias() const;

    QList<PixelMoveTarget> m_targets;
    Raster m_paintCanvas;
    QVector<point_d> m_lassoPoints;
    point_d m_originAtPress;
    point_d m_startPoint;
    point_d m_currentPoint;
    int m_mode = DrawMode;
    bool m_hoveringSelection = false;
    bool m_groupOpen = false;
    QPointer<ViewportController> m_viewport;
};

} // namespace krel::pixels
