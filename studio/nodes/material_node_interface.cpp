// The material node's parameter panel, laid out through the parameter
// views' installed sheet builder.

#include "studio/evaluation/node_cache.h"
#include "studio/nodes/material_node.h"
#include "studio/parameters/parameter_sheet_builder.h"

namespace krel {

// Builds two groups, fill and stroke, and adds each to the layout once its rows are complete. A
// group begins with its type option, followed by at most one control picked from the current type,
// then the rows shown for every type. Without a layout nothing is built.
void MaterialNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    // Only the controls of the chosen fill kinds are shown.
    const auto pick = [](int type, unsigned int color, unsigned int gradient, unsigned int pattern) {
        // Zero stands for no control, as with the None type. It can, because the node's parameter
        // ids start at 2.
        return type == ColorFill ? color : type == GradientFill ? gradient : type == PatternFill ? pattern : 0u;
    };
    // The cached value decides when there is a cache, otherwise the node's own parameter value.
    const auto current = [&](unsigned int id) { return (cache ? cache->value(id) : parameterValue(id)).toInt(); };
    SheetGroup fill(cache, QStringLiteral("Fill"));
    fill.add(FillTypeParameter);
    if (const unsigned int id = pick(current(FillTypeParameter), FillColorParameter,
                                     FillGradientParameter, FillPatternParameter))
        fill.add(id);
    fill.add(CloseFillParameter).addTo(layout);

    SheetGroup stroke(cache, QStringLiteral("Stroke"));
    stroke.add(StrokeTypeParameter);
    if (const unsigned int id = pick(current(StrokeTypeParameter), StrokeColorParameter,
                                     StrokeGradientParameter, StrokePatternParameter))
        stroke.add(id);
    stroke.add({ThicknessParameter, OffsetParameter, MiterLimitParameter, EndCapParameter, InnerJoinParameter,
                OuterJoinParameter})
        .addTo(layout);
}

} // namespace krel
