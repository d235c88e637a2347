/*
 * Turns presses and drags into changes of the scene's pixel selection or of the selected nodes'
 * pixels. mouseDown() picks one of three modes, and mouseMove() and mouseUp() act on that mode
 * until the next press. Drawn shapes only collect points while dragging and are rasterised at the
 * release by commitShape(), whereas painting updates the selection with each dab. A pixel move
 * goes through startPixelMove() and finishPixelMove(), which must stay paired because an undo
 * group may be open between them. The viewport layer reads the points and mode kept here and
 * repaints on toolChanged().
 */
#include "plugins/pixels/tools/raster_select_tool.h"

#include "plugins/pixels/nodes/delete_pixels_node.h"
#include "plugins/pixels/plugin/pixel_node_support.h"
#include "plugins/pixels/tools/raster_select_layer.h"

#include "studio/commands/command_manager.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/node.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/viewport/pixel_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace krel::pixels {

const QByteArray RasterSelectTool::TypeName = QByteArrayLiteral("krel.plugin.tool.raster_select");

namespace {

constexpr unsigned int RasterSelectFeatures = 0x4000;
// RasterSelectLayer::paint() compares marqueeMode() with these values as bare numbers, so both
// places have to change together.
enum : int { RectangleShape = 0, LassoShape = 1, EllipseShape = 2, PaintShape = 3 };

SelectionManager* rasterSelectSelection()
{
    return core::selection();
}

point_d roundedAway(const point_d& p)
{
    // std::round takes halves away from zero.
    return point_d(std::round(p.x), std::round(p.y));
}

point_d snappedScenePoint(const ToolContext& context)
{
    return context.viewport ? context.viewport->snap(context.scenePosition) : context.scenePosition;
}

point_d sceneOffsetOf(const ToolContext& context)
{
    const point_i o = context.viewport ? context.viewport->sceneOffset() : point_i(0, 0);
    return point_d(o.x, o.y);
}

// A black grey raster as large as the shown scene, placed so that canvas
// pixel = scene point + scene offset.
Raster* sceneCanvas(const ToolContext& context, const Scene* scene)
{
    const bounds_d b = context.viewport ? context.viewport->sceneBounds() : bounds_d();
    Raster* canvas = blankSelectionRaster(scene, b.x2 - b.x1, b.y2 - b.y1);
    const point_d offset = sceneOffsetOf(context);
    // The position is the negated offset: with an offset of (20, 10) the canvas sits at (-20,
    // -10), and scene point (5, 5) falls on canvas pixel (25, 15). The caller owns the returned
    // raster.
    canvas->position = point_d(-offset.x, -offset.y);
    return canvas;
}

// Draws the scene's current selection into a canvas at its own place.
void drawSelectionInto(QPainter& painter, const Scene* scene, const point_d& offset)
{
    if (!scene || !scene->hasPixelSelection() || !scene->pixelSelection())
        return;
    const Raster* selection = scene->pixelSelection();
    const QImage image = selection->toQImage();
    if (image.isNull())
        return;
    // Source mode copies the old selection's pixels as they are instead of blending them;
    // SourceOver is put back for the shape the caller draws next.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(selection->position.x + offset.x, selection->position.y + offset.y), image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The integer rectangle a shape's box covers, truncating.
QRectF truncatedBox(double x0, double y0, double w, double h)
{
    return QRectF(detail::truncToInt(x0), detail::truncToInt(y0), detail::truncToInt(w), detail::truncToInt(h));
}

} // namespace

using namespace krel::rows;

const ParameterRow RasterSelectToolRows[] = {{RasterSelectTool::AntialiasParameter, plain("Antialias"), 0, 0, 1}};

RasterSelectTool::RasterSelectTool() : WithParameterRows(RasterSelectToolRows, TypeName)
{
    addParameter(new BoolParameter(AntialiasParameter, true, 0x82, 1));
    setSelectionLayerFeatures(RasterSelectFeatures);
    if (SelectionManager* selection = rasterSelectSelection())
        selection->setSelectionMode(Component(PixelSelectionLayer::PixelSelectionMode));
    setUseContinuousSnapping(true);
    using Codes = QList<HintOption::ActionCode>;
    HelpHint hint;
    hint.options = {HintOption(QStringLiteral("Clear Selection"), Codes{HintOption::LeftClick}),
                    HintOption(QStringLiteral("Draw Selection Shape"), Codes{HintOption::Drag}),
                    HintOption(QStringLiteral("Remove from Selection"), Codes{HintOption::Alt}),
                    HintOption(QStringLiteral("Move Selection"), Codes{HintOption::Ctrl}),
                    HintOption(QStringLiteral("Add to Selection"), Codes{HintOption::Shift})};
    setHint(hint);
}

RasterSelectTool::~RasterSelectTool()
{
    // Ends a move that never saw its release, so the undo group does not outlive the tool that
    // would close it.
    finishPixelMove();
}

Tool* RasterSelectTool::createTool()
{
    return new RasterSelectTool();
}

bool RasterSelectTool::antialias() const
{
    return parameterValue(AntialiasParameter).toBool();
}

int RasterSelectTool::marqueeMode() const
{
    // m_viewport is set by mouseDown() and turns null when the viewport is destroyed; in both
    // cases without one, the shape counts as a rectangle.
    return m_viewport ? m_viewport->marqueeMode() : RectangleShape;
}

int RasterSelectTool::selectionValueAt(const Scene* scene, const point_d& point)
{
    if (!scene || !scene->hasPixelSelection())
        return 0;
    const Raster* raster = scene->pixelSelection();
    if (!raster || !raster->pixelData())
        return 0;
    // Flooring keeps points just left of or above the raster outside it: 4.5 against a position of
    // 5 gives -0.5, which floors to -1 and is rejected, while truncation would give column 0.
    const double fx = std::floor(point.x - raster->position.x);
    const double fy = std::floor(point.y - raster->position.y);
    // Written as a negated "inside" test so that a NaN coordinate, which fails every comparison,
    // also returns 0 and never reaches the integer conversions below.
    if (!(fx >= 0 && fy >= 0 && fx < double(raster->width()) && fy < double(raster->height())))
        return 0;
    const unsigned char* row = raster->pixelData() + quint64(fy) * raster->scanWidth();
    const unsigned int x = unsigned(fx);
    switch (raster->format()) {
    case Gray8: return row[x];
    case Gray16: {
        quint16 word = 0;
        // A 16-bit selection returns its full word, up to 65535, not a value scaled to 0..255; the
        // callers here only test whether it is above 0.
        std::memcpy(&word, row + 2 * x, sizeof word);
        return word;
    }
    default:
        // A colour selection counts by its first channel.
        return row[x * raster->pitch()];
    }
}

QCursor RasterSelectTool::cursor(CursorStyle) const
{
    return QCursor(m_hoveringSelection ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

int RasterSelectTool::hoverMove(const ToolContext& context)
{
    const Scene* scene = context.viewport ? context.viewport->scene() : nullptr;
    const bool hovering = selectionValueAt(scene, context.scenePosition) > 0;
    // The cursor is refreshed only when the hover state flips, not on each pointer move.
    if (hovering != m_hoveringSelection) {
        m_hoveringSelection = hovering;
        updateCursor();
    }
    return 1;
}

bool RasterSelectTool::keyDown(const ToolContext& context)
{
    if (context.key != Qt::Key_Delete)
        return false;
    const Scene* scene = context.viewport ? context.viewport->scene() : nullptr;
    SelectionManager* selection = rasterSelectSelection();
    if (!scene || !scene->hasPixelSelection() || !selection)
        return false;
    const QList<Node*> nodes = selection->currentNodeSelection();
    if (nodes.isEmpty())
        return false;
    // With a scene node as the only selected node the key is reported as handled, but no delete
    // node is created.
    if (nodes.size() == 1 && nodes.first() && (nodes.first()->attributes() & Node::SceneAttribute))
        return true;
    if (CommandManager* commands = core::commands())
        commands->executeCommand(DeletePixelsNode::IdType, {});
    return true;
}

int RasterSelectTool::mouseDown(const ToolContext& context)
{
    // Stored before anything else because marqueeMode() and startPixelMove() below both read
    // m_viewport.
    m_viewport = context.viewport;
    Scene* scene = context.viewport ? context.viewport->scene() : nullptr;
    const bool adding = context.modifiers & Qt::ShiftModifier;
    const bool removing = context.modifiers & Qt::AltModifier;
    const bool hasSelection = scene && scene->hasPixelSelection();

    m_mode = DrawMode;
    // Shift or Alt forces drawing even when the press is inside the selection. Without them, a
    // press on a selected pixel moves the pixels, or the outline with Ctrl, and a press elsewhere
    // starts a new shape.
    if (hasSelection && !adding && !removing) {
        m_originAtPress = scene->pixelSelection()->position;
        if (selectionValueAt(scene, context.scenePosition) > 0)
            m_mode = (context.modifiers & Qt::ControlModifier) ? MoveOutlineMode : MovePixelsMode;
    }
    if (m_mode == MovePixelsMode)
        startPixelMove();

    // The canvas the dabs build on is prepared once per stroke: black for a new selection, or
    // holding the current one when adding or removing. The selection is drawn through the QImage,
    // so this depends on toQImage() sharing the canvas's pixels.
    if (m_mode == DrawMode && marqueeMode() == PaintShape) {
        std::unique_ptr<Raster> canvas(sceneCanvas(context, scene));
        if (hasSelection && (adding || removing)) {
            QImage image = canvas->toQImage();
            if (!image.isNull()) {
                QPainter painter(&image);
                drawSelectionInto(painter, scene, sceneOffsetOf(context));
            }
        }
        m_paintCanvas = *canvas;
    }

    m_startPoint = roundedAway(snappedScenePoint(context));
    m_lassoPoints.clear();
    m_lassoPoints.append(m_startPoint);
    m_currentPoint = m_startPoint;
    emit toolChanged();
    return 1;
}

void RasterSelectTool::startPixelMove()
{
    m_targets.clear();
    SelectionManager* selection = rasterSelectSelection();
    // With no node selected there are no targets, and dragPixelMoveTargets() then leaves the pixel
    // selection where it is too.
    if (!selection || selection->currentNodeSelection().isEmpty())
        return;
    UndoManager* undo = UndoManager::current();
    // Must be read before the nodes are appended. If a group was already open and is still the
    // current one afterwards, the pointers match and m_groupOpen stays false, leaving that group
    // to whoever opened it.
    const UndoGroup* before = undo ? undo->openGroup() : nullptr;
    m_targets = appendPixelMoveTargets(true);
    // Only a group this press opened is ours to close.
    m_groupOpen = undo && undo->openGroup() && undo->openGroup() != before;
    // Covers a viewport that closes in mid-drag. The connection is never removed, so
    // UniqueConnection keeps later drags in the same viewport from adding more.
    if (m_groupOpen && m_viewport)
        connect(m_viewport.data(), &QObject::destroyed, this, &RasterSelectTool::finishPixelMove, Qt::UniqueConnection);
}

void RasterSelectTool::finishPixelMove()
{
    if (!m_targets.isEmpty()) {
        QList<Node*> moved;
        for (const PixelMoveTarget& target : qAsConst(m_targets))
            moved.append(target.node);
        // Both the target list and m_groupOpen are reset before the calls that use them up, so a
        // second or nested call finds nothing left to do. The selection is changed while the group
        // is still open.
        m_targets.clear();
        if (SelectionManager* selection = rasterSelectSelection())
            selection->setSelection(moved, SelectionReplace);
    }
    if (m_groupOpen) {
        m_groupOpen = false;
        if (UndoManager* undo = UndoManager::current())
            undo->endGroup();
    }
}

int RasterSelectTool::mouseMove(const ToolContext& context)
{
    switch (m_mode) {
    case DrawMode:
    case MoveOutlineMode: {
        const point_d p = snappedScenePoint(context);
        // Lasso points after the first keep their snapped fractions; only m_currentPoint, which
        // rectangles, ellipses and dabs use, is rounded to whole units.
        m_lassoPoints.append(p);
        m_currentPoint = roundedAway(p);
        if (m_mode == MoveOutlineMode) {
            placeOutline(context);
            break;
        }
        if (marqueeMode() == PaintShape)
            paintDab(context);
        emit toolChanged();
        break;
    }
    case MovePixelsMode: dragPixelMoveTargets(m_targets, context); break;
    default: break;
    }
    return 1;
}

void RasterSelectTool::placeOutline(const ToolContext& context)
{
    Scene* scene = context.viewport ? context.viewport->scene() : nullptr;
    if (!scene || !scene->pixelSelection())
        return;
    // Works from the origin at the press and moves by what is still missing, so repeated calls do
    // not add up. With an origin of 10 and a drag of 3.6 the goal is 14; an outline now at 13
    // moves by 1, and the call at the release then moves it by 0.
    const point_d drag = roundedAway(context.sceneDeltaFromPress);
    const point_d wanted(m_originAtPress.x + drag.x, m_originAtPress.y + drag.y);
    const point_d now = scene->pixelSelection()->position;
    scene->translatePixelSelection(point_d(wanted.x - now.x, wanted.y - now.y));
}

void RasterSelectTool::paintDab(const ToolContext& context)
{
    Scene* scene = context.viewport ? context.viewport->scene() : nullptr;
    if (!scene || m_paintCanvas.isNull())
        return;
    const point_d offset = sceneOffsetOf(context);
    const int x = detail::truncToInt(m_currentPoint.x + offset.x);
    const int y = detail::truncToInt(m_currentPoint.y + offset.y);
    const int r = context.viewport ? context.viewport->paintSelectionRadius() : 1;
    QImage image = m_paintCanvas.toQImage();
    if (image.isNull())
        return;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        // Alt is read at each dab, so it can switch between erasing and painting within a stroke,
        // while the canvas's starting content was settled at the press.
        painter.setBrush((context.modifiers & Qt::AltModifier) ? Qt::black : Qt::white);
        painter.drawEllipse(QRectF(x - r, y - r, 2.0 * r, 2.0 * r));
    }
    // The block above ends the painter before the canvas is copied. The scene gets a new Raster
    // each time, and m_paintCanvas stays here to collect the next dab, so each selection set holds
    // the whole stroke so far.
    scene->setPixelSelection(new Raster(m_paintCanvas));
}

int RasterSelectTool::mouseUp(const ToolContext& context)
{
    switch (m_mode) {
    case MovePixelsMode: finishPixelMove(); break;
    case MoveOutlineMode: placeOutline(context); break;
    case DrawMode: commitShape(context); break;
    default: break;
    }
    return 2;
}

void RasterSelectTool::commitShape(const ToolContext& context)
{
    Scene* scene = context.viewport ? context.viewport->scene() : nullptr;
    if (!scene)
        return;
    const double moved = std::hypot(context.viewDeltaFromPress.x, context.viewDeltaFromPress.y);
    // Measured in view units, so what counts as a click does not depend on the zoom. A click
    // replaces the selection with a 0 by 0 raster, whichever shape is active.
    if (moved < 1.0) {
        scene->setPixelSelection(new Raster(0, 0, scene->colorDepth() != 0 ? Gray16 : Gray8, Color()));
    } else {
        if (context.viewport)
            context.viewport->clearSnap();
        // A painted stroke needs no work here, since paintDab() has already handed its result to
        // the scene.
        if (marqueeMode() != PaintShape) {
            std::unique_ptr<Raster> canvas(sceneCanvas(context, scene));
            QImage image = canvas->toQImage();
            if (!image.isNull()) {
                const bool adding = context.modifiers & Qt::ShiftModifier;
                const bool removing = context.modifiers & Qt::AltModifier;
                const point_d offset = sceneOffsetOf(context);
                QPainter painter(&image);
                // The old selection has to go in before the shape, so that white adds to it or
                // black cuts from it. With neither modifier the canvas stays black and the shape
                // replaces the selection.
                if (adding || removing)
                    drawSelectionInto(painter, scene, offset);
                painter.setRenderHint(QPainter::Antialiasing, antialias());
                painter.setPen(Qt::NoPen);
                painter.setBrush(removing ? Qt::black : Qt::white);
                const point_d s(m_startPoint.x + offset.x, m_startPoint.y + offset.y);
                const point_d c(m_currentPoint.x + offset.x, m_currentPoint.y + offset.y);
                switch (marqueeMode()) {
                case LassoShape: {
                    QPolygonF polygon;
                    for (const point_d& p : qAsConst(m_lassoPoints))
                        polygon.append(QPointF(p.x + offset.x, p.y + offset.y));
                    painter.drawPolygon(polygon, Qt::OddEvenFill);
                    break;
                }
                case EllipseShape: {
                    // The start point is the centre and the pointer a corner of the box. From (10,
                    // 10) to (6, 13) the box starts at (6, 7) and is 8 wide and 6 high; the
                    // minimum keeps the size positive for a drag in any direction.
                    const double x0 = std::min(2 * s.x - c.x, c.x);
                    const double y0 = std::min(2 * s.y - c.y, c.y);
                    painter.drawEllipse(truncatedBox(x0, y0, 2 * std::fabs(c.x - s.x), 2 * std::fabs(c.y - s.y)));
                    break;
                }
                default:
                    // A drag from (12, 9) back to (5, 4) gives the box at (5, 4), 7 wide and 5
                    // high.
                    painter.drawRect(truncatedBox(std::min(s.x, c.x), std::min(s.y, c.y), std::fabs(c.x - s.x),
                                                  std::fabs(c.y - s.y)));
                    break;
                }
            }
            // The painter and image are gone by now, and release() gives up the canvas so the
            // unique_ptr does not delete what the scene was given.
            scene->setPixelSelection(canvas.release());
        }
    }
    // Equal start and current points make the layer draw nothing, so this must come before the
    // signal whose redraw removes the outline.
    m_startPoint = m_currentPoint;
    m_lassoPoints.clear();
    emit toolChanged();
}

ViewportLayer* RasterSelectTool::createGizmoLayer()
{
    auto* layer = new RasterSelectLayer(this);
    connect(this, &RasterSelectTool::toolChanged, layer, &RasterSelectLayer::toolChanged);
    return layer;
}

} // namespace krel::pixels
