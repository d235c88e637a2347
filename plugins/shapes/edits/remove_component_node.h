#pragma once
// The base of the remove nodes that have no parameters of their own (paths,
// child graphics, segments): each evaluation takes the input selection over
// the kind's component, hands it to the kind's removal and leaves nothing
// selected afterwards.

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class RemoveComponentNode : public MaskedVirudiModifierNode
{
public:
    // Deletes what `selected`, a mask over the kind's component, names in
    // the hierarchy of `root`.
    using Removal = void (*)(Graphic& root, const GraphicMask& selected);

    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;

protected:
    RemoveComponentNode(const QByteArray& type, Component component, Removal removal);

private:
    Component m_component;
    Removal m_removal;
};

} // namespace krel::shapes
