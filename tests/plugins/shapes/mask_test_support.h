#pragma once
// Graphs for the mask kinds and the extrude node: a static vector node
// holding an input graphic, then a chain of nodes, evaluated on the pool;
// and small graphics drawn point by point, so that the tests know every
// point and span number.

#include "shapes_fixture.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/mask_parameter.h"

#include "kernel/graphic/graphic.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace krel::test {

using MaskValues = std::initializer_list<std::pair<unsigned int, QVariant>>;

struct MaskChain : ShapesChain
{
    using ShapesChain::ShapesChain;

    // Gives the node's mask parameter (id 2) the selection `mask`.
    static void pick(Node* node, const GraphicMask& mask)
    {
        auto* parameter = dynamic_cast<MaskParameter*>(node ? node->parameter(2) : nullptr);
        ASSERT_NE(parameter, nullptr);
        parameter->initializeParameter(mask);
    }
    static void pickMode(Node* node, MaskParameter::MaskMode mode)
    {
        auto* parameter = dynamic_cast<MaskParameter*>(node ? node->parameter(2) : nullptr);
        ASSERT_NE(parameter, nullptr);
        parameter->setMaskMode(mode);
    }
};

// The selected indices of the graphic's entry in `mask`, below `count`.
inline std::vector<unsigned int> selectedIn(const GraphicMask& mask, const Graphic& g, unsigned int count = 100000)
{
    GraphicMask copy = mask;
    return copy.maskForGraphic(g).toVector(count);
}

inline GraphicMask pointsMask(const GraphicId& id, std::initializer_list<unsigned int> indices, Component c = PointComponent)
{
    GraphicMask mask(c);
    mask.maskMode = GraphicMask::CustomMask;
    ComponentMask& entry = mask.maskForGraphicId(id);
    for (unsigned int i : indices)
        entry.setIndex(i, true);
    return mask;
}

// Appends a segment through the points `order` names (closed when `closed`),
// its span at `curveAt` a curve with the given relative controls.
inline void addRun(Graphic& g, const std::vector<std::uint32_t>& order, bool closed, int curveAt = -1,
                   vector_d controlOut = vector_d(0, 0), vector_d controlIn = vector_d(0, 0))
{
    std::vector<Span> spans;
    const std::size_t n = order.size();
    const std::size_t count = closed ? n : n - 1;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t a = order[k];
        const std::uint32_t b = order[(k + 1) % n];
        if (int(k) == curveAt) {
            spans.emplace_back(std::uint32_t(k), a, b, g.points[a], controlOut, controlIn, g.points[b]);
            spans.back().type = Span::Curve;
        } else {
            spans.emplace_back(std::uint32_t(k), a, b, g.points[a], g.points[b]);
        }
    }
    g.createSegment(std::move(spans));
}

// A graphic of the given points joined in their order.
inline Graphic polygon(const std::vector<point_d>& points, bool closed, int curveAt = -1,
                       vector_d controlOut = vector_d(0, 0), vector_d controlIn = vector_d(0, 0))
{
    Graphic g;
    std::vector<std::uint32_t> order;
    for (const point_d& p : points) {
        order.push_back(std::uint32_t(g.points.size()));
        g.addPoint(p);
    }
    addRun(g, order, closed, curveAt, controlOut, controlIn);
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

inline std::vector<point_d> squareCorners(double x, double y, double side)
{
    return {point_d(x, y), point_d(x + side, y), point_d(x + side, y + side), point_d(x, y + side)};
}

} // namespace krel::test
