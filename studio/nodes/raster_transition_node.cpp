/*
 * Runs two-input blends: the output starts transparent, both inputs are brought to its pixel
 * format, and a kernel for that format writes only the rectangle that both can supply. The inputs
 * come from the node's cache ports, not from the source raster the base passes in. A missing
 * second input is replaced by a transparent raster, so the kernel still runs and can fade the
 * first input out. On each early exit the destination is left as generateRaster made it, which is
 * why that raster has to be cleared first.
 */
#include "studio/nodes/raster_transition_node.h"

#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"

#include "kernel/raster/mask_blend.h"
#include "kernel/raster/raster.h"

#include <cmath>
#include <memory>

namespace krel {

namespace {

// The raster in `format`, borrowed when it already has it, else a copy the
// caller owns; null when no conversion exists.
std::unique_ptr<Raster> transitionCopyIn(const Raster& raster, PixelFormat format)
{
    // A non-null result is a new raster that must be freed here. If its format is still not the
    // wanted one, a second call converts it: a three-channel raster bound for Gray8 goes through
    // four channels first, and the intermediate is freed on return.
    if (Raster* wide = withAlphaChannel(raster)) {
        std::unique_ptr<Raster> held(wide);
        if (wide->format() == format)
            return held;
        return transitionCopyIn(*wide, format);
    }
    // Equal formats also fall through to null here, so callers must compare formats first and call
    // this only when they differ.
    const bool convertible =
        (raster.format() == RGBA8 && format == Gray8) || (raster.format() == Gray8 && format == RGBA8);
    if (!convertible)
        return nullptr;
    std::unique_ptr<Raster> copy(raster.convertTo(format, raster.integerBounds()));
    if (copy) {
        // Position and alpha flag are set by hand on the copy. The blend rectangle is later
        // computed from the rasters' bounds, so a lost position would shift this input against the
        // other one.
        copy->position = raster.position;
        copy->setIsPremultiplied(raster.isPremultiplied());
    }
    return copy;
}

template <class View>
View transitionView(Raster& raster, const bounds_i& r)
{
    using Ptr = typename View::x_iterator;
    // A rectangle that sticks out of the raster is refused, not shrunk. A shrunken view would
    // start at another pixel than its two partners, and the kernel would pair the wrong pixels.
    const bounds_i clipped = mask_blend_detail::clipRegion(r, {&raster});
    // The rectangle lies inside B and the input rectangle; the view must
    // also lie inside this raster, or it is left without pixels.
    if (!clipped.isValid() || !(clipped == r))
        return View();
    return mask_blend_detail::regionView<View, Ptr>(raster, r);
}

} // namespace

RasterTransitionNode::RasterTransitionNode(const QByteArray& type, int attributes)
    : RasterModifierNode(type, attributes, StraightAlpha, MaskBlend)
{
}

void RasterTransitionNode::init()
{
    RasterModifierNode::init();
    addDataPort(portWithEmptyData(DataRaster, InputBPort, QStringLiteral("Input B"), InputDirection, Port::Optional));
}

Raster* RasterTransitionNode::generateRaster(Raster* input, NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(cache)
    Q_UNUSED(context)
    if (!input)
        return new Raster();
    // The caller owns the result. Pixels outside the blend rectangle are never written later, so
    // they keep the cleared value set here.
    auto* output = new Raster(input->width(), input->height(), input->format(), Color(false));
    output->clear();
    output->position = input->position;
    output->setIsPremultiplied(input->isPremultiplied());
    return output;
}

void RasterTransitionNode::evaluateRaster(NodeCache* cache, Raster* source, const bounds_i& sourceRegion,
                                          Raster* destination, const bounds_i& destinationRegion,
                                          const EvaluationContext& context) const
{
    Q_UNUSED(source)
    Q_UNUSED(destinationRegion)
    if (!cache || !destination || destination->isNull())
        return;
    const PixelFormat format = destination->format();
    // 16-bit outputs have no kernel: they stay transparent.
    if (format != RGBA8 && format != Gray8)
        return;
    auto* arrivedA = static_cast<Raster*>(cache->data(InputPort, 0));
    auto* arrivedB = static_cast<Raster*>(cache->data(InputBPort, 0));
    if (!arrivedA || arrivedA->isNull())
        return;

    std::unique_ptr<Raster> heldA;
    Raster* a = arrivedA;
    if (a->format() != format) {
        heldA = transitionCopyIn(*a, format);
        a = heldA.get();
    }
    if (!a)
        return;

    std::unique_ptr<Raster> heldB;
    Raster* b = arrivedB;
    if (!b || b->isNull()) {
        heldB.reset(new Raster(a->width(), a->height(), a->format(), Color(false)));
        heldB->clear();
        heldB->position = a->position;
        b = heldB.get();
    } else if (b->format() != format) {
        heldB = transitionCopyIn(*b, format);
        b = heldB.get();
    }
    if (!b)
        return;

    // B's bounds rounded inward, then cut by the input rectangle.
    bounds_i r;
    const bounds_d bb = b->bounds();
    if (bb.isValid()) {
        // Rounding inward keeps out pixels that B covers only in part: a B from 10.5 to 20.5 gives
        // 11 to 20. A B from 10.2 to 10.8 gives 11 to 10, fails the test below and leaves the
        // region empty.
        const bounds_i inward(detail::truncToInt(std::ceil(bb.x1)), detail::truncToInt(std::ceil(bb.y1)),
                              detail::truncToInt(std::floor(bb.x2)), detail::truncToInt(std::floor(bb.y2)));
        if (inward.x1 < inward.x2 && inward.y1 < inward.y2)
            r = inward;
    }
    if (r.isValid() && sourceRegion.isValid()) {
        // Intersection of both rectangles: 11 to 20 cut by a source region of 0 to 15 leaves 11 to
        // 15. Rectangles that only touch give equal edges and count as empty.
        const bounds_i cut(std::max(r.x1, sourceRegion.x1), std::max(r.y1, sourceRegion.y1),
                           std::min(r.x2, sourceRegion.x2), std::min(r.y2, sourceRegion.y2));
        r = cut.x1 < cut.x2 && cut.y1 < cut.y2 ? cut : bounds_i();
    } else {
        r = bounds_i();
    }
    if (!r.isValid())
        return;

    if (format == Gray8) {
        // A refused view has zero size, so the comparison below skips the kernel when only some of
        // the three fit. If none fits, all sizes are zero and the kernel is called with empty
        // views, which it must accept.
        auto va = transitionView<boost::gil::gray8_view_t>(*a, r);
        auto vb = transitionView<boost::gil::gray8_view_t>(*b, r);
        auto vo = transitionView<boost::gil::gray8_view_t>(*destination, r);
        if (va.width() == vo.width() && vb.width() == vo.width() && va.height() == vo.height()
            && vb.height() == vo.height())
            evaluateTransitionGRAY8(va, vb, vo, cache, context);
    } else {
        auto va = transitionView<boost::gil::bgra8_view_t>(*a, r);
        auto vb = transitionView<boost::gil::bgra8_view_t>(*b, r);
        auto vo = transitionView<boost::gil::bgra8_view_t>(*destination, r);
        if (va.width() == vo.width() && vb.width() == vo.width() && va.height() == vo.height()
            && vb.height() == vo.height())
            evaluateTransitionBGRA8(va, vb, vo, cache, context);
    }
}

void RasterTransitionNode::evaluateTransitionBGRA8(boost::gil::bgra8_view_t&, boost::gil::bgra8_view_t&,
                                                   boost::gil::bgra8_view_t&, NodeCache*,
                                                   const EvaluationContext&) const
{
}

void RasterTransitionNode::evaluateTransitionGRAY8(boost::gil::gray8_view_t&, boost::gil::gray8_view_t&,
                                                   boost::gil::gray8_view_t&, NodeCache*,
                                                   const EvaluationContext&) const
{
}

} // namespace krel
