#include "studio/tools/layer_selection_tool.h"

namespace krel {

const QByteArray LayerSelectionTool::ToolId = QByteArrayLiteral("krel.plugin.tool.layer_selection");

} // namespace krel
