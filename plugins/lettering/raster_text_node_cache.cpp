#include "plugins/lettering/raster_text_node_cache.h"

#include "plugins/lettering/raster_text_node.h"

#include "studio/graph/scene_node.h"
#include "studio/parameter_views/font_parameter_view.h"
#include "studio/parameter_views/text_area_parameter_view.h"
#include "studio/parameters/string_parameter.h"

namespace krel {
namespace lettering {

RasterTextNodeCache::RasterTextNodeCache(SceneNode* node, NodeCache* parent) : SceneNodeCache(node, parent) {}

ParameterView* RasterTextNodeCache::createParameterView(const unsigned int& id, ParameterViewTarget target,
                                                        AbstractParameterModel* model, int flags)
{
    if (id == RasterTextNode::TextParameter || id == RasterTextNode::FontParameter) {
        // A stored parameter of another kind under the id keeps the ordinary
        // view rather than being forced into the text editors.
        if (auto* string = dynamic_cast<StringParameter*>(parameter(id))) {
            if (id == RasterTextNode::TextParameter)
                return new TextAreaParameterView(this, string, flags);
            return new FontParameterView(this, string, flags);
        }
    }
    return NodeCache::createParameterView(id, target, model, flags);
}

} // namespace lettering
} // namespace krel
