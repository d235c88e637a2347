/*
 * Runs a raster filter in one pass: it takes the input, brings its alpha to the node's mode, lets
 * generateRaster make the output and calls the pixel function for the output's format. A mask from
 * the optional port is first placed in the node's coordinates, then limits the region, blends the
 * result with the unprocessed input or selects the pixels to extract. Rasters borrowed from caches
 * are copied before any change, and PassRaster tracks which ones the pass must delete. The
 * finished output is handed to the cache.
 */
#include "studio/nodes/raster_modifier_node.h"

#include "studio/evaluation/cache_data.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"

#include "kernel/raster/mask_blend.h"
#include "kernel/raster/pixel_buffer.h"
#include "kernel/raster/raster.h"
#include "kernel/raster/raster_utilities.h"

#include <cmath>
#include <memory>

namespace krel {

// Fixed at construction and only read afterwards, so an evaluation needs no lock for it.
struct RasterModifierNode::Modes
{
    RasterAlphaMode alpha = StraightAlpha;
    MaskMode mask = MaskBlend;
};

namespace {

// Scale one and shear zero within the tolerance: the transform moves
// pixels by whole translations at most.
bool isTranslationOnly(const trans_affine& m)
{
    constexpr double eps = trans_affine::epsilon;
    return std::fabs(m.sx - 1.0) <= eps && std::fabs(m.sy - 1.0) <= eps && std::fabs(m.shx) <= eps
        && std::fabs(m.shy) <= eps;
}

bool isEmptyRegion(const bounds_i& r)
{
    return !r.isValid();
}

bounds_i intersectRegions(const bounds_i& a, const bounds_i& b)
{
    // An invalid region on either side gives an invalid result. Regions (0, 0, 10, 10) and (5, 5,
    // 20, 20) give (5, 5, 10, 10).
    if (!a.isValid() || !b.isValid())
        return bounds_i();
    const bounds_i r(std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2));
    return r.isValid() ? r : bounds_i();
}

// The region a view can cover inside a raster's memory, and the view; the
// region given back is what the view covers (a zero-size region at the
// requested corner when nothing is left).
template <class View>
View clippedView(Raster* raster, const bounds_i& wanted, bounds_i* covered)
{
    using Ptr = typename View::x_iterator;
    // Stays invalid when there is no raster or nothing is wanted, which leads to the empty view
    // below.
    bounds_i clipped;
    if (raster && !isEmptyRegion(wanted))
        clipped = mask_blend_detail::clipRegion(wanted, {raster});
    // The reported region must agree with the empty view. A wanted region (20, 20, 30, 30) wholly
    // outside the raster is reported as (20, 20, 20, 20), while invalid or zero-size ones go back
    // as they came.
    if (!clipped.isValid()) {
        if (isEmptyRegion(wanted))
            *covered = wanted;
        else if (wanted.x1 == wanted.x2 || wanted.y1 == wanted.y2)
            *covered = wanted;
        else
            *covered = bounds_i(wanted.x1, wanted.y1, wanted.x1, wanted.y1);
        return View();
    }
    *covered = clipped;
    return mask_blend_detail::regionView<View, Ptr>(*raster, clipped);
}

// Source and destination are clipped separately, so their views can differ in size and origin. The
// pixel function has to line them up by the two regions it receives, not by view coordinates
// alone.
template <class View, class Hook>
void callHook(Raster* source, const bounds_i& sourceRegion, Raster* destination, const bounds_i& destinationRegion,
              Hook hook)
{
    bounds_i dstCovered;
    View dst = clippedView<View>(destination, destinationRegion, &dstCovered);
    bounds_i srcCovered;
    // A source of another format cannot be read with the destination's
    // pixel type.
    Raster* readable = source && destination && source->format() == destination->format() ? source : nullptr;
    View src = clippedView<View>(readable, sourceRegion, &srcCovered);
    // Without a readable source the function still learns which region was asked for, but its
    // source view is empty. It must look at the view's size before reading pixels.
    if (!readable)
        srcCovered = sourceRegion;
    hook(src, srcCovered, dst, dstCovered);
}

// A raster the pass owns or borrows.
struct PassRaster
{
    // Copying is deleted because two holders of one owned raster would both delete it.
    Raster* raster = nullptr;
    bool owned = false;

