#pragma once
// The caches of the two text kinds: they edit the text in a multi-line
// editor and the font in a font view instead of the plain string views.

#include "studio/evaluation/scene_node_cache.h"

namespace krel {
namespace lettering {

class TextEditingCache : public SceneNodeCache
{
public:
    ParameterView* createParameterView(const unsigned int& id, ParameterViewTarget target,
                                       AbstractParameterModel* model, int flags) override;

protected:
    // `textId` and `fontId` are the kind's text and font parameters.
    TextEditingCache(SceneNode* node, NodeCache* parent, unsigned int textId, unsigned int fontId);

private:
    unsigned int m_textId;
    unsigned int m_fontId;
};

// The text node's cache.
class TextNodeCache : public TextEditingCache
{
public:
    TextNodeCache(SceneNode* node, NodeCache* parent);
};

} // namespace lettering
} // namespace krel
