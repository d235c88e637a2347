/*
 * Aligns and spreads the selected layers and centres their pivots by rewriting layer parameters.
 * The commands reach the selection through the active viewport and return 0 when there is none.
 * Alignment and distribution measure layers in scene space, express each move as the current place
 * minus the wanted one, and leave it to moveLayerBy to turn that into a new position. Their writes
 * lie between startParameterCapture and endCapture, so the early returns come before the capture
 * opens.
 */
#include "plugins/standard/commands/layer_arrangement_commands.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/krel_core.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/gui/gui_manager.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace krel {
namespace {

// Every bounds query of alignment and distribution reads this channel.
constexpr unsigned int ArrangeChannel = 1;

ViewportController* arrangeViewport()
{
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    return gui ? gui->activeViewport() : nullptr;
}

UndoManager* arrangeUndo()
{
    KrelCore* core = KrelCore::instance();
    return core ? core->undo() : nullptr;
}

// Grows r to cover b. Both edges of b enter both the minimum and the maximum, so a b with swapped
// edges works too: r from 0 to 10 and b from 15 to 5 give 0 to 15.
void uniteArrange(bounds_d& r, const bounds_d& b)
{
    r.x1 = std::min({r.x1, b.x1, b.x2});
    r.y1 = std::min({r.y1, b.y1, b.y2});
    r.x2 = std::max({r.x2, b.x1, b.x2});
    r.y2 = std::max({r.y2, b.y1, b.y2});
}

// A value that holds no point counts as the origin.
point_d arrangePoint(const QVariant& value)
{
    return value.canConvert<point_d>() ? value.value<point_d>() : point_d(0, 0);
}

// Moves the layer by an offset given in scene space: the offset goes into
// the layer's own frame through the inverse of the linear part of its
// global transform. A layer whose transform has no inverse (a zero scale)
// cannot be placed by an offset and stays where it is, as does a layer
// asked to move by nothing, so its stored position is not rounded anew.
void moveLayerBy(LayerCache* cache, double dx, double dy)
{
    Layer* layer = cache ? cache->layerNode() : nullptr;
    if (!layer || (dx == 0.0 && dy == 0.0) || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    // The translation is dropped so that position and offset are treated as plain vectors, subject
    // to scale, rotation and shear only.
    trans_affine linear = cache->globalTransform();
    linear.tx = 0.0;
    linear.ty = 0.0;
    const double det = linear.determinant();
    // Tested before inverted() is called, which would divide by this determinant; the limit is
    // tiny so that very small scales still pass.
    if (!std::isfinite(det) || std::fabs(det) < 1e-300)
        return;
    const point_d p = arrangePoint(layer->parameterValue(Layer::PositionParameter));
    double x = p.x;
    double y = p.y;
    // The position is taken to scene space, shifted there and taken back. The offset is
    // subtracted, so callers pass current minus wanted. At a scale of 2, position 10 and dx 4 give
    // 20, then 16, then a stored position of 8.
    linear.transform(&x, &y);
    x -= dx;
    y -= dy;
    linear.inverted().transform(&x, &y);
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(x, y)));
}

QList<Node*> arrangeNodes(const QList<Layer*>& layers)
{
    QList<Node*> nodes;
    nodes.reserve(layers.size());
    for (Layer* layer : layers)
        nodes.append(layer);
    return nodes;
}

} // namespace

AlignLayerCommand::AlignLayerCommand(const QByteArray& id, CommandContainer* container)
    : Command(container, id, SceneNodeSelection)
{
}

int AlignLayerCommand::execute(const CommandContext& context) const
{
    ViewportController* viewport = arrangeViewport();
    UberSelectionLayer* selection = viewport ? viewport->selectionLayer() : nullptr;
    if (!selection || selection->nodes().isEmpty())
        return 0;
    const int mode = context.arguments.value(QStringLiteral("mode")).toInt();
    return align(selection->selectedLayers(), QFlags<Qt::AlignmentFlag>(mode)) ? 2 : 0;
}

