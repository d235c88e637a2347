/*
 * Stores one colour on the selected paths of each graphic. The colour is read once from the cache,
 * the input mask is converted to paths, and an iterator walks the graphics and, within each, the
 * selected paths.
 */
#include "plugins/shapes/variables/fill_color_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/data_type.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"

namespace krel::shapes {

const QByteArray FillColorNode::IdType = QByteArrayLiteral("krel.plugin.node.fill_color");

namespace {

constexpr ParameterRow FillColorSheet[] = {
    {FillColorNode::ColorParameterId, kindKey(".color")},
};

} // namespace

FillColorNode::FillColorNode() : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, FillColorSheet) {}

void FillColorNode::addOwnParameters()
{
    addParameter(new ColorParameter(ColorParameterId, Color(1.0, 0.0, 0.0, 0.0, 1.0, Color::RGB, false),
                                    ValueDirtyFlags));
}

// The colour row is placed above the rows that the base adds.
void FillColorNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    addIdsGroup(cache, layout, IdType, {ColorParameterId});
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

void FillColorNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                    const EvaluationContext&) const
{
    const Color color = cache->colorValue(ColorParameterId);
    // Selecting a single point or segment therefore colours the path it converts to, since a
    // colour of this kind can only be held per path.
    const GraphicMask paths = input.converted(*graphic, PathComponent);
    // Paths the mask leaves out defer to the material: the flagged colour.
    const Color unset(true);
    for (MaskComponentGraphicIterator<PathComponent> it(paths, *graphic); it.graphicValid; it.nextGraphic()) {
        // The default matters as much as the write below: with an ordinary colour here, paths
        // outside the mask would be painted too. The size test then skips indices that the
        // variable has no element for.
        ColorVariable* colors = it.graphic->variable<Color>("color", PathComponent, unset);
        for (; it.componentValid; it.nextComponent())
            if (it.index < colors->items.size())
                colors->items[it.index] = color;
    }
}

} // namespace krel::shapes
