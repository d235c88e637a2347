/*
 * Sets the selection mode to layer components on construction and hands out the record whose
 * factory creates the tool.
 */
#include "plugins/standard/tools/gizmo_tool.h"
#include "studio/core/core.h"

#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/plugins/tool_information.h"

namespace krel::standard {

const QByteArray GizmoTool::TypeName = QByteArrayLiteral("krel.plugin.tool.gizmo");

GizmoTool::GizmoTool() : Tool(TypeName)
{
    setSelectionLayerFeatures(Features);
    // Without a KrelCore the tool can still be built; the selection mode is then left alone.
    if (KrelCore::instance())
        if (SelectionManager* selection = core::selection())
            selection->setSelectionMode(LayerComponent);
}

GizmoTool::~GizmoTool() = default;

ToolInformation GizmoTool::info()
{
    ToolInformation record;
    record.id = TypeName;
    record.factory = [] { return static_cast<Tool*>(new GizmoTool()); };
    return record;
}

} // namespace krel::standard
