/*
 * Selects all, inverts or clears the selection, with the action fixed at construction and the kind
 * of thing affected chosen by the current selection mode. Pixel mode replaces the scene's
 * selection raster and ends there. Layer mode and the component modes work with a SelectionSet,
 * which execute then hands to the selection manager as the new selection.
 */
#include "plugins/standard/commands/selection/component_selection_command.h"

#include "plugins/standard/commands/command_context.h"
#include "plugins/standard/commands/selection/component_selection_step.h"

#include "studio/gui/krel_core.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/selection_set.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/raster/raster.h"
#include "studio/core/core.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace krel::standard {
namespace {

// The selection mode of pixel selections, beside the component kinds.
constexpr int PixelSelectionLevel = 64;

// Converts to int towards zero and clamps at the limits, since casting an out-of-range double is
// undefined. So 3.9 gives 3, -3.9 gives -3 and 1e12 gives the largest int. The negated comparison
// also catches NaN, which gives the smallest int.
int selectionTruncated(double v)
{
    if (!(v > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(v < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(std::trunc(v));
}

// A raster of the scene's size in the first channel's format, all white:
// everything selected.
Raster* wholeScenePixels(Scene* scene)
{
    Color white;
    white.fromQColor(QColor(Qt::white));
    // Clamped before the conversion to unsigned, where a width of -1 would become 4294967295.
    const int w = std::max(scene->width(), 0);
    const int h = std::max(scene->height(), 0);
    return new Raster(unsigned(w), unsigned(h), scene->pixelFormat(1), white);
}

void changePixelSelection(Scene* scene, ComponentSelectionCommand::Action action)
{
    switch (action) {
    case ComponentSelectionCommand::SelectAll:
        scene->setPixelSelection(wholeScenePixels(scene));
        break;
    case ComponentSelectionCommand::SelectInverse: {
        // With no pixel selection, the inverse is everything, the same result as SelectAll.
        Raster* current = scene->hasPixelSelection() ? scene->pixelSelection() : nullptr;
        if (!current) {
            scene->setPixelSelection(wholeScenePixels(scene));
            break;
        }
        const bounds_d b = scene->bounds();
        bounds_i whole;
        // If the bounds are reversed or hold NaN, the test fails and whole stays as
        // default-constructed.
        if (b.x1 <= b.x2 && b.y1 <= b.y2)
            whole = bounds_i(selectionTruncated(b.x1), selectionTruncated(b.y1), selectionTruncated(b.x2),
                             selectionTruncated(b.y2));
        // Brought to the scene's bounds before inverting, so that the result covers the whole
        // scene and not just the area of the current raster. If no raster comes back, the old
        // selection stays.
        Raster* inverted = current->resizedBounds(whole);
        if (!inverted)
            break;
        inverted->invert();
        scene->setPixelSelection(inverted);
        break;
    }
    case ComponentSelectionCommand::DeselectAll:
        scene->setPixelSelection(nullptr);
        break;
    }
}

void changeLayerSelection(Graph* graph, SelectionManager* selection, SelectionSet& set,
                          ComponentSelectionCommand::Action action)
{
    const QList<Node*> nodes = graph ? graph->nodes() : QList<Node*>();
    switch (action) {
    case ComponentSelectionCommand::SelectAll:
        for (Node* node : nodes) {
            auto* layer = (node->attributes() & Node::LayerAttribute) ? dynamic_cast<Layer*>(node) : nullptr;
            // Only layers without a parent layer are added; nested ones are left out of the set.
            if (layer && !layer->parentLayer())
                set.addNode(layer);
        }
        break;
    case ComponentSelectionCommand::SelectInverse:
        for (Node* node : nodes) {
            // Nodes that are already selected are skipped, and it is their absence from the set
            // that deselects them when execute replaces the selection. There is no parent check as
            // in SelectAll, so nested layers can be added too.
            if (!(node->attributes() & Node::LayerAttribute) || node->isSelected())
                continue;
            Node* render = Layer::getRenderNode(node, 0);
            // A layer counts as unselected only if its render node is unselected as well. A layer
            // without a render node is not added.
            if (render && !render->isSelected())
                set.addNode(node);
        }
        break;
    case ComponentSelectionCommand::DeselectAll:
        // Clears the selection directly and leaves the set empty, so the replacement in execute
        // keeps it cleared.
        selection->clearSelection();
        break;
    }
}

void changeComponentSelection(Graph* graph, SelectionManager* selection, Component mode, SelectionSet& set,
                              ComponentSelectionCommand::Action action)
{
    // The lambda edits one mask at a time, and the render node passed with it is needed only for
    // inverting.
    changeSelectedMasks(graph, selection, mode, set, [action](GraphicMask& mask, Node* render) {
        switch (action) {
        case ComponentSelectionCommand::SelectAll:
            mask.fill(true);
            break;
        case ComponentSelectionCommand::SelectInverse:
            // An empty mask can be filled without knowing the graphic. A partly selected one needs
            // the component count, so it stays unchanged when no render graphic is cached.
            if (!mask.hasSelection()) {
                mask.fill(true);
            } else if (Graphic* graphic = cachedRenderGraphic(render)) {
                // Against the graphic's own component count, so components
                // past any fixed bound are inverted too.
                mask.invert(graphic);
            }
            break;
        case ComponentSelectionCommand::DeselectAll:
            mask.clear();
            break;
        }
    });
}

} // namespace

// The id comes from the caller and is not derived from the action here, so the two must be passed
// as a matching pair; idOf gives the id for an action.
ComponentSelectionCommand::ComponentSelectionCommand(CommandContainer* container, const QByteArray& id,
                                                     Action action)
    : Command(container, id, GraphActive), m_action(action)
{
}

Command::Result ComponentSelectionCommand::execute(const CommandContext& context) const
{
    KrelCore* core = KrelCore::instance();
    SelectionManager* selection = commandSelection(context);
    if (!selection)
        return Stopped;
    Graph* graph = core ? core->graph() : nullptr;
    const Component mode = selection->selectionMode();
    SelectionSet set(mode);
    // Returns before the set is used, because replacing the selection with the still empty set
    // would drop the selected layers. A graph that is not a Scene is left as it is.
    if (int(mode) == PixelSelectionLevel) {
        // The pixels change alone: the layers they are taken from stay
        // selected for the raster commands that read both.
        if (auto* scene = dynamic_cast<Scene*>(graph))
            changePixelSelection(scene, m_action);
        return Acted;
    }
    if (mode == LayerComponent) {
        changeLayerSelection(graph, selection, set, m_action);
    } else {
        changeComponentSelection(graph, selection, mode, set, m_action);
    }
    // Replaces rather than adds, so whatever the chosen branch left out of the set is no longer
    // selected.
    selection->setComponentSelection(set, SelectionReplace);
    return Acted;
}

QByteArray ComponentSelectionCommand::idOf(Action action)
{
    switch (action) {
    case SelectAll:
        return QByteArrayLiteral("krel.plugin.command.scene.component_select_all");
    case SelectInverse:
        return QByteArrayLiteral("krel.plugin.command.scene.component_select_inverse");
    case DeselectAll:
        return QByteArrayLiteral("krel.plugin.command.scene.component_deselect_all");
    }
    // Reached only for a value outside the three actions, which gets an empty id.
    return {};
}

} // namespace krel::standard
