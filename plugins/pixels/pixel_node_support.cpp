/*
 * Fills in a node kind's registration record and builds its parameter group; the functions share
 * no state and work on what they are passed.
 */
#include "plugins/pixels/pixel_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

namespace krel {

NodeInformation rasterNodeInfo(const QByteArray& id, std::function<Node*()> factory, const QByteArray& category,
                               qint32 inputType, qint32 outputType)
{
    NodeInformation info(std::move(factory));
    info.id = id;
    info.categories.append(NodeInformation::NodeCategoryIds::Raster);
    if (!category.isEmpty())
        info.categories.append(category);
    info.inputType = inputType;
    info.outputType = outputType;
    return info;
}

void addNodeGroup(NodeCache* cache, ParameterLayout* layout, const QByteArray& id,
                  std::initializer_list<unsigned int> parameters)
{
    // Without a layout there is nowhere to put a group, so none is created.
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(cache, translateString(id));
    for (unsigned int parameter : parameters)
        group->addParameter(parameter);
    // Handed over after the loop, so the layout receives a group that already holds its
    // parameters.
    layout->addWidget(group);
}

} // namespace krel
