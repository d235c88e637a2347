#pragma once
// The diagram canvas of the node-graph editor: the widget that owns the
// diagram scene and carries out the canvas's edit operations.
//
// Scaffolding (least version): it owns the scene; the viewer, the toolbar
// and the edit operations come with the canvas's own work, and until then
// the framework's defaults answer the scene's menu.
//
// Threading: GUI thread only.

#include "studio/widgets/abstract_diagram.h"

namespace krel {

class DiagramScene;

class Diagram : public AbstractDiagram
{
    Q_OBJECT
public:
    explicit Diagram(QWidget* parent = nullptr);
    ~Diagram() override;

    DiagramScene* scene() const { return m_scene; }

private:
    DiagramScene* m_scene = nullptr;
};

} // namespace krel
