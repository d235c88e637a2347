#pragma once
// The subdivide node cuts every selected span into spans of equal parameter
// step: a fixed number of cuts per span, or as many as keep each piece no
// longer than a maximum length. It selects every piece of every cut span.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include <cstdint>
#include <vector>

namespace krel::shapes {

class SubdivideNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        CountParameter = 4,
        MaximumLengthParameter = 5,
        ModeParameter = 6,
    };
    enum SubdivideMode : int { ByCount = 0, ByLength = 1 };
    // The most cuts one span takes.
    static constexpr unsigned int MaximumCuts = 999;

    SubdivideNode();

    void addOwnParameters() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;

    // The cuts a span of `length` takes in length mode for the maximum
    // length `maximum`: 0 when it stays whole, also when it would need more
    // than MaximumCuts.
    static unsigned int cutsForLength(double length, double maximum);

    // Cuts the spans of `g` named in `cuts` (span number and cut count,
    // numbers descending and apart) as cutting them one at a time from the
    // highest down with `Span::subdivide` would, renumbering the points and
    // spans once. `oneByOne` takes that slow path itself.
    struct Cut
    {
        std::uint32_t span = 0;
        unsigned int count = 0;
    };
    static void cutSpans(Graphic& g, const std::vector<Cut>& cuts, bool oneByOne = false);
};

} // namespace krel::shapes
