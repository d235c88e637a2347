/*
 * Runs a list of short-lived modifiers on behalf of the tool. Each event goes to the listed
 * modifiers in turn, and they leave the list either committed or simply deleted. The list is
 * copied or swapped out before it is walked, so a modifier that adds another one does not disturb
 * the loop. The press context, set by mouseDownModifiers and reset by mouseUp, tells addModifier
 * whether there is a press to replay.
 */
#include "studio/tools/virudi_node_edit_tool.h"

#include "studio/commands/node_passthrough_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/tools/node_tool_modifier.h"

#include <utility>

namespace krel {

struct VirudiNodeEditTool::Impl
{
    QVector<NodeToolModifier*> modifiers;
    ToolContext pressContext;
};

VirudiNodeEditTool::VirudiNodeEditTool(const QByteArray& toolId, const QByteArray& nodeType, unsigned int stepCount)
    : NodeTool(toolId, nodeType, stepCount), d(std::make_unique<Impl>())
{
}

VirudiNodeEditTool::~VirudiNodeEditTool()
{
    QVector<NodeToolModifier*> modifiers;
    // Emptied before the deletes, so a modifier that reaches back into the tool while being
    // destroyed finds no half-deleted entries.
    modifiers.swap(d->modifiers);
    qDeleteAll(modifiers);
}

void VirudiNodeEditTool::addModifier(NodeToolModifier* modifier)
{
    if (!modifier)
        return;
    // Add a modifier once only: deletion goes entry by entry, so a duplicate would be freed twice.
    d->modifiers.append(modifier);
    if (d->pressContext.tool)
        modifier->mousePressEvent(d->pressContext);
}

// The vector is a copy but its pointers are still the tool's, so do not keep them past a release,
// commit or clear.
QVector<NodeToolModifier*> VirudiNodeEditTool::temporaryModifiers() const { return d->modifiers; }

void VirudiNodeEditTool::mouseDownModifiers(const ToolContext& context)
{
    d->pressContext = context;
    for (NodeToolModifier* modifier : QVector<NodeToolModifier*>(d->modifiers))
        modifier->mousePressEvent(context);
}

void VirudiNodeEditTool::commitModifiers()
{
    QVector<NodeToolModifier*> modifiers;
    modifiers.swap(d->modifiers);
    // Commits run in the order of adding. A modifier added by a commit goes into the emptied list
    // and outlives this call.
    for (NodeToolModifier* modifier : modifiers) {
        modifier->commitModifier();
        delete modifier;
    }
}

void VirudiNodeEditTool::clearModifiers()
{
    QVector<NodeToolModifier*> modifiers;
    modifiers.swap(d->modifiers);
    qDeleteAll(modifiers);
    qCDebug(lcTools) << "Clear";
}

void VirudiNodeEditTool::createUndo(const QString& name, QList<Node*> nodes)
{
    if (nodes.isEmpty())
        return;
    // The command is created only once a manager is found, so none is left over without one to
    // take it.
    if (UndoManager* undo = UndoManager::current())
        undo->push(new NodePassthroughUndo(name, nodes));
}

bool VirudiNodeEditTool::keyDown(const ToolContext& context)
{
    // A modifier added by a handler misses this event and gets the next one.
    for (NodeToolModifier* modifier : QVector<NodeToolModifier*>(d->modifiers))
        modifier->keyPressEvent(context);
    return NodeTool::keyDown(context);
}

bool VirudiNodeEditTool::keyUp(const ToolContext& context)
{
    for (NodeToolModifier* modifier : QVector<NodeToolModifier*>(d->modifiers))
        modifier->keyReleaseEvent(context);
    return Tool::keyUp(context);
}

int VirudiNodeEditTool::mouseDown(const ToolContext& context)
{
    for (NodeToolModifier* modifier : QVector<NodeToolModifier*>(d->modifiers))
        modifier->mousePressEvent(context);
    // Read after the loop, so a modifier added during the press counts too.
    return d->modifiers.isEmpty() ? 0 : 1;
}

int VirudiNodeEditTool::mouseMove(const ToolContext& context)
{
    for (NodeToolModifier* modifier : QVector<NodeToolModifier*>(d->modifiers))
        modifier->mouseMoveEvent(context);
    return 1;
}

int VirudiNodeEditTool::mouseUp(const ToolContext& context)
{
    QVector<NodeToolModifier*> walking;
    // If A answers 1, B answers 2 and C is added during the walk, B is committed and deleted and
    // the list ends as A, C.
    walking.swap(d->modifiers);
    QVector<NodeToolModifier*> stayed;
    for (NodeToolModifier* modifier : walking) {
        if (modifier->mouseReleaseEvent(context) == 1) {
            stayed.append(modifier);
            continue;
        }
        modifier->commitModifier();
        delete modifier;
    }
    // From here on an added modifier no longer gets the old press.
    d->pressContext = ToolContext();
    stayed += d->modifiers;
    d->modifiers = std::move(stayed);
    const int result = NodeTool::mouseUp(context);
    // The list is back in place by now, so modifiers that asked to stay are deleted here too,
    // without a commit.
    if (result == 2)
        clearModifiers();
    return result;
}

} // namespace krel
