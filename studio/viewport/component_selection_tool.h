#pragma once
// The built-in tool that selects components on the canvas. Scaffolding:
// the id and factory exist; picking comes with the selection layers.

#include "studio/tools/tool.h"

namespace krel {

class ComponentSelectionTool : public Tool
{
    Q_OBJECT
public:
    static const QByteArray ToolId;
    ComponentSelectionTool() : Tool(ToolId) {}
    // The caller (the tool manager) owns the tool.
    static Tool* createTool() { return new ComponentSelectionTool(); }
};

} // namespace krel