// The layers given here set the reference and the capture, while the moves run over the
// selection's own caches, so callers must pass the selected layers, as execute does.
bool AlignLayerCommand::align(QList<Layer*> layers, QFlags<Qt::AlignmentFlag> mode) const
{
    if (layers.isEmpty())
        return false;
    ViewportController* viewport = arrangeViewport();
    UberSelectionLayer* selection = viewport ? viewport->selectionLayer() : nullptr;
    SceneCache* scene = selection ? selection->cache() : nullptr;
    if (!scene)
        return false;

    // One layer lines up with the scene, several with each other.
    bounds_d reference;
    if (layers.size() == 1)
        reference = viewport->sceneBounds();
    QList<Node*> captured;
    for (Layer* layer : qAsConst(layers)) {
        LayerCache* cache = scene->cacheForLayer(layer);
        // A layer without a cache cannot be measured, so it is left out of both the reference and
        // the capture.
        if (!cache)
            continue;
        const bounds_d b = cache->globalFamilyBounds(ArrangeChannel);
        if (b.isValid())
            uniteArrange(reference, b);
        captured.append(layer);
    }
    // Gives up only if the reference has no extent on either axis; a flat one can still be aligned
    // to.
    if (reference.x1 >= reference.x2 && reference.y1 >= reference.y2)
        return false;

    UndoManager* undo = arrangeUndo();
    if (undo)
        undo->startParameterCapture(captured);
    const double refCentreX = (reference.x2 - reference.x1) * 0.5 + reference.x1;
    const double refCentreY = (reference.y2 - reference.y1) * 0.5 + reference.y1;
    for (LayerCache* cache : selection->selectedLayerCaches()) {
        const bounds_d b = cache->globalBounds(ArrangeChannel);
        // A layer without content has no edge to line up.
        if (!b.isValid())
            continue;
        // The mode is compared as a whole, so a combination of flags matches no case and moves
        // nothing. For AlignLeft, a layer starting at 30 with the reference at 10 gives an offset
        // of 20, which moveLayerBy subtracts to bring the edge to 10.
        switch (int(mode)) {
        case Qt::AlignLeft:
            moveLayerBy(cache, b.x1 - reference.x1, 0.0);
            break;
        case Qt::AlignRight:
            moveLayerBy(cache, b.x2 - reference.x2, 0.0);
            break;
        case Qt::AlignHCenter:
            moveLayerBy(cache, (b.x2 - b.x1) * 0.5 + b.x1 - refCentreX, 0.0);
            break;
        case Qt::AlignTop:
            moveLayerBy(cache, 0.0, b.y1 - reference.y1);
            break;
        case Qt::AlignBottom:
            moveLayerBy(cache, 0.0, b.y2 - reference.y2);
            break;
        case Qt::AlignVCenter:
            moveLayerBy(cache, 0.0, (b.y2 - b.y1) * 0.5 + b.y1 - refCentreY);
            break;
        default:
            break;
        }
    }
    if (undo)
        undo->endCapture();
    return true;
}

DistributeLayerCommand::DistributeLayerCommand(const QByteArray& id, CommandContainer* container)
    : Command(container, id, SceneNodeSelection)
{
}