    PassRaster() = default;
    PassRaster(Raster* r, bool own) : raster(r), owned(own) {}
    PassRaster(const PassRaster&) = delete;
    PassRaster& operator=(const PassRaster&) = delete;
    ~PassRaster() { release(); }
    void reset(Raster* r, bool own)
    {
        // For the same raster only the ownership changes; releasing first would delete the very
        // raster being kept.
        if (r == raster) {
            owned = own;
            return;
        }
        release();
        raster = r;
        owned = own;
    }
    void release()
    {
        if (owned)
            delete raster;
        raster = nullptr;
        owned = false;
    }
    // A copy the pass owns, made only when the raster is borrowed.
    Raster* own()
    {
        // The copy is made before reset runs, and the borrowed original is merely let go, not
        // deleted.
        if (!owned && raster)
            reset(new Raster(raster), true);
        return raster;
    }
};

// Three-channel rasters become four-channel copies; others stay.
void widenChannels(PassRaster& r)
{
    if (!r.raster)
        return;
    // A null answer means the raster needs no widening, so a borrowed one remains borrowed.
    if (Raster* wide = withAlphaChannel(*r.raster))
        r.reset(wide, true);
}

} // namespace

RasterModifierNode::RasterModifierNode(const QByteArray& type, int attributes, RasterAlphaMode alphaMode,
                                       MaskMode maskMode)
    : SceneNode(type, attributes | RasterInput | AcceptsRasterMask), m_modes(new Modes)
{
    m_modes->alpha = alphaMode;
    m_modes->mask = maskMode;
}

RasterModifierNode::~RasterModifierNode()
{
    delete m_modes;
}

RasterModifierNode::RasterAlphaMode RasterModifierNode::alphaMode() const
{
    return m_modes->alpha;
}

RasterModifierNode::MaskMode RasterModifierNode::maskMode() const
{
    return m_modes->mask;
}

QVariant RasterModifierNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    return SceneNode::parameterData(id, role);
}

void RasterModifierNode::init()
{
    SceneNode::init();
    addDataPort(portWithEmptyData(DataRaster, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataRaster, OutputPort, QStringLiteral("Output"), OutputDirection));
    addDataPort(portWithEmptyData(DataRaster, MaskInputPort, QStringLiteral("Mask Input"), InputDirection,
                                  Port::Optional | Port::MaskInput));
    // Runs after the base's setup and the ports, so a kind's own parameters come last.
    addOwnParameters();
}

void RasterModifierNode::addOwnParameters() {}

void RasterModifierNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
}

bounds_i RasterModifierNode::outwardRegion(const bounds_d& bounds)
{
    if (!bounds.isValid())
        return bounds_i();
    // Rounds away from the middle so that partly covered pixels count: (0.2, 0.2, 3.1, 3.9)
    // becomes (0, 0, 4, 4).
    return bounds_i(detail::truncToInt(std::floor(bounds.x1)), detail::truncToInt(std::floor(bounds.y1)),
                    detail::truncToInt(std::ceil(bounds.x2)), detail::truncToInt(std::ceil(bounds.y2)));
}

bounds_i RasterModifierNode::truncatedRegion(const bounds_d& bounds)
{
    if (!bounds.isValid())
        return bounds_i();
    // Drops the fractions instead: (0.2, 0.2, 3.1, 3.9) becomes (0, 0, 3, 3).
    return bounds_i(detail::truncToInt(bounds.x1), detail::truncToInt(bounds.y1), detail::truncToInt(bounds.x2),
                    detail::truncToInt(bounds.y2));
}

Raster* RasterModifierNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const
{
    // Gives a new raster in either case, since evaluate may delete the result or pass it on to the
    // cache.
    Q_UNUSED(cache)
    Q_UNUSED(context)
    return input ? new Raster(input) : new Raster();
}

