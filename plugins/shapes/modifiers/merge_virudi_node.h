#pragma once
// The merge node joins every graphic arriving on its one multi-link input
// into one graphic, or adds them as children of an empty graphic. The
// materials of the upstream layers and the upstream placements are copied
// when the node's step is prepared, on the GUI thread; the evaluation reads
// only that copy.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/prepared_node_cache.h"
#include "studio/nodes/scene_node.h"
#include "studio/plugins/node_information.h"

namespace krel::shapes {

class MergeVirudiNode : public ParameterSheetNode<SceneNode>, public IPreparingNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };
    enum : unsigned int {
        MergeAsChildParameter = 4,
        GlobalCoordinatesParameter = 5,
        ReverseOrderParameter = 6,
    };

    MergeVirudiNode();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    NodeCache* createCache(NodeCache* parent) override;
    std::shared_ptr<const PreparedState> prepareEvaluation(NodeCache* cache) const override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    void portsConnected(Port* own, Port* other) override;
    void portsDisconnected(Port* own, Port* other) override;
};

} // namespace krel::shapes
