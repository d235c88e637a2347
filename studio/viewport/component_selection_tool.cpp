#include "studio/viewport/component_selection_tool.h"

namespace krel {

const QByteArray ComponentSelectionTool::ToolId = QByteArrayLiteral("krel.plugin.tool.component_selection");

} // namespace krel
