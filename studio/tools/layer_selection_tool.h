#pragma once
// The built-in tool that selects layers in the viewport. Scaffolding: the
// id and factory exist; picking comes with the tools framework.

#include "studio/tools/tool.h"

namespace krel {

class LayerSelectionTool : public Tool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;
    LayerSelectionTool() : Tool(ToolId) {}
    // The caller (the tool manager) owns the tool.
    static Tool* createTool() { return new LayerSelectionTool(); }
};

} // namespace krel
