/*
 * Places a layer's children one after another, vertically or horizontally, inside the layer's own
 * layout bounds. Each evaluation measures every child as a padded box in the layer's space,
 * settles the gap between boxes, then shifts each child's cached position so that its box meets a
 * running offset. Across the direction of the row or column, the matching alignment option decides
 * the shift. The panel code lists only the parameters that apply to the current direction and
 * spacing mode, and is run again when either changes.
 */
#include "plugins/layout/linear_layout_bolt.h"

#include "plugins/layout/layout_bolt_support.h"

#include "studio/evaluation/bolt_cache.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/layout_offset.h"
#include "studio/graph/layer.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

#include <cmath>

namespace krel {
namespace layout {

namespace linear_layout_bolt {

// The child's family box in the layer's space, grown by the bolt's padding
// and by the child's own; the empty bounds when the child has no extent.
bounds_d paddedChildBox(LayerCache* child, double pad, unsigned int channel)
{
    // The child's local transform puts the box where the child currently stands, so the placement
    // can work with differences from there.
    const bounds_d mapped = child->localTransform().mapBounds(child->familyLayoutBounds(channel));
    // Tested before any padding is added: a child without extent grown by 5 would otherwise become
    // a 10 by 10 box and take up room. Callers recognise the returned bounds by isValid.
    if (isEmpty(mapped) || !mapped.isValid())
        return bounds_d();
    const bounds_d b = grown(mapped, pad);
    const LayoutOffset padding = child->padding();
    return bounds_d(b.x1 - padding.left, b.y1 - padding.top, b.x2 + padding.right, b.y2 + padding.bottom);
}

double pixelRound(double v)
{
    // Halves away from zero.
    return std::round(v);
}

} // namespace linear_layout_bolt

const QByteArray LinearLayoutBolt::IdType = QByteArrayLiteral("krel.plugin.bolt.linear_layout");

const ParameterRow LinearLayoutBoltRows[] = {
    {LinearLayoutBolt::DirectionParameter, plain("Direction")},
    {LinearLayoutBolt::AutospacingParameter, plain("Autospacing")},
    {LinearLayoutBolt::SpacingParameter, plain("Spacing")},
    {LinearLayoutBolt::PaddingParameter, plain("Padding")},
    {LinearLayoutBolt::HorizontalAlignmentParameter, plain("Horizontal Alignment")},
    {LinearLayoutBolt::VerticalAlignmentParameter, plain("Vertical Alignment")},
    {LinearLayoutBolt::PixelPerfectParameter, plain("Pixel Perfect")},
};

LinearLayoutBolt::LinearLayoutBolt() : OwnParametersBolt(LinearLayoutBoltRows, IdType, BoltKindAttributes) {}

void LinearLayoutBolt::addOwnParameters()
{
    // Index 0, vertical, is what the evaluation compares the direction with. Together the defaults
    // stack children downwards with no gap, no padding and no alignment.
    addParameter(new OptionParameter(DirectionParameter, {QStringLiteral("Vertical"), QStringLiteral("Horizontal")}, 0,
                                     BoltParameterDirty, 1));
    addParameter(new BoolParameter(AutospacingParameter, false, BoltParameterDirty, 1));
    addParameter(new DoubleParameter(SpacingParameter, 0.0, BoltParameterDirty, 1));
    addParameter(new DoubleParameter(PaddingParameter, 0.0, BoltParameterDirty, 1));
    addParameter(horizontalAlignmentParameter(HorizontalAlignmentParameter, 0));
    addParameter(verticalAlignmentParameter(VerticalAlignmentParameter, 0));
    addParameter(new BoolParameter(PixelPerfectParameter, false, BoltParameterDirty, 1));
}

// Spacing is left out while autospacing is on, because the evaluation then replaces its value.
// Only one alignment is listed, as each direction uses just one.
void LinearLayoutBolt::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // The bolt's own values: the views are laid out again as soon as one
    // is set, before any evaluation brings the cache up to date.
    const bool autospacing = parameterValue(AutospacingParameter).toBool();
    const int direction = parameterValue(DirectionParameter).toInt();
    const unsigned int alignment = direction != 0 ? 7 : 6;
    if (autospacing)
        addIdsGroup(cache, layout, IdType,
                     {DirectionParameter, AutospacingParameter, PixelPerfectParameter, PaddingParameter, alignment});
    else
        addIdsGroup(cache, layout, IdType,
                     {DirectionParameter, AutospacingParameter, PixelPerfectParameter, SpacingParameter,
                      PaddingParameter, alignment});
    Node::layoutParameters(cache, layout);
}

bool LinearLayoutBolt::setParameterValue(const unsigned int& id, const QVariant& value)
{
    const bool changed = Bolt::setParameterValue(id, value);
    // These two values decide which rows are listed, so the panel is rebuilt after the base class
    // has handled the new value.
    if (id == DirectionParameter || id == AutospacingParameter)
        updateLayout();
    return changed;
}

void LinearLayoutBolt::evaluateAfterLayerChildren(BoltCache* cache) const
{
    using namespace linear_layout_bolt;
    LayerCache* layer = layerOf(cache);
    if (!layer)
        return;
    const bool pixel = cache->boolValue(PixelPerfectParameter);
    const int h = cache->integerValue(HorizontalAlignmentParameter);
    const int v = cache->integerValue(VerticalAlignmentParameter);
    const int dir = cache->integerValue(DirectionParameter);
    const double pad = cache->doubleValue(PaddingParameter);
    double s = cache->doubleValue(SpacingParameter);
    const unsigned int channel = 1;

    const bounds_d own = layer->layoutBounds(channel);
    const bool emptyBox = isEmpty(own) || !own.isValid();
    // Without bounds of its own the layer offers a zero box at its origin: with fixed spacing,
    // children are still lined up from there.
    const bounds_d l = emptyBox ? bounds_d(0.0, 0.0, 0.0, 0.0) : own;
    const QVector<LayerCache*> children = layer->children();

    if (cache->boolValue(AutospacingParameter)) {
        // There is no room to share out, so the children keep their positions.
        if (emptyBox)
            return;
        // Children without extent take no room and no gap.
        double used = 0.0;
        int counted = 0;
        for (LayerCache* child : children) {
            const bounds_d b = paddedChildBox(child, pad, channel);
            if (!b.isValid())
                continue;
            used += dir == 0 ? b.y2 - b.y1 : b.x2 - b.x1;
            ++counted;
        }
        const double available = dir == 0 ? l.y2 - l.y1 : l.x2 - l.x1;
        // The room left over is split between the gaps. Three boxes of 20 in a height of 100 leave
        // 40 for two gaps, 20 each; boxes totalling 120 give -10, so they overlap. A single box
        // gets no gap and sits at the start.
        s = counted > 1 ? (available - used) / double(counted - 1) : 0.0;
    }

    point_d offset(0.0, 0.0);
    for (LayerCache* child : children) {
        // Measured before this child is moved, and skipped under the same test as in the
        // autospacing count, so gaps and boxes agree.
        const bounds_d b = paddedChildBox(child, pad, channel);
        if (!b.isValid())
            continue;
        double dx = 0.0;
        double dy = 0.0;
        if (dir == 0) {
            // Brings the box's top to the layer's top plus the room already used; a box already
            // there gets a shift of zero, so repeated evaluation does not drift.
            dy = l.y1 - b.y1 + offset.y;
            dx = alignmentOffset(h, l.x1, l.x2, b.x1, b.x2);
        } else {
            dx = l.x1 - b.x1 + offset.x;
            dy = alignmentOffset(v, l.y1, l.y2, b.y1, b.y2);
        }
        const point_d position = child->pointValue(Layer::PositionParameter);
        point_d placed(position.x + dx, position.y + dy);
        // Rounds the position, not the box edge, and on both axes, even across the direction with
        // no alignment.
        if (pixel)
            placed = point_d(pixelRound(placed.x), pixelRound(placed.y));
        child->setValue(Layer::PositionParameter, QVariant::fromValue(placed));
        child->rebuildTransform();
        // Advances by the unrounded size, so rounding errors do not add up: boxes of 10.4 without
        // gaps start at 10.4 and 20.8, not at multiples of 10. Both components grow, but only the
        // one along the direction is read.
        offset.x += b.x2 - b.x1 + s;
        offset.y += b.y2 - b.y1 + s;
    }
}

} // namespace layout
} // namespace krel
