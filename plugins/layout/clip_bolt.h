#pragma once
// Turns its layer into a clipping mask for all the layer's descendants. In
// raster scenes it cuts the descendants' rendered rasters to the layer's
// own raster just before the scene composites the layer; in vector scenes
// it sets the clip mode of the layer's graphic and the vector renderer
// clips. Optionally the clipping layer itself is not shown.

#include "plugins/layout/layout_bolt_support.h"

#include "studio/graph/bolt.h"

namespace krel {

class Raster;

namespace layout {

class ClipBolt : public GroupedRowsBolt
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        ClearLayerParameter = 2,
        SvgCompatibleParameter = 3,
    };

    ClipBolt();

    void addOwnParameters() override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    NodeCache* createCache(NodeCache* parent) override;
    // While attached, the layer's render order shows as driven.
    QVariant layerParameterData(unsigned int id, Parameter::ParameterRole role, bool* handled) const override;
    // Renders the layer and its descendants again, unclipped.
    void removedFromLayer(Layer* layer) override;

    // Cuts `target` to `mask`: outside the mask's bounds the target turns
    // transparent, inside it keeps the part of its alpha the mask allows.
    // Targets of 8- or 16-bit BGRA, masks of one channel (its value) or
    // more (their alpha, opaque without one). Other targets stay as they
    // are; false for them.
    static bool clipRaster(const Raster& mask, Raster& target);
};

} // namespace layout
} // namespace krel