// For kinds whose pixel function writes every pixel without reading the destination: it skips
// copying pixels that would be overwritten. The shortcut applies only without a mask, at a
// whole-pixel position and in two formats; otherwise the ordinary copy is made.
Raster* RasterModifierNode::generateOverwrittenRaster(Raster* input, NodeCache* cache,
                                                      const EvaluationContext& context) const
{
    const auto* mask = cache ? static_cast<const Raster*>(cache->data(MaskInputPort, 0)) : nullptr;
    const bool whole = input && std::floor(input->position.x) == input->position.x
        && std::floor(input->position.y) == input->position.y;
    // `whole` is false for a null input, so testing it first keeps the later calls on the input
    // from running on null.
    if (!whole || (mask && !mask->isNull()) || input->isNull()
        || (input->format() != RGBA8 && input->format() != Gray8))
        return RasterModifierNode::generateRaster(input, cache, context);
    // The pass covers the whole raster when its integer region is the
    // raster's own size; then the hook writes every pixel and the buffer
    // needs no clearing first. A region cut short by the int range keeps
    // the transparent start, so no pixel is ever left unwritten.
    const bounds_i region = truncatedRegion(input->bounds());
    // The differences are taken in 64 bits so that extreme coordinates cannot overflow. For a 100
    // by 50 raster, region (10, 20, 110, 70) counts as covering it.
    const bool covered = region.isValid() && std::int64_t(region.x2) - region.x1 == std::int64_t(input->width())
        && std::int64_t(region.y2) - region.y1 == std::int64_t(input->height());
    const std::size_t bytes = std::size_t(input->scanWidth()) * input->height();
    Raster* blank = nullptr;
    if (covered && bytes > 0) {
        blank = new Raster(newPixelBuffer(bytes), input->width(), input->height(), input->format(), false);
    } else {
        blank = new Raster(input->width(), input->height(), input->format(), Color(false));
    }
    // The new buffer has only size and format in common with the input so far; placement, colour
    // and alpha state must follow, or later steps would treat its pixels differently.
    blank->position = input->position;
    blank->colorSpace = input->colorSpace;
    blank->color = input->color;
    blank->hasAlpha = input->hasAlpha;
    blank->setAttributes(input->attributes(), true);
    blank->setIsPremultiplied(input->isPremultiplied());
    return blank;
}

Raster* RasterModifierNode::generateMask(NodeCache* cache, bool& owned) const
{
    // Tells the caller whether to delete the result. It is false for the cache's own mask, which
    // must then not be altered.
    owned = false;
    auto* mask = cache ? static_cast<Raster*>(cache->data(MaskInputPort, 0)) : nullptr;
    if (!mask) {
        // Nothing to borrow: an empty raster of the pass's own.
        owned = true;
        return new Raster();
    }
    // The mask's source as the pass sees it: the cache at the other end of
    // the link in the port record this cache keeps. This runs on a pool
    // thread, where the model's ports, links and layers are the GUI
    // thread's to change.
    NodeCache* source = nullptr;
    for (const PortCache* p : cache->ports()) {
        if (!p->parameterPort && p->isInput() && p->id == MaskInputPort) {
            source = p->connections.isEmpty() ? nullptr : p->connections.first();
            break;
        }
    }
    // Within one layer, or with no source found, the mask is used where it lies.
    if (!source || source->layerCache() == cache->layerCache())
        return mask;
    auto* sourceCache = dynamic_cast<SceneNodeCache*>(source);
    auto* ownCache = dynamic_cast<SceneNodeCache*>(cache);
    if (!sourceCache || !ownCache) {
        // Without a scene-node cache there is no transform to place the
        // mask by, and an unplaced mask would select the wrong pixels.
        owned = true;
        return new Raster();
    }
    // Takes the mask from its source's coordinates to the scene's and from there into this node's.
    // With the source moved by (30, 0) and this node by (10, 0), the mask shifts by (20, 0).
    const trans_affine t = sourceCache->globalTransform() * ownCache->globalSceneTransform().inverted();
    // Skipping a near-identity transform avoids a needless copy and the blur of smooth resampling.
    if (t.is_identity(1e-14))
        return mask;
    owned = true;
    return RasterUtilities::transformRaster(mask, t, truncatedRegion(mask->bounds()), RasterUtilities::Smooth);
}

void RasterModifierNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    if (!cache)
        return;
    auto* arrived = static_cast<Raster*>(cache->data(InputPort, 0));
    // A missing input becomes an empty raster that the pass owns, so the steps below need no null
    // check.
    PassRaster input(arrived ? arrived : new Raster(), arrived == nullptr);
    widenChannels(input);

    const RasterAlphaMode alpha = m_modes->alpha;
    if (alpha != UnchangedAlpha) {
        const bool wantPremultiplied = alpha == PremultipliedAlpha;
        // The input belongs to the upstream cache: convert a copy.
        if (input.raster->isPremultiplied() != wantPremultiplied)
            input.own();
        // A raster still borrowed here already has the wanted alpha state, so nothing is done to
        // it.
        if (input.owned) {
            if (wantPremultiplied)
                input.raster->premultiply();
            else
                input.raster->demultiply();
        }
    }

    // Called after the alpha conversion, so an output copied from the input starts in the
    // converted state.
    Raster* output = generateRaster(input.raster, cache, context);
    if (!output)
        output = new Raster();
    // The pixel dispatch below has no three-channel case, so such an output would otherwise pass
    // through unprocessed.
    if (Raster* wide = withAlphaChannel(*output)) {
        delete output;
        output = wide;
    }

    bool maskOwned = false;
    Raster* made = generateMask(cache, maskOwned);
    PassRaster mask(made, maskOwned);
    widenChannels(mask);

    const auto* ownCache = dynamic_cast<SceneNodeCache*>(cache);
    if (ownCache && !isTranslationOnly(ownCache->globalTransform()) && !mask.raster->isNull()) {
        // Trim a private copy: the cache's mask must come out of the pass as
        // it went in.
        const bounds_d b = mask.raster->bounds();
        const bounds_d cut(b.x1, b.y1, b.x2, b.y2 - 1.0);
        // Takes one row off the bottom: bounds (0, 0, 10, 8) become (0, 0, 10, 7). The least and
        // greatest values keep the region in order even when the mask is less than one row high.
        const bounds_i region(detail::truncToInt(std::min(cut.x1, cut.x2)), detail::truncToInt(std::min(cut.y1, cut.y2)),
                              detail::truncToInt(std::max(cut.x1, cut.x2)), detail::truncToInt(std::max(cut.y1, cut.y2)));
        mask.own()->resizeBounds(region);
    }

    const MaskMode maskMode = m_modes->mask;
    // Asked after the trim, so a mask left with no pixels counts as no mask.
    const bool hasMask = !mask.raster->isNull();
    bounds_i sourceRegion;
    bounds_i destinationRegion;
    bounds_i work;
    bool process = true;
    if (!hasMask) {
        // Without a mask the output's bounds serve for both sides; callHook later clips the source
        // to the memory it really has.
        sourceRegion = truncatedRegion(output->bounds());
        destinationRegion = sourceRegion;
    } else {
        const bounds_i m = outwardRegion(mask.raster->bounds());
        const bounds_i o = outwardRegion(output->bounds());
        // When mask and output do not meet, the pixel function is not called and the output stays
        // as generateRaster made it. Edges that merely touch pass this test and give a work region
        // of zero width or height.
        if (!m.isValid() || !o.isValid() || !(o.x1 <= m.x2 && m.x1 <= o.x2 && o.y1 <= m.y2 && m.y1 <= o.y2)) {
            process = false;
        } else {
            work = bounds_i(std::max(m.x1, o.x1), std::max(m.y1, o.y1), std::min(m.x2, o.x2), std::min(m.y2, o.y2));
            destinationRegion = work;
            // Can be smaller than the work region when the output reaches beyond the input, which
            // the blending below has to allow for.
            sourceRegion = intersectRegions(work, outwardRegion(input.raster->bounds()));
        }
    }

    if (process && hasMask && maskMode == MaskExtract) {
        // The filter works on a separate raster of the masked pixels, whose result is then added
        // to the untouched output. Position and alpha state are copied over so that both line up
        // in that sum.
        Raster* extracted = RasterUtilities::extractMaskedRaster(output, mask.raster);
        extracted->position = output->position;
        extracted->setIsPremultiplied(output->isPremultiplied());
        evaluateRaster(cache, input.raster, sourceRegion, extracted, destinationRegion, context);
        addSaturating(output, extracted);
        delete extracted;
    } else if (process) {
        evaluateRaster(cache, input.raster, sourceRegion, output, destinationRegion, context);
        // In MaskBounds mode the mask has done its work by limiting the region, so its pixel
        // values are not weighed.
        if (hasMask && maskMode != MaskBounds) {
            PassRaster unprocessed;
            const bounds_d w(work.x1, work.y1, work.x2, work.y2);
            if (input.raster->isNull()) {
                // With no input pixels, the masked-out part fades to cleared pixels over the work
                // region.
                unprocessed.reset(output->createSimilar(w, output->format()), true);
                unprocessed.raster->clear();
            } else if (sourceRegion == work) {
                // The input covers the whole work region and can be borrowed as it is.
                unprocessed.reset(input.raster, false);
            } else {
                // The input is extended to cover the work region: input (0, 0, 10, 10) and work
                // (5, 5, 15, 15) give (0, 0, 15, 15), so the blend finds a pixel at each place.
                bounds_d grown = input.raster->bounds();
                grown.include(w);
                unprocessed.reset(input.raster->resizedBounds(truncatedRegion(grown)), true);
            }
            if (unprocessed.raster->format() != output->format()) {
                // A kind that changed the format: weigh against the input in
                // the output's format where a conversion exists.
                Raster* converted = unprocessed.raster->convertTo(output->format(), unprocessed.raster->integerBounds());
                if (converted)
                    converted->position = unprocessed.raster->position;
                // Replaces the raster even when the conversion gave null; the blend is then
                // skipped and the output keeps its fully processed pixels.
                unprocessed.reset(converted, true);
            }
            if (unprocessed.raster && unprocessed.raster->format() == output->format()) {
                // Colours weighed by alpha cannot be mixed with plain ones, so the output follows
                // a premultiplied input before the blend.
                if (unprocessed.raster->isPremultiplied())
                    output->premultiply();
                blendMasked(output, unprocessed.raster, mask.raster, w);
            }
        }
    }

    // The flag hands ownership to the cache, which is why nothing here deletes the output.
    cache->setData(OutputPort, output, true, 0);
}

