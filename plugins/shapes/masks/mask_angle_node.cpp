/*
 * Selects the corners of outlines by comparing the headings into and out of each on-curve point.
 * For every path that is not skipped, evaluation collects the points in travel order, drops the
 * closing repeat and treats the rest as a ring. Turns above the threshold are then marked in the
 * mask of the graphic that owns the path, so nested graphics keep separate point indices.
 */
#include "plugins/shapes/masks/mask_angle_node.h"

#include "plugins/shapes/masks/mask_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/double_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"

#include <cmath>

namespace krel::shapes {

const QByteArray MaskAngleNode::IdType = QByteArrayLiteral("krel.plugin.node.mask_angle");

namespace {

constexpr ParameterRow MaskAngleSheet[] = {
    {MaskAngleNode::ThresholdParameter, common(ThresholdText), AngleUnits},
    {MaskAngleNode::NameParameter, kindKey(".mask_name")},
};

} // namespace

MaskAngleNode::MaskAngleNode() : ParameterSheetNode<VirudiMaskGeneratorNode>(IdType, MaskAngleSheet) {}

void MaskAngleNode::addOwnParameters()
{
    addParameter(new DoubleParameter(ThresholdParameter, 0.0, ValueDirtyFlags));
    // The name parameter is inherited, so this gives it a value and does not add it.
    setParameterValue(NameParameter, QStringLiteral("angle"));
}

void MaskAngleNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    VirudiMaskGeneratorNode::layoutParameters(cache, layout);
    addIdsGroup(cache, layout, IdType, {ThresholdParameter});
}

// A contour contributes its starting point once, then each span adds the point it arrives at. A
// closed square over points 0 to 3 yields 0, 1, 2, 3, 0. Reversed segments are read from the last
// span back, with start and end swapped. Entries with an index out of range or with no spans are
// skipped.
std::vector<AngleData> MaskAngleNode::collectPoints(const Graphic& graphic, const Path& path)
{
    std::vector<AngleData> out;
    bool first = true;
    for (const PathSegment& entry : path.segments) {
        if (entry.segment >= graphic.segments.size())
            continue;
        const Segment& segment = graphic.segments[entry.segment];
        if (segment.spans.empty())
            continue;
        const bool contour = first || entry.newContour;
        first = false;
        if (!entry.reversed) {
            if (contour)
                out.push_back({segment.first().p0(), segment.first().startPoint});
            for (const Span& span : segment.spans)
                out.push_back({span.p3(), span.endPoint});
        } else {
            if (contour)
                out.push_back({segment.last().p3(), segment.last().endPoint});
            for (auto it = segment.spans.rbegin(); it != segment.spans.rend(); ++it)
                out.push_back({it->p0(), it->startPoint});
        }
    }
    return out;
}

// The turn is signed and is positive where the heading angle falls. Headings follow the chords
// between neighbouring on-curve points, so curve handles have no influence.
void MaskAngleNode::selectTurns(const std::vector<AngleData>& ring, double threshold, ComponentMask& mask)
{
    constexpr double pi = 3.141592653589793;
    constexpr double twoPi = 6.283185307179586;
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
        const point_d& here = ring[k].position;
        // Adding n before subtracting 1 keeps the unsigned index from wrapping at k = 0.
        const point_d& before = ring[(k + n - 1) % n].position;
        const point_d& after = ring[(k + 1) % n].position;
        const double in = std::atan2(here.y - before.y, here.x - before.x);
        const double out = std::atan2(after.y - here.y, after.x - here.x);
        double turn = in - out;
        // These two steps bring the turn into the range from -pi up to, but not including, pi.
        // Heading pi/2 in and 0 out gives pi/2, then -3pi/2, then pi/2 again. Heading 3pi/4 in and
        // -3pi/4 out gives 3pi/2, then -pi/2. A complete reversal comes out as -pi.
        if (out < in)
            turn -= twoPi;
        if (turn < -pi)
            turn += twoPi;
        if (turn > threshold)
            mask.setIndex(ring[k].pointIndex, true);
    }
}

void MaskAngleNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                                    const EvaluationContext& context) const
{
    Q_UNUSED(context)
    mask.component = PointComponent;
    // The parameter is in degrees and selectTurns compares radians: 45 becomes about 0.785.
    const double threshold = cache->doubleValue(ThresholdParameter) * 3.141592653589793 / 180.0;
    for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(graphic)) {
        const Graphic& owner = *entry.graphic;
        for (const Path& path : owner.paths) {
            if (path.orientation)
                continue;
            std::vector<AngleData> ring = collectPoints(owner, path);
            // A closed contour ends on the point it began with.
            if (!ring.empty())
                ring.pop_back();
            if (ring.empty())
                continue;
            selectTurns(ring, threshold, mask.maskForGraphic(owner));
        }
    }
}

} // namespace krel::shapes
