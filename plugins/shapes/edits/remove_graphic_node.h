#pragma once
// The remove graphic node deletes the selected child graphics each time it
// is evaluated; nothing is selected afterwards.

#include "plugins/shapes/edits/remove_component_node.h"

namespace krel::shapes {

class RemoveGraphicNode : public RemoveComponentNode
{
public:
    static const QByteArray IdType;

    RemoveGraphicNode();
};

} // namespace krel::shapes