void RasterModifierNode::evaluateRaster(NodeCache* cache, Raster* source, const bounds_i& sourceRegion,
                                        Raster* destination, const bounds_i& destinationRegion,
                                        const EvaluationContext& context) const
{
    if (!destination)
        return;
    // The destination's format alone picks the pixel type; callHook passes an empty source view
    // when the source's format differs. The RGBA formats use BGRA views, which name the channels
    // in memory order.
    switch (destination->format()) {
    case RGBA16:
        callHook<boost::gil::bgra16_view_t>(
            source, sourceRegion, destination, destinationRegion,
            [&](auto& s, const bounds_i& sr, auto& d, const bounds_i& dr) { evaluateBGRA16(cache, s, sr, d, dr, context); });
        break;
    case Gray8:
        callHook<boost::gil::gray8_view_t>(
            source, sourceRegion, destination, destinationRegion,
            [&](auto& s, const bounds_i& sr, auto& d, const bounds_i& dr) { evaluateGRAY8(cache, s, sr, d, dr, context); });
        break;
    case Gray16:
        callHook<boost::gil::gray16_view_t>(
            source, sourceRegion, destination, destinationRegion,
            [&](auto& s, const bounds_i& sr, auto& d, const bounds_i& dr) { evaluateGRAY16(cache, s, sr, d, dr, context); });
        break;
    case RGBA8:
        callHook<boost::gil::bgra8_view_t>(
            source, sourceRegion, destination, destinationRegion,
            [&](auto& s, const bounds_i& sr, auto& d, const bounds_i& dr) { evaluateBGRA8(cache, s, sr, d, dr, context); });
        break;
    default:
        // Three-channel memory is never read as four-channel pixels.
        break;
    }
}

// This and the three functions after it do nothing, so for a format that a kind does not handle
// the output keeps what generateRaster put there.
void RasterModifierNode::evaluateBGRA8(NodeCache*, boost::gil::bgra8_view_t&, const bounds_i&,
                                       boost::gil::bgra8_view_t&, const bounds_i&, const EvaluationContext&) const
{
}

void RasterModifierNode::evaluateGRAY8(NodeCache*, boost::gil::gray8_view_t&, const bounds_i&,
                                       boost::gil::gray8_view_t&, const bounds_i&, const EvaluationContext&) const
{
}

void RasterModifierNode::evaluateBGRA16(NodeCache*, boost::gil::bgra16_view_t&, const bounds_i&,
                                        boost::gil::bgra16_view_t&, const bounds_i&, const EvaluationContext&) const
{
}

void RasterModifierNode::evaluateGRAY16(NodeCache*, boost::gil::gray16_view_t&, const bounds_i&,
                                        boost::gil::gray16_view_t&, const bounds_i&, const EvaluationContext&) const
{
}

} // namespace krel
