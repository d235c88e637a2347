#pragma once
// A pass-through vector node: its output is a copy of its input under the
// node's own identity, or an empty graphic with that identity while
// nothing is connected.

#include "studio/nodes/scene_node.h"
#include "studio/plugins/node_information.h"

namespace krel::shapes {

class NullVirudi : public SceneNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };

    NullVirudi();
    static NodeInformation info();

    void init() override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel::shapes
