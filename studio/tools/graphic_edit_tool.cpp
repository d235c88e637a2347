/*
 * Passes mouse, key and snap requests to a list of owned modifiers, and ends them on release.
 * Handlers may add modifiers while they run, so event loops walk a copy of the list, and the
 * functions that delete modifiers first swap the list out. A stored press lets a modifier that
 * arrives in mid-gesture catch up.
 */
#include "studio/tools/graphic_edit_tool.h"

#include "studio/commands/node_passthrough_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/tools/tool_modifier.h"

#include <utility>

namespace krel {

namespace {

CacheController* editToolCacheController()
{
    return core::controller();
}

} // namespace

struct GraphicEditTool::Impl
{
    QVector<ToolModifier*> modifiers;
    // A non-null `tool` in it marks a press as stored: mouseDownModifiers fills it and mouseUp
    // resets it.
    ToolContext pressContext;
};

GraphicEditTool::GraphicEditTool(const QByteArray& id) : Tool(id), d(std::make_unique<Impl>()) {}

GraphicEditTool::~GraphicEditTool() { clearModifiers(); }

void GraphicEditTool::addModifier(ToolModifier* modifier)
{
    if (!modifier)
        return;
    d->modifiers.append(modifier);
    if (d->pressContext.tool)
        modifier->mousePressEvent(d->pressContext);
}

QVector<ToolModifier*> GraphicEditTool::temporaryModifiers() const { return d->modifiers; }

void GraphicEditTool::mouseDownModifiers(const ToolContext& context)
{
    // Stored before the loop, so a modifier added by a handler gets the press from addModifier.
    // The copy walked below lacks that modifier, so it does not get the press twice.
    d->pressContext = context;
    for (ToolModifier* modifier : QVector<ToolModifier*>(d->modifiers))
        modifier->mousePressEvent(context);
}

bool GraphicEditTool::hasModifiers() const { return !d->modifiers.isEmpty(); }

void GraphicEditTool::commitModifiers()
{
    QVector<ToolModifier*> modifiers;
    // With the list emptied first, a modifier added during a commit lands in the fresh list and
    // survives this call.
    modifiers.swap(d->modifiers);
    for (ToolModifier* modifier : modifiers) {
        modifier->commitModifier();
        delete modifier;
    }
}

void GraphicEditTool::clearModifiers()
{
    QVector<ToolModifier*> modifiers;
    modifiers.swap(d->modifiers);
    qDeleteAll(modifiers);
}

void GraphicEditTool::createUndo(const QString& name, QList<Node*> nodes)
{
    if (nodes.isEmpty())
        return;
    if (UndoManager* undo = UndoManager::current())
        undo->push(new NodePassthroughUndo(name, nodes));
}

bool GraphicEditTool::keyDown(const ToolContext& context)
{
    for (ToolModifier* modifier : QVector<ToolModifier*>(d->modifiers))
        modifier->keyPressEvent(context);
    return false;
}

bool GraphicEditTool::keyUp(const ToolContext& context)
{
    for (ToolModifier* modifier : QVector<ToolModifier*>(d->modifiers))
        modifier->keyReleaseEvent(context);
    return false;
}

int GraphicEditTool::mouseDown(const ToolContext& context)
{
    // Preview starts before the modifiers see the press, so work they trigger already runs in that
    // mode.
    if (CacheController* controller = editToolCacheController())
        controller->startPreview();
    for (ToolModifier* modifier : QVector<ToolModifier*>(d->modifiers))
        modifier->mousePressEvent(context);
    return d->modifiers.isEmpty() ? 0 : 1;
}

int GraphicEditTool::mouseMove(const ToolContext& context)
{
    for (ToolModifier* modifier : QVector<ToolModifier*>(d->modifiers))
        modifier->mouseMoveEvent(context);
    return 1;
}

int GraphicEditTool::mouseUp(const ToolContext& context)
{
    // Preview ends before the modifiers commit, so the commits below run outside it.
    if (CacheController* controller = editToolCacheController())
        controller->endPreview();
    QVector<ToolModifier*> walking;
    walking.swap(d->modifiers);
    QVector<ToolModifier*> stayed;
    for (ToolModifier* modifier : walking) {
        // A return of 1 means stay. With A, B and C listed and only B returning 1, A and C are
        // committed and deleted; if A's release adds D, the list ends as B, D and mouseUp returns
        // 1. An empty list gives 2.
        if (modifier->mouseReleaseEvent(context) == 1) {
            stayed.append(modifier);
            continue;
        }
        modifier->commitModifier();
        delete modifier;
    }
    // Reset only after the loop, so modifiers added during the release still receive the stored
    // press.
    d->pressContext = ToolContext();
    // Modifiers added while the release ran join those that stayed.
    stayed += d->modifiers;
    d->modifiers = std::move(stayed);
    return d->modifiers.isEmpty() ? 2 : 1;
}

void GraphicEditTool::snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller)
{
    for (ToolModifier* modifier : QVector<ToolModifier*>(d->modifiers))
        modifier->snap(point, results, controller);
}

} // namespace krel
