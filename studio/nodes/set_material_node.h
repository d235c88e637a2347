#pragma once
// Gives the graphics its mask selects a fill-and-stroke material, set
// directly or taken from a material item of the project library, and sets
// the fill and stroke transforms of the graphic it outputs. Its mask works
// on graphics: a graphic mask lists, for a graphic, the indices of its
// children.
//
// Threading: the library belongs to the GUI thread, so the library
// material is resolved and copied when the node's step is added to a pass;
// evaluation reads only that copy.

#include "studio/nodes/vector_node_bases.h"

#include "kernel/paint/material.h"

#include <optional>

namespace krel {

class SetMaterialNode : public MaskedVirudiModifierNode
{
public:
    static const QByteArray IdType;

    enum : unsigned int {
        MaterialParameter = 4,
        LibraryMaterialParameter = 5,
        FillTransformParameter = 6,
        StrokeTransformParameter = 7,
    };

    SetMaterialNode();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    QVector<GraphAddress> prerequisites() const override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;

    // The node itself when it is a set-material node; null when its default
    // output is not a vector graphic; otherwise a new set-material node
    // appended behind it in its graph (selected when the node was).
    static SetMaterialNode* getMaterialNode(Node* node);
    // The same for the cache's node; a new node also takes the material of
    // the cache's default output graphic.
    static SetMaterialNode* getMaterialNode(NodeCache* cache);

protected:
    struct PreparedMaterial : PreparedMaskState
    {
        // Set when the library address named a material item.
        std::optional<Material> libraryMaterial;
    };
    std::shared_ptr<PreparedMaskState> makePrepared(NodeCache* cache) const override;
};

} // namespace krel
