/*
 * Takes the selected points out of each graphic the selection names, either deleting or dissolving
 * them according to the mode parameter. The selection is first converted to points, then worked
 * through graphic by graphic; each one is tidied and recalculated before the top graphic's own
 * recalculation and bounds. The output selection ends up empty.
 */
#include "plugins/shapes/edits/remove_point_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/graphic/graphic.h"

#include <vector>

namespace krel::shapes {

const QByteArray RemovePointNode::IdType = QByteArrayLiteral("krel.plugin.node.remove_point");

namespace {

constexpr ParameterRow RemovePointSheet[] = {
    {RemovePointNode::ModeParameter, common(CommonMode)},
};

} // namespace

RemovePointNode::RemovePointNode() : SheetModifierNode(IdType, RemovePointSheet) {}

void RemovePointNode::addOwnParameters()
{
    addParameter(new OptionParameter(
        ModeParameter, translatedOptions(IdType + ".modes", {QStringLiteral("Delete"), QStringLiteral("Disolve")}),
        DeleteMode, ValueDirtyFlags));
}

void RemovePointNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                      GraphicMask& output, const EvaluationContext&) const
{
    const GraphicMask points = input.converted(*graphic, PointComponent);
    const int mode = cache->integerValue(ModeParameter);
    forEachEntryGraphic(points, *graphic, [mode](Graphic& g, const ComponentMask& mask) {
        // From the highest index down, so the indices still to come stay
        // where they were.
        const std::vector<unsigned int> selected = mask.toVector(unsigned(g.points.size()));
        // With points 2 and 5 selected, 5 goes first and 2 still names the same point; the other
        // way round, 5 would by then name what had been point 6.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            if (mode != DeleteMode)
                g.dissolvePoint(*it);
            else
                g.removePoint(*it, true, nullptr);
        }
        g.optimizeSegments();
        g.recalculate();
    });
    graphic->recalculate();
    graphic->rebuildBounds(true);
    // Indices selected before the removal no longer name the same points, so none are passed on.
    output.clear();
}

} // namespace krel::shapes