int DistributeLayerCommand::execute(const CommandContext& context) const
{
    ViewportController* viewport = arrangeViewport();
    UberSelectionLayer* selection = viewport ? viewport->selectionLayer() : nullptr;
    if (!selection)
        return 0;
    const int mode = context.arguments.value(QStringLiteral("mode")).toInt();

    // Spacing needs three measured layers. The selected nodes can be fewer
    // layers than nodes (several nodes of one layer), so the layers are
    // counted, not the nodes: n − 1 must never be zero.
    struct Entry
    {
        LayerCache* cache;
        bounds_d bounds;
    };
    std::vector<Entry> entries;
    for (LayerCache* cache : selection->selectedLayerCaches()) {
        const bounds_d b = cache->globalFamilyLayoutBounds(ArrangeChannel);
        // A layer without content has no place on the axis.
        if (b.isValid())
            entries.push_back({cache, b});
    }
    // Returning here, before the capture starts, leaves no capture open.
    if (entries.size() < 3)
        return 0;
    const int n = int(entries.size());

    UndoManager* undo = arrangeUndo();
    if (undo)
        undo->startParameterCapture(arrangeNodes(selection->selectedLayers()));
    const bool horizontal = mode == Qt::AlignHCenter;
    const bool vertical = mode == Qt::AlignVCenter;
    if (horizontal || vertical) {
        // The sort sets the order in which places are handed out. Being stable, it keeps layers
        // with the same near edge in selection order.
        std::stable_sort(entries.begin(), entries.end(), [horizontal](const Entry& a, const Entry& b) {
            return horizontal ? a.bounds.x1 < b.bounds.x1 : a.bounds.y1 < b.bounds.y1;
        });
    }

    if (context.arguments.value(QStringLiteral("equal")).toBool()) {
        double widths = 0.0;
        double heights = 0.0;
        bounds_d reference;
        for (const Entry& e : entries) {
            widths += e.bounds.x2 - e.bounds.x1;
            heights += e.bounds.y2 - e.bounds.y1;
            uniteArrange(reference, e.bounds);
        }
        if (horizontal || vertical) {
            // The free space is shared among the n - 1 gaps. Widths of 10, 20 and 10 in a span
            // from 0 to 100 leave 60, so each gap is 30 and the layers start at 0, 40 and 90. If
            // the layers together are wider than the span, the gap is negative and they overlap
            // evenly.
            const double gap = horizontal ? (reference.x2 - reference.x1 - widths) / (n - 1)
                                          : (reference.y2 - reference.y1 - heights) / (n - 1);
            double acc = 0.0;
            for (const Entry& e : entries) {
                // Measured again instead of using e.bounds, so the offset starts from where the
                // layer is now, even if an earlier move in this loop shifted it.
                const bounds_d b = e.cache->globalFamilyLayoutBounds(ArrangeChannel);
                if (horizontal)
                    moveLayerBy(e.cache, b.x1 - (reference.x1 + acc), 0.0);
                else
                    moveLayerBy(e.cache, 0.0, b.y1 - (reference.y1 + acc));
                // Read again after the move, as the layer now stands.
                const bounds_d after = e.cache->globalFamilyLayoutBounds(ArrangeChannel);
                acc += (horizontal ? after.x2 - after.x1 : after.y2 - after.y1) + gap;
            }
        }
    } else if (horizontal || vertical) {
        // A default bounds_d supplies the starting limits, as it does for the reference that
        // uniteArrange grows.
        double cmin = horizontal ? bounds_d().x1 : bounds_d().y1;
        double cmax = horizontal ? bounds_d().x2 : bounds_d().y2;
        std::vector<double> centres;
        centres.reserve(entries.size());
        for (const Entry& e : entries) {
            const double c = horizontal ? e.bounds.x1 + (e.bounds.x2 - e.bounds.x1) * 0.5
                                        : e.bounds.y1 + (e.bounds.y2 - e.bounds.y1) * 0.5;
            centres.push_back(c);
            cmin = std::min(cmin, c);
            cmax = std::max(cmax, c);
        }
        // Centres at 10, 20 and 70 give a step of 30 and targets of 10, 40 and 70. The middle
        // offset is then -20, and subtracting it moves that layer 20 forward while the outer two
        // stay.
        const double step = (cmax - cmin) / (n - 1);
        for (int i = 0; i < n; ++i) {
            // All centres were measured before the first move, so the targets do not shift while
            // the layers are being placed.
            const double offset = centres[std::size_t(i)] - (cmin + i * step);
            if (horizontal)
                moveLayerBy(entries[std::size_t(i)].cache, offset, 0.0);
            else
                moveLayerBy(entries[std::size_t(i)].cache, 0.0, offset);
        }
    }
    if (undo)
        undo->endCapture();
    return 2;
}

const QByteArray CenterLayerPivotCommand::IdType = QByteArrayLiteral("krel.plugin.command.layer.center_pivot");

CenterLayerPivotCommand::CenterLayerPivotCommand(CommandContainer* container)
    : Command(container, IdType, SceneNodeSelection)
{
}

int CenterLayerPivotCommand::execute(const CommandContext&) const
{
    ViewportController* viewport = arrangeViewport();
    UberSelectionLayer* selection = viewport ? viewport->selectionLayer() : nullptr;
    if (!selection)
        return 0;
    // The pivot uses the channel the viewport works with, not the fixed ArrangeChannel.
    const unsigned int channel = viewport->sceneChannel();
    int changed = 0;
    for (LayerCache* cache : selection->selectedLayerCaches()) {
        Layer* layer = cache->layerNode();
        const bounds_d b = cache->familyBounds(channel);
        // Without content there is no centre: the pivot stays.
        if (!layer || !b.isValid())
            continue;
        // The middle of the family bounds: edges at 10 and 30 give 20.
        const point_d centre(b.x1 + (b.x2 - b.x1) * 0.5, b.y1 + (b.y2 - b.y1) * 0.5);
        layer->setParameterValue(Layer::AnchorParameter, QVariant::fromValue(centre));
        ++changed;
    }
    // Layers that were skipped do not count, so a selection without any content returns 0.
    return changed ? 2 : 0;
}

} // namespace krel
