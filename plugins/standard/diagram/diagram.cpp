#include "plugins/standard/diagram/diagram.h"

#include "plugins/standard/diagram/diagram_scene.h"

namespace krel {

Diagram::Diagram(QWidget* parent) : AbstractDiagram(parent), m_scene(new DiagramScene(this)) {}

Diagram::~Diagram() = default;

} // namespace krel
