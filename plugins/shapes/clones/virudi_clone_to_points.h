#pragma once
// The clone-to-points node: one copy of a clone source on every selected
// point of a second graphic, optionally turned to the point's normal,
// scaled and turned by per-point variables and coloured by the points'
// "color" variable.

#include "plugins/shapes/clones/masked_clone_node.h"
#include "plugins/shapes/plugin/sheet_nodes.h"
#include "studio/nodes/prepared_node_cache.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/plugins/node_information.h"

#include "kernel/geometry/trans_affine.h"
#include "kernel/raster/color.h"

#include <vector>

namespace krel::shapes {

class VirudiCloneToPoints : public MaskedCloneNode
{
public:
    static const QByteArray IdType;
    static const QByteArray CommandId;
    enum : unsigned int { SourcePort = 0, PointPort = 1, OutputPort = 2 };
    enum : unsigned int {
        MaskParameterId = 2,
        AlignParameter = 3,
        MergeParameter = 4,
        PreTranslateParameter = 5,
        PreRotateParameter = 6,
        ScaleVariableParameter = 7,
        RotateVariableParameter = 8,
    };

    // One copy: its clone transform and, when the point graphic has a
    // "color" variable, its point's colour.
    struct PointClone
    {
        trans_affine transform;
        Color color;
        bool colored = false;
    };

    VirudiCloneToPoints();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;

    // The copies for the selected points of `points` (a copy the node may
    // change: masks resolve and normals are computed on it), in order;
    // false when more than `limit` would be placed, after placing no more
    // than that. `sourceTransform` is the clone source's own transform.
    bool collectClones(NodeCache* cache, Graphic& points, const trans_affine& sourceTransform, std::size_t limit,
                       std::vector<PointClone>& out) const;
};

} // namespace krel::shapes
