/*
 * Measures the selected layers, sorts them along the chosen axis and shifts each one to an evenly
 * spaced place. The base class finds the selection and hands over the mode; spacing and order are
 * worked out from the bounds collected before the first move. moveLayerInScene subtracts its
 * offset, so each offset here is the current place minus the wanted place. The parameter capture
 * must open before the first move and close after the last.
 */
#include "plugins/standard/commands/layers/distribute_layer_command.h"

#include "plugins/standard/commands/layers/layer_placement.h"

#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/viewport/uber_selection_layer.h"

#include <algorithm>
#include <vector>

namespace krel::standard {

Command::Result DistributeLayerCommand::arrange(UberSelectionLayer& selection, int mode,
                                                const CommandContext& context) const
{

    // Spacing needs three measured layers. The selected nodes can be fewer
    // layers than nodes (several nodes of one layer), so the layers are
    // counted, not the nodes: n − 1 must never be zero.
    struct Entry
    {
        LayerCache* cache;
        bounds_d bounds;
    };
    // Bounds are kept beside their cache so that sorting moves both together.
    std::vector<Entry> entries;
    for (LayerCache* cache : selection.selectedLayerCaches()) {
        const bounds_d b = cache->globalFamilyLayoutBounds(ArrangementChannel);
        // A layer without content has no place on the axis.
        if (b.isValid())
            entries.push_back({cache, b});
    }
    // Checked before the capture opens, so a refused call leaves no open undo record.
    if (entries.size() < 3)
        return Stopped;
    const int n = int(entries.size());

    UndoManager* undo = UndoManager::current();
    // Without an undo manager the layers still move, just unrecorded. The capture covers the whole
    // selection, including layers left out for having no content.
    if (undo)
        undo->startParameterCapture(Layer::layersToNodes(selection.selectedLayers()));
    const bool horizontal = mode == Qt::AlignHCenter;
    const bool vertical = mode == Qt::AlignVCenter;
    if (horizontal || vertical) {
        // The stable sort keeps layers with the same low edge in selection order, so ties give a
        // repeatable result.
        std::stable_sort(entries.begin(), entries.end(), [horizontal](const Entry& a, const Entry& b) {
            return horizontal ? a.bounds.x1 < b.bounds.x1 : a.bounds.y1 < b.bounds.y1;
        });
    }

    if (context.arguments.value(QStringLiteral("equal")).toBool()) {
        double widths = 0.0;
        double heights = 0.0;
        // The union relies on a default bounds_d being an empty box that the first layer replaces;
        // otherwise its own corners would widen the span.
        bounds_d reference;
        for (const Entry& e : entries) {
            widths += e.bounds.x2 - e.bounds.x1;
            heights += e.bounds.y2 - e.bounds.y1;
            uniteLayerBounds(reference, e.bounds);
        }
        if (horizontal || vertical) {
            // Free space is the span minus the summed sizes, shared among n − 1 gaps. Widths 10,
            // 20 and 30 in a span from 0 to 100 leave 40, so the gap is 20 and the layers start at
            // 0, 30 and 70. The gap turns negative when the sizes exceed the span, and the layers
            // then overlap evenly.
            const double gap = horizontal ? (reference.x2 - reference.x1 - widths) / (n - 1)
                                          : (reference.y2 - reference.y1 - heights) / (n - 1);
            double acc = 0.0;
            for (const Entry& e : entries) {
                // Read afresh instead of taken from the entry, in case an earlier move in this
                // loop has shifted this layer too.
                const bounds_d b = e.cache->globalFamilyLayoutBounds(ArrangementChannel);
                if (horizontal)
                    moveLayerInScene(e.cache, b.x1 - (reference.x1 + acc), 0.0);
                else
                    moveLayerInScene(e.cache, 0.0, b.y1 - (reference.y1 + acc));
                // Read again after the move, as the layer now stands.
                const bounds_d after = e.cache->globalFamilyLayoutBounds(ArrangementChannel);
                acc += (horizontal ? after.x2 - after.x1 : after.y2 - after.y1) + gap;
            }
        }
    } else if (horizontal || vertical) {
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
        // Centres at 10, 20 and 90 give a step of 40 and targets 10, 50 and 90. The middle offset
        // is 20 − 50 = −30, which moveLayerInScene subtracts, adding 30.
        const double step = (cmax - cmin) / (n - 1);
        for (int i = 0; i < n; ++i) {
            const double offset = centres[std::size_t(i)] - (cmin + i * step);
            if (horizontal)
                moveLayerInScene(entries[std::size_t(i)].cache, offset, 0.0);
            else
                moveLayerInScene(entries[std::size_t(i)].cache, 0.0, offset);
        }
    }
    // No path returns between opening the capture and this point, so each capture started is also
    // ended.
    if (undo)
        undo->endCapture();
    return Acted;
}

} // namespace krel::standard
