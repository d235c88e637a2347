/*
 * Gives node modifiers do-nothing event handlers, so a subclass overrides just those it needs.
 * Step advances are forwarded to the tool passed at construction, and feedback clearing goes
 * through one process-wide callback.
 */
#include "studio/tools/node_tool_modifier.h"

#include "studio/tools/node_tool.h"

namespace krel {

namespace {

// The function-local static is built on first use, so a clearer can be installed whatever the
// static initialisation order.
std::function<void()>& feedbackClearer()
{
    static std::function<void()> clearer;
    return clearer;
}

} // namespace

int NodeToolModifier::mousePressEvent(const ToolContext& context)
{
    Q_UNUSED(context)
    return 0;
}

void NodeToolModifier::mouseMoveEvent(const ToolContext& context)
{
    Q_UNUSED(context)
}

int NodeToolModifier::mouseReleaseEvent(const ToolContext& context)
{
    Q_UNUSED(context)
    return 0;
}

void NodeToolModifier::keyPressEvent(const ToolContext& context)
{
    Q_UNUSED(context)
}

void NodeToolModifier::keyReleaseEvent(const ToolContext& context)
{
    Q_UNUSED(context)
}

void NodeToolModifier::commitModifier() {}

void NodeToolModifier::stepComplete()
{
    if (m_tool)
        m_tool->stepComplete();
}

void NodeToolModifier::installFeedbackClearer(std::function<void()> clearer)
{
    feedbackClearer() = std::move(clearer);
}

void NodeToolModifier::clearToolFeedback()
{
    // An empty std::function tests false.
    if (const std::function<void()>& clear = feedbackClearer())
        clear();
}

} // namespace krel
