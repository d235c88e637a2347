#pragma once
// Turns the input raster into a repeating image fill, published as the
// value of the exposed, output-only pattern parameter so that other nodes'
// pattern parameters can take it; the raster passes through unchanged.

#include "studio/nodes/scene_node.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel::standard {

class RasterToPatternNode : public WithParameterRows<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PatternParameter = 2,
        WrapModeParameter = 3,
        TranslateParameter = 4,
        RotateParameter = 5,
        ScaleParameter = 6,
        ScaleModeParameter = 7,
        AlphaParameter = 8,
        UseTintParameter = 9,
        TintParameter = 10,
        UseBackgroundParameter = 11,
        BackgroundParameter = 12,
    };
    enum : unsigned int { InputPort = 0, OutputPort = 1 };

    RasterToPatternNode();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // Records older than 1.1.3 hold only the pattern and the wrap mode: the
    // later parameters are added with their defaults.
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;

private:
    // Adds those of the later parameters the node lacks, in their order.
    void addLaterParameters();
};

} // namespace krel::standard
