/*
 * Sets up the ports, parameters and connection behaviour of clone nodes that take a source and a
 * second, masked graphic. The constructor stores which port, component and pre-translation
 * parameter the kind uses, and the other methods read them later. Connecting the masked port sets
 * the mask, the default connection sets the pre-translation, and prepareEvaluation copies the mask
 * parameter for a pass.
 */
#include "plugins/shapes/clones/masked_clone_node.h"

#include "plugins/shapes/clones/clone_support.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/graph/port.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include <QVariant>

namespace krel::shapes {

MaskedCloneNode::MaskedCloneNode(const QByteArray& type, const Sheet& sheet, MaskedInput input,
                                 unsigned int preTranslateParameter)
    : ParameterSheetNode<SceneNode>(type, sheet, VectorInput), m_input(input),
      m_preTranslateParameter(preTranslateParameter)
{
}

// A kind calls this at the start of its init and adds its own parameters afterwards; changing the
// order of the calls here changes the stored order.
void MaskedCloneNode::initCloneBase(const QString& inputName, unsigned int outputPort, PlacementIds ids)
{
    SceneNode::init();
    addDataPort(portWithEmptyData(DataGraphic, 0, QStringLiteral("Clone Source Input"), InputDirection));
    // Unconnected, the port's own empty graphic is what the node walks, so
    // the node still answers its (empty) output named by itself.
    Port* masked = portWithEmptyData(DataGraphic, m_input.port, inputName, InputDirection);
    masked->setIsOptional(true);
    addDataPort(masked);
    addDataPort(portWithEmptyData(DataGraphic, outputPort, QStringLiteral("Output"), OutputDirection));
    addParameter(new MaskParameter(MaskParameterId, m_input.port, m_input.component, ValueDirtyFlags));
    addParameter(new BoolParameter(ids.align, true, ValueDirtyFlags));
    addParameter(new BoolParameter(ids.merge, true, ValueDirtyFlags));
    addParameter(new PointDParameter(m_preTranslateParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new DoubleParameter(ids.preRotate, 0.0, ValueDirtyFlags));
}

void MaskedCloneNode::initialConnect(Port* port)
{
    if (!port || port->id() != m_input.port) {
        SceneNode::initialConnect(port);
        return;
    }
    // adoptCloneMask runs Node's connection itself, so SceneNode's override is not called for this
    // port.
    adoptCloneMask(this, port, MaskParameterId, m_input.component, m_input.forceComponent);
}

void MaskedCloneNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    SceneNode::initDefaultConnection(upstream, cache);
    // Bounds from (10, 20) with a size of 40 by 60 give (30, 50). Without valid bounds the
    // parameter keeps its value.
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
