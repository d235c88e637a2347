#pragma once
// Extrudes the selected part of a vector graphic along a direction: every
// graphic of the hierarchy gets a translated copy of its own outline merged
// in, and each selected point is joined to its translated twin by a line.
// Curve spans of the outline are first cut where their tangent runs
// parallel to the direction, so that the side lines start at the
// silhouette. The base can be inset first, and the result split at its
// self-intersections.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include <QVector>

#include <cstdint>

namespace krel {
class Span;
} // namespace krel

namespace krel::shapes {

// A cut to make: a span (numbered in its graphic) and where along it.
struct InsertData
{
    std::uint32_t spanIndex = 0;
    double t = 0.0;
};

class VirudiExtrudeNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        DirectionParameter = 4,
        SelfIntersectParameter = 5,
        RemoveInternalParameter = 6, // stored only
        InsetParameter = 7,
    };

    VirudiExtrudeNode();

    void addOwnParameters() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;

    // The first chord k -> k + 1 (k from `start` on, in steps of 1/`steps`,
    // the chord before `start` first) that runs parallel to the direction
    // `angle` within `tolerance`: its middle parameter and k.
    bool findNormal(const Span& span, double angle, double tolerance, int steps, int start, double* t,
                    int* index) const;
    // Where a curve span's tangent runs parallel to `angle`, found coarse to
    // fine; false for lines, for spans without such a place and for places
    // too near either end.
    bool splitParameter(const Span& span, double angle, double* t) const;
};

} // namespace krel::shapes
