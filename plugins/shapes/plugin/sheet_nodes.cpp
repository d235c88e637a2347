/*
 * Places a sheet's group among the rows its base class adds: after them for generators and masks,
 * before them for modifiers.
 */
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/parameter_views/parameter_layout.h"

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

template <typename Base>
void SheetMaskNode<Base>::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    Base::layoutParameters(cache, layout);
    // Calls group directly because layOut would add nothing for a null cache.
    if (layout)
        layout->addGroup(this->sheet().group(cache, this->nodeType()));
}

// The template's body is visible only here, so another base needs its own instantiation.
template class SheetMaskNode<VirudiMaskGeneratorNode>;
template class SheetMaskNode<VirudiMaskModifierNode>;

} // namespace krel::shapes
