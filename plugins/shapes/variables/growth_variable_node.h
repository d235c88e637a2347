#pragma once
// The growth variable node: from chosen points it walks outward along the
// graphic's segments, through shared end points, and gives every point it
// reaches a number (or a gradient colour) by how far along the walk it lies.
// Suits strokes that thicken or fade from where a drawing starts to where
// its branches end.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/scene_node.h"
#include "studio/nodes/variable_generator_node.h"

#include "kernel/graphic/segment.h"

#include <cstdint>
#include <vector>

namespace krel::shapes {

// One segment of the walk. The records of one evaluation live in a vector
// in the graphic's segment order; the links point into that vector.
struct SegmentData
{
    std::vector<SegmentData*> children;
    std::vector<SegmentData*> parents;
    Segment segment;
    std::uint32_t firstPoint = 0;
    std::uint32_t lastPoint = 0;
    std::uint32_t entryPoint = 0;
    std::uint32_t exitPoint = 0;
    double startLength = 0.0;
    double endLength = 0.0;
    bool active = false;
    bool reversed = false;
    bool processed = false;

    explicit SegmentData(const Segment& s);

    // Links this record below `parent`, entering through `point`.
    void setParent(SegmentData* parent, std::uint32_t point);
    // Sets the start length here and passes each end length on down the
    // records reached from this one. Iterative: a long chain is as deep as
    // the graphic has segments.
    void setStartLength(double length);
};

class GrowthVariableNode : public ParameterSheetNode<SceneNode>, public IVirudiVariableGeneratorNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        InputPort = 0,
        OutputPort = 1,
        StartingPointsParameter = 2,
        MinParameter = 3,
        MaxParameter = 4,
        TypeParameter = 5,
        NameParameter = 6,
        NormalizeParameter = 7,
        GradientParameterId = 8,
        InvertParameter = 9,
    };

    GrowthVariableNode();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;

    // Only the name and the type are taken: the node always writes a point
    // variable of the top graphic.
    void createVariable(const GraphicMask& mask, const QString& name, Component component,
                        VariableType type) override;
};

} // namespace krel::shapes
