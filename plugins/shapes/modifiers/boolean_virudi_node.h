#pragma once
// The boolean node combines the graphic on input A with each graphic
// connected to input B in turn, in the mode an option picks (union, the two
// differences, intersection and its variants), through the kernel's Bezier
// booleans. Whole graphics: no selection.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/scene_node.h"

namespace krel::shapes {

class BooleanVirudiNode : public ParameterSheetNode<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputAPort = 0, InputBPort = 1, OutputPort = 2 };
    enum : unsigned int { ModeParameter = 4, RemoveNonInteriorParameter = 5 };
    // The mode's option index is the kernel's boolean mode as it is.
    enum : int { DefaultMode = 2, IntersectionMode = 3 };

    BooleanVirudiNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel::shapes
