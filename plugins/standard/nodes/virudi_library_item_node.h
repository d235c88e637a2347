#pragma once
// Brings the graphic of a library item into a graph. The chosen item is the
// node's prerequisite; its graphic is copied when the node's step is added
// to a pass, on the GUI thread that owns the library, and the evaluation
// outputs that copy.

#include "studio/graph/node.h"
#include "studio/nodes/prepared_node_cache.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

namespace krel::standard {

class VirudiLibraryItemNode : public WithParameterRows<Node>, public IPreparingNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { ItemParameter = 2 };
    enum : unsigned int { OutputPort = 0 };

    VirudiLibraryItemNode();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    QVector<GraphAddress> prerequisites() const override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    NodeCache* createCache(NodeCache* parent) override;

    // GUI thread: a copy of the graphic of the internal graphic item the
    // cached address names; null for any other item or none.
    std::shared_ptr<const PreparedState> prepareEvaluation(NodeCache* cache) const override;
};

} // namespace krel::standard
