#pragma once
// The size of a scene as one undo step: cropping a scene and the resize
// dialog change it through `Scene::resize`, which no parameter capture
// sees. The before size is taken at construction, the after size by
// `endCapture`; the scene is found again by address. Where its layers
// stand is the business of a parameter capture beside it in the same
// group (cropping moves the root layers).
//
// Threading: GUI thread only.

#include "studio/graph/undo.h"
#include "studio/parameters/graph_address.h"

#include "kernel/geometry/primitives.h"

#include <QString>

#include <functional>

namespace krel {

class Scene;

class SceneSizeUndo : public Undo
{
public:
    SceneSizeUndo(Scene* scene, const QString& name);
    void undo() override;
    void redo() override;
    void endCapture() override;
    bool isEmpty() const override;

private:
    static size_d sizeOf(const Scene* scene);
    void apply(const size_d& size) const;

    GraphAddress m_address;
    size_d m_before;
    size_d m_after;
};

// Runs `resize` (which changes the scene's size, and may move its root
// layers) as one undo step named `name` that gives back both.
void resizeSceneAsOneStep(Scene* scene, const QString& name, const std::function<void()>& resize);

} // namespace krel
