#pragma once
// What the tests of keys in the running program share: a new project
// showing an empty scene of frames 0 to 40, and the wait, before a test
// ends, until the shared controller shows the frame last asked for, so
// that no request is left pending for the next test.

#include "studio/widgets/widget_fixture.h"

#include "studio/nodes/graphic_scene.h"

namespace krel::test {

// A new project, opened, and in it a 400 × 300 scene named "Scene" of
// frames 0 to 40 (not yet in the library).
inline GraphicScene* openFortyFrameScene(Project*& project)
{
    registerValueTypes();
    project = new Project(false);
    KrelCore::instance()->openProject(project);
    auto* scene = new GraphicScene();
    scene->initGraph(400, 300, RGBA8);
    scene->setName(QStringLiteral("Scene"));
    scene->setParameterValue(Scene::LastFrameParameter, QVariant(40));
    return scene;
}

// The scene put into the project's library and opened for editing.
inline void editInLibrary(Project* project, GraphicScene* scene)
{
    auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString());
    project->library()->addItem(item, project->library()->rootFolder());
    item->edit();
}

inline void waitForRequestedFrame()
{
    spinUntil([] {
        CacheController* controller = core::controller();
        return !controller || (!controller->isEvaluating() && controller->currentFrame() == controller->requestedFrame());
    });
}

} // namespace krel::test
