#pragma once
// Moves, rotates and scales a raster about a pivot, whole, or, with a
// mask, cuts the masked pixels out and pastes them back transformed.

#include "studio/nodes/scene_node.h"

namespace krel {

class Raster;

} // namespace krel

namespace krel::pixels {

class TransformPixelsNode : public SceneNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1, MaskInputPort = 2 };
    enum : unsigned int { PositionParameter = 2, PivotParameter = 3, RotationParameter = 4, ScaleParameter = 5 };

    TransformPixelsNode();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

// The transform step itself, for the node and its tests: the output
// raster (owned by the caller) of `input` moved by position, pivot,
// rotation in degrees and scale in percent, under `mask` when not null.
Raster* transformPixels(const Raster& input, const Raster* mask, const point_d& position, const point_d& pivot,
                        double rotation, const point_d& scale);

// Holds transformPixels to painting in SourceOver mode in every case, the
// route each case took before a clear output was painted in Source mode;
// for tests comparing the two routes. Not for use while transforms run on
// other threads.
void forceOverTransformPainting(bool force);

// Holds transformPixels to letting Qt premultiply and unpremultiply 16-bit
// rasters painted in Source mode itself, the route they took before; for
// tests comparing the two routes. Not for use while transforms run on
// other threads.
void forceQtPremultipliedWords(bool force);

} // namespace krel::pixels
