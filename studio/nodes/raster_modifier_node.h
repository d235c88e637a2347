#pragma once
// The base of every node that turns one raster into another pixel by
// pixel. The base runs the whole evaluation: it brings the input's alpha
// into the representation the kind asked for, lets the kind make the
// output raster, fetches the optional mask and moves it into this node's
// space, works out the regions, hands the pixels to the kind through one
// hook per pixel format and finally weighs the kind's result against the
// unprocessed pixels through the mask.
//
// Rasters of three channels have no hook: they are converted to four
// channels before anything reads them as such. Every view a hook gets is
// clipped to its raster, so no hook can reach past pixel memory.
//
// Threading: `evaluate` and the hooks run on the evaluating worker and
// keep nothing between passes; the modes are fixed at construction.

#include "studio/nodes/scene_node.h"

#include "kernel/geometry/primitives.h"

#include <boost/gil/typedefs.hpp>

namespace krel {

class EvaluationContext;
class NodeCache;
class Raster;

class RasterModifierNode : public SceneNode
{
public:
    enum RasterAlphaMode : qint32 { PremultipliedAlpha = 0, StraightAlpha = 1, UnchangedAlpha = 3 };
    enum MaskMode : qint32 { MaskBlend = 0, MaskExtract = 1, MaskBounds = 2 };
    enum : unsigned int { InputPort = 0, OutputPort = 1, MaskInputPort = 2 };

    // Adds the raster-input and mask-taking bits to the attributes.
    RasterModifierNode(const QByteArray& type, int attributes, RasterAlphaMode alphaMode, MaskMode maskMode);
    ~RasterModifierNode() override;

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    // "Input", "Output", then the optional "Mask Input", then the kind's
    // own parameters.
    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;

    // The output raster, owned by the caller. The default is a deep copy of
    // the input.
    virtual Raster* generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const;
    // For kinds whose 8-bit hooks write every pixel of the destination
    // without reading it: when no mask limits the pass, the input is RGBA8
    // or Gray8 and sits on whole pixels (so the pass covers all of it), a
    // raster of the input's size, format and settings whose pixels the
    // hook is left to write (transparent only where the pass could not
    // reach), which spares copying pixels the hook overwrites; otherwise
    // the default output. Owned by the caller.
    Raster* generateOverwrittenRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const;
    virtual void evaluateBGRA8(NodeCache* cache, boost::gil::bgra8_view_t& source, const bounds_base<int>& sourceRegion,
                               boost::gil::bgra8_view_t& destination, const bounds_base<int>& destinationRegion,
                               const EvaluationContext& context) const;
    virtual void evaluateGRAY8(NodeCache* cache, boost::gil::gray8_view_t& source, const bounds_base<int>& sourceRegion,
                               boost::gil::gray8_view_t& destination, const bounds_base<int>& destinationRegion,
                               const EvaluationContext& context) const;
    virtual void evaluateBGRA16(NodeCache* cache, boost::gil::bgra16_view_t& source,
                                const bounds_base<int>& sourceRegion, boost::gil::bgra16_view_t& destination,
                                const bounds_base<int>& destinationRegion, const EvaluationContext& context) const;
    virtual void evaluateGRAY16(NodeCache* cache, boost::gil::gray16_view_t& source,
                                const bounds_base<int>& sourceRegion, boost::gil::gray16_view_t& destination,
                                const bounds_base<int>& destinationRegion, const EvaluationContext& context) const;
    // Builds a view over each raster (each clipped to its raster) and calls
    // the hook of the destination's format. The source view has the
    // destination's pixel type, so a source of another format gets a view
    // without pixels.
    virtual void evaluateRaster(NodeCache* cache, Raster* source, const bounds_base<int>& sourceRegion,
                                Raster* destination, const bounds_base<int>& destinationRegion,
                                const EvaluationContext& context) const;

    // The mask of this pass, moved into this node's space. `owned` tells
    // whether the caller must delete it (it was made for this call) or
    // leave it to the cache. Never null.
    Raster* generateMask(NodeCache* cache, bool& owned) const;

    RasterAlphaMode alphaMode() const;
    MaskMode maskMode() const;

    // Raster bounds to regions: outward (corners rounded down and up) and
    // truncated toward zero; the empty region for empty bounds.
    static bounds_base<int> outwardRegion(const bounds_d& bounds);
    static bounds_base<int> truncatedRegion(const bounds_d& bounds);

protected:
    // The kind's parameters, added after the ports; none by default.
    virtual void addOwnParameters();

private:
    struct Modes;
    Modes* m_modes = nullptr;
};

} // namespace krel
