#pragma once
// The base of the modifiers a vector node edit tool adds for each node it
// appended: each turns pointer events into parameter changes of that node.
// The press result is not used; a release that returns 1 keeps the
// modifier active, anything else ends it (committed, then deleted by the
// tool). The tool feedback, which lives above this floor, is reached
// through the clearer the application object installs.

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
    // Advances the tool's drawing by one step.
    void stepComplete();

    // Clears the panel rows in which tools show what they do; the
    // application object installs it (null uninstalls).
    static void installFeedbackClearer(std::function<void()> clearer);
    static void clearToolFeedback();

private:
    NodeTool* m_tool = nullptr;
};

// A modifier that drives one node of the kind `Kind`, the one its tool
// appended.
template <class Kind>
class NodeKindModifier : public NodeToolModifier
{
public:
    NodeKindModifier(Kind* node, NodeTool* tool) : NodeToolModifier(tool), m_node(node) {}

    Kind* node() const { return m_node; }

private:
    Kind* m_node = nullptr;
};

} // namespace krel
