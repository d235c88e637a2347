#pragma once
// The clone kinds that place copies where a second, masked vector input
// says (along its segments, onto its points). What they share: the mask
// on parameter 2 adopts the second input's selection when that input is
// first connected, the mask is copied for each pass on the GUI thread,
// and the first connection's bounds start the pre-translation.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/prepared_node_cache.h"
#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/component.h"

namespace krel::shapes {

class MaskedCloneNode : public ParameterSheetNode<SceneNode>, public IPreparingNode
{
public:
    // Each kind lists the mask among its own parameters under this name.
    enum : unsigned int { MaskParameterId = 2 };

    // Only for the masked port: the mask adopts the selection of the node
    // it connects to.
    void initialConnect(Port* port) override;
    // `upstream` is the clone source on the first input.
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    NodeCache* createCache(NodeCache* parent) override;
    std::shared_ptr<const PreparedState> prepareEvaluation(NodeCache* cache) const override;

protected:
    // The masked input port, the component its selection is read at and
    // whether a mask falling back to everything takes that component too.
    struct MaskedInput
    {
        unsigned int port;
        Component component;
        bool forceComponent;
    };

    MaskedCloneNode(const QByteArray& type, const Sheet& sheet, MaskedInput input,
                    unsigned int preTranslateParameter);

    // The parameters every kind here starts with besides the mask, in the
    // order they are added (and stored).
    struct PlacementIds
    {
        unsigned int align;
        unsigned int merge;
        unsigned int preRotate;
    };

    // What each kind's init adds first: the clone source on port 0, the
    // masked input named `inputName`, the output on `outputPort`; then the
    // mask, the align and merge switches (both on), the pre-translation and
    // the pre-rotation.
    void initCloneBase(const QString& inputName, unsigned int outputPort, PlacementIds ids);

private:
    MaskedInput m_input;
    unsigned int m_preTranslateParameter;
};

} // namespace krel::shapes
