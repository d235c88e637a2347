#pragma once
// Shared pieces of the undo tests: a record that writes its steps into a
// trace, and a project holding one scene whose members resolve by address.

#include "studio/commands/undo_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/graph/layer.h"
#include "studio/graph/undo.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/value_types.h"
#include "tests/studio/document/event_log.h"
#include "tests/studio/scenes/scene_test_kinds.h"

#include <QStringList>

#include <memory>

namespace krel::test {

// Each step appends "u<tag>" or "r<tag>"; the destructor appends "~<tag>".
class TraceUndo : public Undo
{
public:
    TraceUndo(const QString& tag, QStringList* trace, bool empty = false)
        : Undo(tag, NodePassthrough), m_tag(tag), m_trace(trace), m_empty(empty)
    {
    }
    ~TraceUndo() override
    {
        if (m_trace)
            m_trace->append(QLatin1Char('~') + m_tag);
    }
    void undo() override { m_trace->append(QLatin1Char('u') + m_tag); }
    void redo() override { m_trace->append(QLatin1Char('r') + m_tag); }
    void endCapture() override { m_trace->append(QLatin1Char('e') + m_tag); }
    bool isEmpty() const override { return m_empty; }

private:
    QString m_tag;
    QStringList* m_trace;
    bool m_empty;
};

// A project whose library holds one raster scene, so that graph addresses
// of the scene's members resolve.
class SceneProject
{
public:
    SceneProject()
    {
        registerSceneKinds();
        registerValueTypes();
        project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        scene = new TestScene;
        scene->initGraph(64, 64, RGBA8);
        scene->setName(QStringLiteral("Scene"));
        item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
    }
    ~SceneProject()
    {
        Project::setCurrent(nullptr);
        project.reset();
    }
    SceneProject(const SceneProject&) = delete;
    SceneProject& operator=(const SceneProject&) = delete;

    DrawNode* addDrawNode(Layer* layer = nullptr)
    {
        auto* node = new DrawNode;
        scene->insertNode(node);
        if (layer)
            node->setLayer(layer);
        return node;
    }

    std::unique_ptr<Project> project;
    TestScene* scene = nullptr;
    NodeLibraryItem* item = nullptr;
};

} // namespace krel::test
