/*
 * Holds a scene's size from before and after an edit and puts either back through the size
 * parameter. If the address no longer leads to a scene, nothing is written. The resize helper
 * groups this record with a parameter capture of the root layers.
 */
#include "studio/commands/scene_size_undo.h"

#include "studio/commands/undo_manager.h"
#include "studio/document/scene.h"
#include "studio/graph/layer.h"

#include <QList>
#include <QVariant>

namespace krel {

SceneSizeUndo::SceneSizeUndo(Scene* scene, const QString& name) : Undo(name, SceneSize)
{
    if (scene)
        m_address = scene->address();
    m_before = sizeOf(scene);
    // Equal sizes keep the record empty until endCapture reads the new one.
    m_after = m_before;
}

size_d SceneSizeUndo::sizeOf(const Scene* scene)
{
    return scene ? scene->size() : size_d();
}

void SceneSizeUndo::apply(const size_d& size) const
{
    // The size parameter sets the scene's bounds from a size of doubles, as
    // the scene was before, however it was made.
    if (auto* scene = dynamic_cast<Scene*>(m_address.toNode()))
        scene->setParameterValue(Scene::SizeParameter, QVariant::fromValue(point_d(size.width, size.height)));
}

void SceneSizeUndo::undo() { apply(m_before); }
void SceneSizeUndo::redo() { apply(m_after); }

void SceneSizeUndo::endCapture()
{
    m_after = sizeOf(dynamic_cast<Scene*>(m_address.toNode()));
}

bool SceneSizeUndo::isEmpty() const
{
    return m_before.width == m_after.width && m_before.height == m_after.height;
}

void resizeSceneAsOneStep(Scene* scene, const QString& name, const std::function<void()>& resize)
{
    UndoManager* undo = UndoManager::current();
    if (!scene || !undo) {
        resize();
        return;
    }
    undo->startGroup(name);
    // Made after startGroup, whose aboutToRecord signal lets an edit still open finish before the
    // old size is read.
    auto* size = new SceneSizeUndo(scene, name);
    QList<Node*> roots;
    for (Layer* layer : scene->rootLayers())
        roots.append(layer);
    undo->startParameterCapture(roots);
    resize();
    // Ended before the push below, because pushing into an open group cancels the capture running
    // in it.
    undo->endCapture();
    size->endCapture();
    if (size->isEmpty())
        delete size;
    else
        undo->push(size);
    undo->endGroup();
}

} // namespace krel
