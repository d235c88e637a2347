#include "plugins/lettering/text_node_cache.h"

#include "plugins/lettering/text_node.h"

#include "studio/graph/scene_node.h"
#include "studio/parameter_views/font_parameter_view.h"
#include "studio/parameter_views/text_area_parameter_view.h"
#include "studio/parameters/string_parameter.h"

namespace krel {
namespace lettering {

TextEditingCache::TextEditingCache(SceneNode* node, NodeCache* parent, unsigned int textId, unsigned int fontId)
    : SceneNodeCache(node, parent), m_textId(textId), m_fontId(fontId)
{
}

ParameterView* TextEditingCache::createParameterView(const unsigned int& id, ParameterViewTarget target,
                                                     AbstractParameterModel* model, int flags)
{
    if (id == m_textId || id == m_fontId) {
        // A stored or foreign parameter of another kind under the id keeps the
        // ordinary view rather than being forced into the text editors.
        if (auto* string = dynamic_cast<StringParameter*>(parameter(id))) {
            if (id == m_textId)
                return new TextAreaParameterView(this, string, flags);
            return new FontParameterView(this, string, flags);
        }
    }
    return NodeCache::createParameterView(id, target, model, flags);
}

TextNodeCache::TextNodeCache(SceneNode* node, NodeCache* parent)
    : TextEditingCache(node, parent, TextNode::TextParameter, TextNode::FontParameter)
{
}

} // namespace lettering
} // namespace krel
