/*
 * Cuts the masked part of a raster out into a second raster. evaluate works on its own raster with
 * straight alpha, finds the whole-pixel overlap with the mask, takes that region as the extracted
 * raster and weighs its alpha by the mask. Unless the original is to be kept, the same region of
 * the remaining raster is then weighed the opposite way.
 */
#include "plugins/pixels/nodes/extract_raster_node.h"

#include "plugins/pixels/nodes/masked_alpha.h"
#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/raster_modifier_node.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/raster/mask_blend.h"
#include "kernel/raster/raster.h"

#include <algorithm>
#include <memory>

namespace krel::pixels {

const QByteArray ExtractRasterNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.extract_pixels");

using namespace krel::rows;

const ParameterRow ExtractRasterNodeRows[] = {
    {ExtractRasterNode::KeepOriginalParameter, plain("Keep Original")},
};

ExtractRasterNode::ExtractRasterNode()
    : GroupedRowsNode(ExtractRasterNodeRows, IdType, RasterInput | AcceptsRasterMask)
{
}

void ExtractRasterNode::init()
{
    SceneNode::init();
    addDataPort(portWithEmptyData(DataRaster, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataRaster, OutputPort, QStringLiteral("Output"), OutputDirection));
    addDataPort(portWithEmptyData(DataRaster, MaskInputPort, QStringLiteral("Mask Input"), InputDirection,
                                  Port::Optional | Port::MaskInput));
    addDataPort(portWithEmptyData(DataRaster, ExtractedPort, QStringLiteral("Extracted"), OutputDirection));
    addParameter(new BoolParameter(KeepOriginalParameter, false, 0x82));
}

void ExtractRasterNode::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    const auto* input = static_cast<const Raster*>(cache->data(InputPort, 0));
    const auto* mask = static_cast<const Raster*>(cache->data(MaskInputPort, 0));
    // Rasters without alpha get an opaque one, so that cutting pixels out
    // has something to take away.
    std::unique_ptr<Raster> copy(input ? withAlphaChannel(*input) : nullptr);
    // A null pointer, with or without an input, is replaced here, so from this point on copy can
    // be used without another check.
    if (!copy)
        copy.reset(input ? new Raster(input) : new Raster());
    // Weighing changes alpha alone, which is right only for straight colour; premultiplied
    // channels would no longer match their alpha.
    copy->demultiply();

    bounds_i r;
    if (mask && !mask->isNull() && !copy->isNull()) {
        const bounds_i m = RasterModifierNode::outwardRegion(mask->bounds());
        const bounds_i i = RasterModifierNode::outwardRegion(copy->bounds());
        if (m.isValid() && i.isValid()) {
            // The overlap runs from the larger of the lower edges to the smaller of the upper
            // ones: a mask spanning x 10 to 50 over an image spanning 0 to 30 gives 10 to 30.
            const bounds_i cut(std::max(m.x1, i.x1), std::max(m.y1, i.y1), std::min(m.x2, i.x2), std::min(m.y2, i.y2));
            // A zero-width overlap holds no pixel.
            if (cut.x1 < cut.x2 && cut.y1 < cut.y2)
                r = cut;
        }
    }

    // Nothing selected: no pixel is read or changed, and nothing is
    // extracted.
    Raster* extracted = nullptr;
    if (r.isValid()) {
        // The region has to be taken before the copy is weighed below; afterwards the selected
        // pixels would already have lost alpha.
        extracted = copy->subRaster(r);
        weighAlphaByMask(*extracted, r, *mask, MaskWeighting::Selected);
        if (!cache->boolValue(KeepOriginalParameter))
            weighAlphaByMask(*copy, r, *mask, MaskWeighting::Unselected);
    } else {
        extracted = new Raster();
    }
    cache->setData(ExtractedPort, extracted, true, 0);
    cache->setData(OutputPort, copy.release(), true, 0);
}

} // namespace krel::pixels
