#pragma once
// The scene whose layers are collected into one vector graphic: one child
// graphic per layer, nested as the layers are, each carrying the layer's
// transform, material and display settings. Graphic file readers read into
// one.
//
// The collected graphic lives in the scene cache (output port 1) and is
// reused from pass to pass: only layers that were evaluated again replace
// their child; a structural change of the scene rebuilds it.
//
// Threading: processLayers and addLayer run in the scene's evaluation job
// (a pool thread), which owns the scene cache's port data while it runs.

#include "studio/document/scene.h"

namespace krel {

class Graphic;
class LayerCache;

class GraphicScene : public Scene
{
public:
    static const QByteArray TypeName;

    GraphicScene();

    // Adds input port 0 (optional) and output port 1, both vector graphics.
    void init() override;
    void processLayers(SceneCache* cache, const EvaluationContext& context) const override;
    // Replaces the layer's child of `target` (when forced or the layer is
    // washing) and adds its child layers below it; returns `force`.
    bool addLayer(LayerCache* layer, SceneCache* sceneCache, Graphic* target, const EvaluationContext& context,
                  bool force) const;
    bool addLayerAndChildren(LayerCache* layer, SceneCache* sceneCache, Graphic* target,
                             const EvaluationContext& context, bool force) const;

private:
    struct PlacedChildren;

    // addLayer with the children of `target` by id when `placed` is given.
    bool placeLayer(LayerCache* layer, SceneCache* sceneCache, Graphic* target, PlacedChildren* placed,
                    const EvaluationContext& context, bool force) const;
};

} // namespace krel
