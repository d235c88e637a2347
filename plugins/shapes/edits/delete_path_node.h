#pragma once
// The remove path node deletes the selected paths each time it is
// evaluated; nothing is selected afterwards.

#include "plugins/shapes/edits/remove_component_node.h"

namespace krel::shapes {

class DeletePathNode : public RemoveComponentNode
{
public:
    static const QByteArray IdType;

    DeletePathNode();
};

} // namespace krel::shapes
