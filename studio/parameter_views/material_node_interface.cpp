// The material node's parameter panel. It lives with the parameter views,
// which the node kinds below know only by name.

#include "studio/evaluation/node_cache.h"
#include "studio/nodes/material_node.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

namespace krel {

// Reads the two type parameters once, when the panel is laid out, and builds a Fill and a Stroke
// group from them. A gradient fill, for example, yields the fill type, the gradient and the
// close-fill control, in that order.
void MaterialNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    // Only the controls of the chosen fill kinds are shown.
    const auto pick = [](int type, unsigned int color, unsigned int gradient, unsigned int pattern) {
        // Zero stands for "no control" and covers every type other than the three kinds; the
        // callers test for it before adding.
        return type == ColorFill ? color : type == GradientFill ? gradient : type == PatternFill ? pattern : 0u;
    };
    // The cache's value takes precedence; without a cache the node's own parameter value decides.
    const auto current = [&](unsigned int id) { return (cache ? cache->value(id) : parameterValue(id)).toInt(); };
    auto* fill = new ParameterViewGroup(cache, QStringLiteral("Fill"));
    fill->addParameter(FillTypeParameter);
    if (const unsigned int id = pick(current(FillTypeParameter), FillColorParameter,
                                     FillGradientParameter, FillPatternParameter))
        fill->addParameter(id);
    fill->addParameter(CloseFillParameter);
    layout->addGroup(fill);

    auto* stroke = new ParameterViewGroup(cache, QStringLiteral("Stroke"));
    stroke->addParameter(StrokeTypeParameter);
    if (const unsigned int id = pick(current(StrokeTypeParameter), StrokeColorParameter,
                                     StrokeGradientParameter, StrokePatternParameter))
        stroke->addParameter(id);
    // The line style controls are added whatever the stroke type is.
    for (unsigned int id : {ThicknessParameter, OffsetParameter, MiterLimitParameter, EndCapParameter,
                            InnerJoinParameter, OuterJoinParameter})
        stroke->addParameter(id);
    layout->addGroup(stroke);
}

} // namespace krel
