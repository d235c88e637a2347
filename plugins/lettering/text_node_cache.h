#pragma once
// The text node's cache: it edits the text in a multi-line editor and the
// font in a font view instead of the plain string views.

#include "studio/evaluation/scene_node_cache.h"

namespace krel {
namespace lettering {

class TextNodeCache : public SceneNodeCache
{
public:
    TextNodeCache(SceneNode* node, NodeCache* parent);

    ParameterView* createParameterView(const unsigned int& id, ParameterViewTarget target,
                                       AbstractParameterModel* model, int flags) override;
};

} // namespace lettering
} // namespace krel
