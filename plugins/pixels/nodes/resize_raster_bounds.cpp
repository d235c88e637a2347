/*
 * Moves the four edges of a raster's bounds by pixel amounts, outward when positive and inward
 * when negative. The linked switch decides whether one amount serves all sides or each side has
 * its own; layoutParameters and evaluate both read it, so the rows shown match the values used.
 * The output is a new raster owned by the cache, except for a linked amount of zero, which passes
 * the input through.
 */
#include "plugins/pixels/nodes/resize_raster_bounds.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/unit_manager.h"

#include "kernel/raster/raster.h"

#include <utility>

namespace krel::pixels {

const QByteArray ResizeRasterBounds::IdType = QByteArrayLiteral("krel.plugin.node.raster.resize_raster_bounds");

using namespace krel::rows;

const ParameterRow ResizeRasterBoundsRows[] = {
    {ResizeRasterBounds::AmountParameter, plain("Amount"), int(Pixel)},
    {ResizeRasterBounds::TopParameter, plain("Top"), int(Pixel)},
    {ResizeRasterBounds::BottomParameter, plain("Bottom"), int(Pixel)},
    {ResizeRasterBounds::LeftParameter, plain("Left"), int(Pixel)},
    {ResizeRasterBounds::RightParameter, plain("Right"), int(Pixel)},
    {ResizeRasterBounds::LinkedParameter, plain("Linked")},
};

ResizeRasterBounds::ResizeRasterBounds() : WithParameterRows(ResizeRasterBoundsRows, IdType, RasterInput) {}

void ResizeRasterBounds::init()
{
    SceneNode::init();
    // With these defaults and the link on, a new node grows a 100 by 50 raster to 120 by 70.
    for (unsigned int id : {AmountParameter, TopParameter, BottomParameter, LeftParameter, RightParameter})
        addParameter(new IntegerParameter(id, 10, 0x82));
    addParameter(new BoolParameter(LinkedParameter, true, 0x40082));
    addDataPort(portWithEmptyData(DataRaster, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataRaster, OutputPort, QStringLiteral("Output"), OutputDirection));
}

void ResizeRasterBounds::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    // With no cache the linked rows are shown, in agreement with the switch's default of true.
    if (!cache || cache->boolValue(LinkedParameter))
        addIdsGroup(cache, layout, IdType, {LinkedParameter, AmountParameter});
    else
        addIdsGroup(cache, layout, IdType,
                    {LinkedParameter, TopParameter, BottomParameter, LeftParameter, RightParameter});
}

void ResizeRasterBounds::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    auto* input = static_cast<Raster*>(cache->data(InputPort, 0));
    // A missing input still yields an output, an empty raster that the cache owns.
    if (!input) {
        cache->setData(OutputPort, new Raster(), true, 0);
        return;
    }
    int top = cache->integerValue(TopParameter);
    int bottom = cache->integerValue(BottomParameter);
    int left = cache->integerValue(LeftParameter);
    int right = cache->integerValue(RightParameter);
    // When linked, the single amount replaces all four side values, which keep their own settings
    // for when the link is switched off.
    if (cache->boolValue(LinkedParameter)) {
        const int amount = cache->integerValue(AmountParameter);
        top = bottom = left = right = amount;
        // Only the linked zero takes this shortcut; four separate zeros go on to resizedBounds and
        // give a new raster.
        if (amount == 0) {
            // The very input, unowned: downstream kinds that write in
            // place copy it first.
            cache->setData(OutputPort, input, false, 0);
            return;
        }
    }
    bounds_d b = input->bounds();
    bounds_i grown;
    // Emptiness is decided on the double bounds, before any conversion.
    if (b.isValid()) {
        // The sums are made in double, so a large amount cannot overflow an int. Each value is
        // added outward on its own side, hence the minus for the low edges and the plus for the
        // high ones.
        b.y1 -= top;
        b.y2 += bottom;
        b.x1 -= left;
        b.x2 += right;
        // Shrinking past the opposite edge swaps the edges.
        if (b.x1 > b.x2)
            std::swap(b.x1, b.x2);
        // Each axis is tested by itself, since one can cross without the other. At an amount of
        // -8, a raster 100 wide and 10 high from the origin gets x from 8 to 92, while y becomes 8
        // and 2 and is swapped to run from 2 to 8, a height of 6.
        if (b.y1 > b.y2)
            std::swap(b.y1, b.y2);
        grown = bounds_i(detail::truncToInt(b.x1), detail::truncToInt(b.y1), detail::truncToInt(b.x2),
                         detail::truncToInt(b.y2));
    }
    // If the input's bounds were invalid, grown is still as its default constructor left it.
    cache->setData(OutputPort, input->resizedBounds(grown), true, 0);
}

} // namespace krel::pixels
