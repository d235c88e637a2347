#include "plugins/shapes/plugin/sheet_nodes.h"

namespace krel::shapes {

void SheetGeneratorNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    GraphicGeneratorNode::layoutParameters(cache, layout);
    sheet().layOut(cache, layout, nodeType());
}

void SheetModifierNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    sheet().layOut(cache, layout, nodeType());
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

} // namespace krel::shapes
