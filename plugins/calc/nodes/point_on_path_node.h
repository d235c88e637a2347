#pragma once
// The point, the direction and its angle at a fraction of the length of onen// of the paths the mask selects; the
// graphic is handed on unchanged.

#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

#include <cstdint>

namespace krel {

class Path;

namespace calc {

class PointOnPathNode : public WithParameterRows<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PointParameter = 4,
        TangentAngleParameter = 5,
        TangentParameter = 6,
        PathNumberParameter = 7,
        LocationParameter = 8,
    };

    PointOnPathNode();
    static NodeInformation info();

    void init() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;

    // The n-th path (from 0) that a path mask selects in the hierarchy of
    // `root`: every path of every graphic in hierarchy order when the mask
    // is filled, else the mask's graphics in its order and each one's
    // indices ascending, skipping those past its path count. None when
    // fewer are selected or an entry names a graphic the hierarchy lacks.
    static const Path* selectedPath(Graphic& root, const GraphicMask& paths, std::uint64_t n);
};

} // namespace calc
} // namespace krel
