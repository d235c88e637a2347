#pragma once
// What the drawing nodes and their tool modifiers share.
//
// The drawing state travels inside the graphic from node to node: the top
// graphic names the graphic being drawn in (its active graphic id), and
// that graphic holds the active point and the pending handles. Every
// drawing node reads and writes the point state on the graphic the id
// resolves to, so a drawing inside a child continues where it left off.

#include "studio/tools/tool_modifier.h"

#include "kernel/geometry/graphic_id.h"
#include "kernel/geometry/primitives.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/graphic/span.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <vector>

namespace krel {
class Graphic;
class Node;
class trans_affine;
struct SnapResult;
struct ToolContext;
} // namespace krel

namespace krel::shapes {

// Option lists and labels of the drawing nodes.
enum DrawSpanType : int { DrawLine = 0, DrawCurve = 1 };
enum DrawActiveMode : int { DrawingEnds = 0, DrawingStays = 1, DrawingContinues = 2 };
QStringList drawSpanTypeOptions();
QStringList drawActiveModeOptions();
// A text the drawing nodes share, by its name under their common key.
QString drawingText(const char* name);

// The graphic the top graphic's active graphic id names; null when the id
// names nothing in the hierarchy.
Graphic* activeGraphicOf(Graphic& top);

// A point selection of `index` in the graphic `id`.
GraphicMask pointSelection(const GraphicId& id, std::uint32_t index);

// The span from point `from` to point `to` of `g`: straight, or for curves
// leaving with `out` and arriving with the negated `in`.
Span drawnSpan(const Graphic& g, std::uint32_t from, std::uint32_t to, bool curve, const point_d& out,
               const point_d& in);

// Adds `span` to the segment `segment` (NoIndex: as a new segment of its
// own): prepended reversed when its start is the segment's start, else
// appended, so the segment keeps one direction. Answers whether it went
// into an existing segment.
bool addDrawnSpan(Graphic& g, Span span, std::uint32_t segment, bool atStart);

// Two open segments that meet at `point` become one; answers whether they
// did.
bool mergeAtPoint(Graphic& g, std::uint32_t point);

// Recalculates the graphic drawn in and, when it is a child, the top
// graphic and its bounds with the children.
void finishDrawing(Graphic& top, Graphic& drawn);

// The unit vector of `v`, or (0, 0) for a zero vector.
point_d unitVectorOf(const point_d& v);

// Parameter values as points; anything that is not a point reads (0, 0).
point_d pointOfVariant(const QVariant& value);
QVariant pointVariant(const point_d& p);
point_d nodePoint(const Node* node, unsigned int id);

// The tool context's scene position (or `p`) snapped by its viewport; the
// point itself without one.
point_d snappedPoint(const ToolContext& context, const point_d& p);
// `p` moved onto the nearest of the lines through `origin` at 0, 45, 90
// and 135 degrees.
point_d constrainedPoint(const point_d& origin, const point_d& p);
// Where a drag puts its point: the pointer less `grabOffset` (how far from
// the grabbed component the press was), snapped, and with Shift held moved
// onto the angle lines through `origin`.
point_d draggedPoint(const ToolContext& context, const point_d& origin, const point_d& grabOffset = point_d(0.0, 0.0));
// An offset dragged out: with Shift held only the axis along which the
// pointer went further on screen since the press stays, else `v` itself.
point_d axisLockedOffset(const ToolContext& context, point_d v);

// Maps the space of the graphic under the tool into the scene: its
// transform, under its scene's transform when it has one.
trans_affine pickedGraphicToScene(const ToolContext& context);
// The inverse: scene positions into the picked graphic's space.
trans_affine sceneToPickedGraphic(const ToolContext& context);
// The handle dragged out of `anchor`: the pointer mapped by `toGraphic`,
// snapped, and with Shift held constrained to the angle lines through
// `anchor`, less the anchor.
point_d draggedHandle(const ToolContext& context, const trans_affine& toGraphic, const point_d& anchor);
// The curve handle pulled out of the node's point `pos`: the snapped
// pointer mapped by `toGraphic`, less the point, and with Shift held turned
// onto the nearest angle line.
point_d pulledHandle(const ToolContext& context, const trans_affine& toGraphic, const point_d& pos);

// Live values in the floating tool feedback: "X:" and "Y:" with the
// viewport's unit conversion, or one text. Nothing without a GUI.
void showPositionFeedback(const ToolContext& context, const point_d& p);
void showTextFeedback(const QString& text);
// "X:" and "Y:" with the plain numbers.
void showOffsetFeedback(const point_d& d);
void clearFeedback();
// A number as the feedback writes it ('g', 6 significant digits).
QString feedbackNumber(double value);
// "Curve: x: … y: …".
QString curveFeedback(const point_d& h);

// Angle guides through each anchor at 0, 45, 90 and 135 degrees that pass
// closer than 5 scene units to the query point, in that order: line guides
// referred to the query point.
void appendAngleGuides(const std::vector<point_d>& anchors, const point_d& query, QVector<SnapResult>& results);
// The same guides of the snap kind `kind`, referred to their anchor where
// `anchorReference` says so.
void appendAngleGuides(const std::vector<point_d>& anchors, const point_d& query, QVector<SnapResult>& results,
                       int kind, bool anchorReference);

// A drag of a drawing or move node: the release takes down the feedback the
// drag showed and ends the gesture.
class DrawingModifier : public ToolModifier
{
public:
    // `node` is the node the drag edits; a modifier that keeps a node of
    // its own kind leaves it null.
    explicit DrawingModifier(Node* node = nullptr) : m_node(node) {}

    int mouseReleaseEvent(const ToolContext& context) override;

protected:
    Node* editedNode() const { return m_node; }
    // For a modifier about to take its node out: it edits nothing more.
    void forgetEditedNode() { m_node = nullptr; }

private:
    Node* m_node;
};

// A drag that reads the held keys: pressing or releasing one redoes the
// drag where the pointer is, so Shift and Alt take effect without a move.
class KeyedDrawingModifier : public DrawingModifier
{
public:
    using DrawingModifier::DrawingModifier;

    void keyPressEvent(const ToolContext& context) override;
    void keyReleaseEvent(const ToolContext& context) override;
};

} // namespace krel::shapes
