#pragma once
// The base of the modifiers a node tool adds while the user drags: each
// turns pointer events into parameter changes of one node. A press returns
// 1 when it accepts the event; a release that returns anything but 1 ends
// the modifier.
//
// Scaffolding (least version): the hooks and their defaults; the node tool
// that owns modifiers and delivers the events comes with the tools
// framework, and so does the tool feedback, which the application object
// reaches through the installed clearer.

#include "studio/tools/tool_context.h"

#include <functional>

namespace krel {

class NodeTool;

class NodeToolModifier
{
public:
    explicit NodeToolModifier(NodeTool* tool) : m_tool(tool) {}
    virtual ~NodeToolModifier() = default;

    virtual int mousePressEvent(const ToolContext& context);
    virtual void mouseMoveEvent(const ToolContext& context);
    virtual int mouseReleaseEvent(const ToolContext& context);
    virtual void keyPressEvent(const ToolContext& context);
    virtual void keyReleaseEvent(const ToolContext& context);
    virtual void commitModifier();

    NodeTool* tool() const { return m_tool; }

    // Clears the panel rows in which tools show what they do; the
    // application object installs it (null uninstalls).
    static void installFeedbackClearer(std::function<void()> clearer);
    static void clearToolFeedback();

private:
    NodeTool* m_tool = nullptr;
};

} // namespace krel
