#pragma once
// The clone-along-path node: copies of a clone source placed along the
// selected segments of a second graphic, one at each segment's start and
// then one every spacing, scaled and turned by per-point variables of the
// path or by curves over the segment's length, optionally turned to the
// path's normal.

#include "plugins/shapes/clones/masked_clone_node.h"

#include "studio/plugins/node_information.h"

#include "kernel/geometry/primitives.h"

#include <vector>

namespace krel::shapes {

class VirudiCloneAlongPath : public MaskedCloneNode
{
public:
    static const QByteArray IdType;
    static const QByteArray CommandId;
    enum : unsigned int { SourcePort = 0, PathPort = 1, OutputPort = 2 };
    enum : unsigned int {
        MaskParameterId = 2,
        SpacingParameter = 3,
        AlignParameter = 4,
        MergeParameter = 5,
        PreTranslateParameter = 6,
        PreRotateParameter = 7,
        ScaleCurveParameter = 8,
        RotateCurveParameter = 9,
        ScaleSpacingParameter = 10,
        ScaleVariableParameter = 11,
        RotateVariableParameter = 12,
    };

    // One copy: where it goes, the path's normal there, its scale and its
    // rotation in degrees.
    struct CloneData
    {
        point_d position;
        vector_d normal;
        double scale = 1.0;
        double rotation = 0.0;
    };

    VirudiCloneAlongPath();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // First-format records lack the spacing switch and the two variables.
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;

    // The copies the node places along the selected segments of `path` (a
    // copy the node may change: masks resolve on it), in order; false when
    // more than `limit` would be placed, after placing no more than that.
    bool collectClones(NodeCache* cache, Graphic& path, std::size_t limit, std::vector<CloneData>& out) const;
};

} // namespace krel::shapes
