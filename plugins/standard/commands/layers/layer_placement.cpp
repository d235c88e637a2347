/*
 * Supplies the steps shared by commands that arrange layers: finding the active viewport's
 * selection, handing it to the subclass's arrange, uniting bounds and shifting a layer through its
 * position parameter. Subclasses measure in scene space, and moveLayerInScene turns their offsets
 * into stored positions.
 */
#include "plugins/standard/commands/layers/layer_placement.h"

#include "studio/gui/krel_core.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/graph/layer.h"
#include "studio/gui/gui_manager.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/geometry/trans_affine.h"

#include <algorithm>
#include <cmath>

namespace krel::standard {
namespace {

// A stored value that is not a point reads as the origin.
point_d placementPoint(const QVariant& value)
{
    return value.canConvert<point_d>() ? value.value<point_d>() : point_d(0, 0);
}

} // namespace

LayerArrangementCommand::LayerArrangementCommand(const QByteArray& id, CommandContainer* container)
    : Command(container, id, SceneNodeSelection)
{
}

Command::Result LayerArrangementCommand::execute(const CommandContext& context) const
{
    UberSelectionLayer* selection = arrangementSelection();
    if (!selection)
        return Stopped;
    // A missing "mode" argument reads as 0, so subclasses must cope with a mode that names no
    // axis.
    return arrange(*selection, context.arguments.value(QStringLiteral("mode")).toInt(), context);
}

ViewportController* arrangementViewport()
{
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    return gui ? gui->activeViewport() : nullptr;
}

UberSelectionLayer* arrangementSelection()
{
    ViewportController* viewport = arrangementViewport();
    return viewport ? viewport->selectionLayer() : nullptr;
}

void uniteLayerBounds(bounds_d& r, const bounds_d& b)
{
    // Both corners of b enter each minimum and maximum: r from 15 to 20 united with b.x1 = 30 and
    // b.x2 = 10 becomes 10 to 30. Only b may be swapped; r must start ordered or empty.
    r.x1 = std::min({r.x1, b.x1, b.x2});
    r.y1 = std::min({r.y1, b.y1, b.y2});
    r.x2 = std::max({r.x2, b.x1, b.x2});
    r.y2 = std::max({r.y2, b.y1, b.y2});
}

void moveLayerInScene(LayerCache* cache, double dx, double dy)
{
    Layer* layer = cache ? cache->layerNode() : nullptr;
    if (!layer || (dx == 0.0 && dy == 0.0) || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    trans_affine linear = cache->globalTransform();
    // An offset is a direction, so the translation must not take part.
    linear.tx = 0.0;
    linear.ty = 0.0;
    const double det = linear.determinant();
    if (!std::isfinite(det) || std::fabs(det) < 1e-300)
        return;
    const point_d p = placementPoint(layer->parameterValue(Layer::PositionParameter));
    double x = p.x;
    double y = p.y;
    linear.transform(&x, &y);
    // The offset is subtracted, so callers pass current minus wanted. With a linear part that
    // doubles, x = 10 and dx = 6 go 20, then 14, then back to a stored 7.
    x -= dx;
    y -= dy;
    linear.inverted().transform(&x, &y);
    // A nearly singular transform can still overflow on the way back; the old position is then
    // kept.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(x, y)));
}

} // namespace krel::standard
