#pragma once
// The remove segment node deletes the selected segments each time it is
// evaluated; their points stay, also as lone points. Nothing is selected
// afterwards.

#include "plugins/shapes/edits/remove_component_node.h"

namespace krel::shapes {

class RemoveSegmentNode : public RemoveComponentNode
{
public:
    static const QByteArray IdType;

    RemoveSegmentNode();
};

} // namespace krel::shapes
