#pragma once
// Brings the raster of a library item (internal or external) into a graph.
// The chosen item is the node's prerequisite; its raster is copied when the
// node's step is added to a pass, on the GUI thread that owns the library,
// and the evaluation outputs that copy.

#include "plugins/standard/nodes/library_item_node_support.h"

#include "studio/nodes/scene_node.h"
#include "studio/plugins/node_information.h"

namespace krel::standard {

class RasterLibraryItemNode : public LibraryItemNode<SceneNode>
{
public:
    static const QByteArray IdType;

    RasterLibraryItemNode();
    static NodeInformation info();

    void init() override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    NodeCache* createCache(NodeCache* parent) override;

    // GUI thread: a copy of the raster of the raster item the cached
    // address names; null for any other item or none.
    std::shared_ptr<const PreparedState> prepareEvaluation(NodeCache* cache) const override;
};

} // namespace krel::standard
