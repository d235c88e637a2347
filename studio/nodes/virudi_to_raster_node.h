#pragma once
// Turns a vector graphic into a raster: renders the input with the paint
// of its layer (or a material of its own) into a premultiplied raster just
// large enough for the graphic and its strokes, places it where the
// graphic lies, then trims it to its visible pixels or grows it by a
// margin. It listens to its layer so that a change of the layer's paint
// renders it again.
//
// Threading: `evaluate` runs on a worker and writes only what it made;
// parameter changes, layer changes and the layer's events run on the GUI
// thread.

#include "studio/nodes/scene_node.h"

namespace krel {

class VirudiToRasterNode : public SceneNode
{
public:
    static const QByteArray IdType;
    static const QByteArray ListenerKey;
    enum : unsigned int {
        InputPort = 0,
        OutputPort = 1,
        GammaParameter = 2,
        OverrideParameter = 4,
        MaterialParameter = 5,
        TrimParameter = 6,
        OffsetParameter = 7,
    };

    VirudiToRasterNode();

    // Changing the override shows or hides the material.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void destroy() override;
    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // The layer's paint changing (53) marks the node dirty.
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void layerChanged(Layer* layer, Layer* previous) override;
};

} // namespace krel
