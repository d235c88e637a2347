#include "plugins/lettering/text_node_cache.h"

#include "plugins/lettering/text_node.h"

#include "studio/graph/scene_node.h"
#include "studio/parameter_views/font_parameter_view.h"
#include "studio/parameter_views/text_area_parameter_view.h"
#include "studio/parameters/string_parameter.h"

namespace krel {
namespace lettering {

TextNodeCache::TextNodeCache(SceneNode* node, NodeCache* parent) : SceneNodeCache(node, parent) {}

ParameterView* TextNodeCache::createParameterView(const unsigned int& id, ParameterViewTarget target,
                                                  AbstractParameterModel* model, int flags)
{
    if (id == TextNode::TextParameter || id == TextNode::FontParameter) {
        // A stored or foreign parameter of another kind under the id keeps the
        // ordinary view rather than being forced into the text editors.
        auto* string = dynamic_cast<StringParameter*>(parameter(id));
        if (string) {
            if (id == TextNode::TextParameter)
                return new TextAreaParameterView(this, string, flags);
            return new FontParameterView(this, string, flags);
        }
    }
    return NodeCache::createParameterView(id, target, model, flags);
}

} // namespace lettering
} // namespace krel
