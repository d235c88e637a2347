/*
 * Morphs one graphic towards a second by interpolating points and span handles in place.
 * evaluateGraphic first turns straight spans into curves where the partner is curved, then moves
 * the points, then lets blendControls treat the handles, and finally recalculates. The amount is a
 * percentage shared by everything or, when a variable name is given, a fraction looked up per
 * point; blendControls takes it as a callback and so serves both cases.
 */
#include "plugins/shapes/deformers/blend_virudi_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/variable_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/paint/variable.h"

#include <algorithm>
#include <cmath>

namespace krel::shapes {

const QByteArray BlendVirudiNode::IdType = QByteArrayLiteral("krel.plugin.node.blend_virudi");

namespace {

constexpr ParameterRow BlendVirudiSheet[] = {
    {BlendVirudiNode::AmountParameter, common(CommonRotation), RatioUnits},
    {BlendVirudiNode::AmountVariableParameter, plain("Amount Variable")},
};

// NaN counts as nothing, values past the ends as the ends.
double blendFraction(double t)
{
    // Written as a negation because every ordered comparison with NaN is false, so NaN ends up
    // here as well.
    if (!(t > 0.0))
        return 0.0;
    return t < 1.0 ? t : 1.0;
}

vector_d blendVector(const vector_d& a, const vector_d& b, double t)
{
    return vector_d(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
}

// Pairs the spans of both graphics segment by segment, span by span.
template <class Amounts>
void blendControls(Graphic& g1, const Graphic& g2, Amounts&& amountAt)
{
    // Segments and spans without a partner keep their handles, since the loops stop at the smaller
    // count.
    const std::size_t segments = std::min(g1.segments.size(), g2.segments.size());
    for (std::size_t s = 0; s < segments; ++s) {
        auto& a = g1.segments[s].spans;
        const auto& b = g2.segments[s].spans;
        const std::size_t spans = std::min(a.size(), b.size());
        for (std::size_t j = 0; j < spans; ++j) {
            Span& x = a[j];
            const Span& y = b[j];
            // A handle takes the amount of the point it belongs to: the incoming one that of the
            // span's end, the outgoing one that of its start. The indices are those of the first
            // graphic, which is also where the variable lives.
            x.setControlIn(blendVector(x.controlIn, y.controlIn, amountAt(x.endPoint)));
            x.setControlOut(blendVector(x.controlOut, y.controlOut, amountAt(x.startPoint)));
        }
    }
}

} // namespace

BlendVirudiNode::BlendVirudiNode() : SheetModifierNode(IdType, BlendVirudiSheet) {}

void BlendVirudiNode::addOwnParameters()
{
    Port* second = portWithEmptyData(DataGraphic, SecondInputPort, QStringLiteral("Input 2"), InputDirection);
    second->setIsOptional(true);
    addDataPort(second);
    addParameter(DoubleParameter::createBounded(AmountParameter, 50, 0.0, 100.0, ValueDirtyFlags));
    addParameter(new VariableParameter(AmountVariableParameter, VariableDouble, PointComponent, InputPort,
                                       QStringLiteral("blend"), QString(), ValueDirtyFlags));
}

void BlendVirudiNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask&, GraphicMask&,
                                      const EvaluationContext&) const
{
    const PortCache* port = cache->port(SecondInputPort);
    if (!port || port->connections.isEmpty())
        return;
    const auto* g2 = static_cast<const Graphic*>(cache->data(SecondInputPort, 0));
    if (!g2)
        return;
    Graphic& g1 = *graphic;
    const double amount = cache->doubleValue(AmountParameter);
    const std::string name = cache->stringValue(AmountVariableParameter).toUtf8().toStdString();

    // Span types, over the whole span sequences in step.
    {
        std::size_t s2 = 0;
        std::size_t j2 = 0;
        auto nextSecond = [&]() -> const Span* {
            // Steps over used-up and empty segments, so the second graphic's spans come out as one
            // sequence. With segments of 2, 0 and 3 spans, the third call returns the first span
            // of the last segment.
            while (s2 < g2->segments.size() && j2 >= g2->segments[s2].spans.size()) {
                ++s2;
                j2 = 0;
            }
            if (s2 >= g2->segments.size())
                return nullptr;
            return &g2->segments[s2].spans[j2++];
        };
        bool done = false;
        for (Segment& segment : g1.segments) {
            for (Span& span : segment.spans) {
                const Span* partner = nextSecond();
                if (!partner) {
                    done = true;
                    break;
                }
                // Conversion goes only from line to curve, as a straight span has to become a
                // curve to follow a curved partner. It must precede blendControls; a span that is
                // already a curve stays one.
                if (partner->type == Span::Curve && span.type != Span::Curve)
                    span.convertToType(Span::Curve);
            }
            if (done)
                break;
        }
    }

    auto& p1 = g1.points;
    const auto& p2 = g2->points;
    if (!name.empty()) {
        DoubleVariable* v = g1.variable<double>(name, PointComponent, 0.0);
        if (v) {
            // Points, partners and variable items may differ in number, so the smallest count
            // keeps all three accesses in range.
            const std::size_t n = std::min({p1.size(), p2.size(), v->items.size()});
            for (std::size_t i = 0; i < n; ++i) {
                const double t = blendFraction(v->items[i]);
                // The variable holds fractions, not percentages: at 0.25 a point at x = 10 with
                // its partner at 30 moves to 15.
                p1[i] = point_d(p1[i].x + t * (p2[i].x - p1[i].x), p1[i].y + t * (p2[i].y - p1[i].y));
            }
            // Serves handles whose point index lies past the variable's items.
            const double fallback = blendFraction(v->defaultValue);
            blendControls(g1, *g2, [&](std::uint32_t point) {
                return point < v->items.size() ? blendFraction(v->items[point]) : fallback;
            });
        }
    } else {
        // An amount of 50 gives 0.5, which takes x = 10 with a partner at 30 to 20.
        const double t = amount / 100.0;
        const std::size_t n = std::min(p1.size(), p2.size());
        for (std::size_t i = 0; i < n; ++i)
            p1[i] = point_d(p1[i].x + (p2[i].x - p1[i].x) * t, p1[i].y + (p2[i].y - p1[i].y) * t);
        blendControls(g1, *g2, [&](std::uint32_t) { return t; });
    }
    // The loops changed the point list and the handles without touching the spans' end positions,
    // so recalculation comes before the bounds are measured.
    g1.recalculate();
    g1.rebuildBounds(true);
}

} // namespace krel::shapes
