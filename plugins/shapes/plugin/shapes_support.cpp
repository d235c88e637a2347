/*
 * Fills the registration records of vector nodes: one function sets the fields they share, and the
 * generator and variable versions call it with their own group and input type.
 */
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/parameters/data_type.h"

namespace krel::shapes {

NodeInformation shapesNodeInfo(const QByteArray& id, std::function<Node*()> factory, const QByteArray& group,
                               int inputType, int components)
{
    NodeInformation info(std::move(factory));
    info.id = id;
    info.inputType = inputType;
    info.outputType = DataGraphic;
    info.components = components;
    info.categories = {NodeInformation::NodeCategoryIds::Virudi};
    if (!group.isEmpty())
        info.categories.append(group);
    return info;
}

NodeInformation generatorInfo(const QByteArray& id, std::function<Node*()> factory)
{
    // The 0 is the input type; the component mask is left to its default, also 0.
    return shapesNodeInfo(id, std::move(factory), NodeInformation::NodeCategoryIds::Generator, 0);
}

NodeInformation variableInfo(const QByteArray& id, std::function<Node*()> factory)
{
    NodeInformation info =
        shapesNodeInfo(id, std::move(factory), NodeInformation::NodeCategoryIds::Variable, DataGraphic);
    // Assigned, not combined, so it replaces any attributes the record already had.
    info.attributes = NodeInformation::CreateNodeMenus | NodeInformation::VariableMenu;
    return info;
}

} // namespace krel::shapes
