#pragma once
// Duplicates a layer's output into a new layer linked to it: a null node
// of the output's kind fed by the layer's render node, in a layer of its
// own with the source layer's settings; one "Add nodes" undo group.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel {
class Node;
class SceneNode;
} // namespace krel

namespace krel::standard {

class DuplicateToLinkedNull : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit DuplicateToLinkedNull(CommandContainer* container);
    // Acts on the first selected node only.
    Result execute(const CommandContext& context) const override;
    // A null node of the output's kind fed by `node`, in a new layer that
    // takes the parameter values of the source's layer; null when the
    // output is neither raster nor vector.
    static Node* duplicate(SceneNode* node);
};

} // namespace krel::standard
