#include "plugins/shapes/clones/masked_clone_node.h"

#include "plugins/shapes/clones/clone_support.h"

#include "studio/graph/port.h"

#include <QVariant>

namespace krel::shapes {

MaskedCloneNode::MaskedCloneNode(const QByteArray& type, const Sheet& sheet, MaskedInput input,
                                 unsigned int preTranslateParameter)
    : ParameterSheetNode<SceneNode>(type, sheet, VectorInput), m_input(input),
      m_preTranslateParameter(preTranslateParameter)
{
}

void MaskedCloneNode::initialConnect(Port* port)
{
    if (!port || port->id() != m_input.port) {
        SceneNode::initialConnect(port);
        return;
    }
    adoptCloneMask(this, port, MaskParameterId, m_input.component, m_input.forceComponent);
}

void MaskedCloneNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    SceneNode::initDefaultConnection(upstream, cache);
    if (const bounds_d* b = connectedCloneBounds(upstream))
        setParameterValue(m_preTranslateParameter, QVariant::fromValue(cloneCentre(*b)));
}

NodeCache* MaskedCloneNode::createCache(NodeCache* parent)
{
    return new PreparedNodeCache(this, parent);
}

std::shared_ptr<const PreparedState> MaskedCloneNode::prepareEvaluation(NodeCache*) const
{
    return prepareCloneMask(this, MaskParameterId);
}

} // namespace krel::shapes
