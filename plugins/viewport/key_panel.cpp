/*
 * Funnels every source of change into the subclass's refresh(). The signal connections are made
 * once in the constructor, while the graph listener moves with the active graph through listenTo
 * and is dropped when the project closes or the panel goes.
 */
#include "plugins/viewport/key_panel.h"

#include "plugins/viewport/keyed_parameters.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/graph/graph.h"

namespace krel {
namespace viewport {

namespace {
const QByteArray kKeyPanelListener = QByteArrayLiteral("KeyPanel");
} // namespace

KeyPanel::KeyPanel(const QByteArray& id, QWidget* parent) : Panel(id, parent)
{
    KrelCore* core = KrelCore::instance();
    if (!core)
        return;
    // A service that is missing now is not followed later either. refresh() is pure virtual here,
    // so it must not be called directly from this constructor; the lambdas run only on later
    // signals.
    if (SelectionManager* selection = core::selection())
        connect(selection, &SelectionManager::selectionChanged, this, [this] { refresh(); });
    if (CacheController* controller = core::controller())
        connect(controller, &CacheController::frameChanged, this, [this] { refresh(); });
    if (UndoManager* undo = UndoManager::current())
        connect(undo, &UndoManager::changed, this, [this] { refresh(); });
    connect(ChosenParameter::instance(), &ChosenParameter::chosen, this, [this] { refresh(); });
    listenTo(core->graph());
}

KeyPanel::~KeyPanel()
{
    // Qt ends the connections itself, but the graph's listener has to be taken off by hand.
    listenTo(nullptr);
}

void KeyPanel::listenTo(Graph* graph)
{
    moveListener(m_graph, graph, this, kKeyPanelListener);
}

void KeyPanel::projectWillClose(Project* project)
{
    Panel::projectWillClose(project);
    // Stops listening before the refresh, so later events of the closing graph no longer reach the
    // panel.
    listenTo(nullptr);
    refresh();
}

void KeyPanel::activeGraphChanged(Graph* graph, Graph* previous)
{
    Panel::activeGraphChanged(graph, previous);
    listenTo(graph);
    refresh();
}

void KeyPanel::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(code)
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
    // The graph tells of member keys, values and its own frame range; a
    // change the panel is making itself is shown once it is done.
    if (!m_editing)
        refresh();
}

} // namespace viewport
} // namespace krel
