/*
 * Converts the input selection to the component given at construction, passes it to the removal
 * function given there too, and rebuilds the bounds of the top graphic once afterwards, whatever
 * the removal did.
 */
#include "plugins/shapes/edits/remove_component_node.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

RemoveComponentNode::RemoveComponentNode(const QByteArray& type, Component component, Removal removal)
    : MaskedVirudiModifierNode(type, 0), m_component(component), m_removal(removal)
{
}

void RemoveComponentNode::evaluateGraphic(Graphic* graphic, SceneNodeCache*, GraphicMask& input, GraphicMask& output,
                                          const EvaluationContext&) const
{
    output.clear();
    m_removal(*graphic, input.converted(*graphic, m_component));
    graphic->rebuildBounds(true);
}

} // namespace krel::shapes
