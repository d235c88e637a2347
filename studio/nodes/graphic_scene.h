#pragma once
// The scene whose layers are collected into one vector graphic, one child
// graphic per layer. Graphic file readers read into one.
//
// Scaffolding: only the construction exists; the collection of the layers'
// graphics and the scene's ports come with graphic scenes proper.

#include "studio/document/scene.h"

namespace krel {

class GraphicScene : public Scene
{
public:
    static const QByteArray TypeName;

    GraphicScene();

    void processLayers(SceneCache* cache, const EvaluationContext& context) const override;
};

} // namespace krel
