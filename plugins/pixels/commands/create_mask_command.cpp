#include "plugins/pixels/commands/create_mask_command.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/commands/port_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/nodes/raster_mask_generator_node.h"

#include "kernel/raster/raster.h"
#include "studio/core/core.h"

#include <QPainter>
#include <QTransform>

namespace krel::pixels {

const QByteArray CreateMaskCommand::IdType = QByteArrayLiteral("krel.plugin.command.graph.create_mask");

namespace {

// The free mask ports of the selected nodes' render nodes, in selection
// order.
QList<Port*> freeMaskPorts()
{
    SelectionManager* selection = core::selection();
    QList<Port*> ports;
    if (!selection)
        return ports;
    for (Node* node : selection->currentNodeSelection()) {
        Node* render = Layer::getRenderNode(node, 0);
        if (!render)
            continue;
        for (Port* port : render->dataInputPorts())
            if (port && (port->attributes() & Port::MaskInput) && !port->isConnected() && !ports.contains(port))
                ports.append(port);
    }
    return ports;
}

bool activeSceneHasPixelSelection()
{
    KrelCore* app = KrelCore::instance();
    const auto* scene = dynamic_cast<const Scene*>(app ? app->scene() : nullptr);
    return scene && scene->hasPixelSelection();
}

// A node that covers no whole pixel gets no mask: there is nothing to
// mask, and a mask of no size would only clutter the graph.
bool hasEmptyLocalBounds(const SceneNodeCache* cache)
{
    const bounds_d local = cache->localBounds(1);
    return !(local.x2 - local.x1 >= 1.0) || !(local.y2 - local.y1 >= 1.0);
}

// The pixel selection as seen from a node whose placement is not the
// identity: drawn through the inverse placement into a raster of the
// node's local size.
Raster* maskThroughTransform(const Scene* scene, const SceneNodeCache* cache)
{
    const bounds_d local = cache->localBounds(1);
    Raster* mask = blankSelectionRaster(scene, local.x2 - local.x1, local.y2 - local.y1);
    QImage target = mask->toQImage();
    const Raster* selection = scene->pixelSelection();
    const QImage source = selection ? selection->toQImage() : QImage();
    if (target.isNull() || source.isNull())
        return mask;
    const trans_affine inverse = cache->globalTransform().inverted();
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setTransform(QTransform(inverse.sx, inverse.shy, inverse.shx, inverse.sy, inverse.tx, inverse.ty));
    painter.drawImage(QPointF(detail::truncToInt(selection->position.x), detail::truncToInt(selection->position.y)),
                      source);
    return mask;
}

} // namespace

CreateMaskCommand::CreateMaskCommand(CommandContainer* container)
    : Command(container, IdType, RasterOrVirudiSelection, nullptr)
{
    if (SelectionManager* selection = core::selection())
        connect(selection, &SelectionManager::rasterSelectionChanged, this, &CreateMaskCommand::rasterSelectionChanged);
}

void CreateMaskCommand::rasterSelectionChanged()
{
    changeEnabledState(activeSceneHasPixelSelection());
}

void CreateMaskCommand::changeEnabledState(bool enabled)
{
    Command::changeEnabledState(enabled && activeSceneHasPixelSelection() && !freeMaskPorts().isEmpty());
}

Command::Result CreateMaskCommand::execute(const CommandContext&) const
{
    CacheManager* caches = core::cacheManager();
    QList<Node*> created;
    // Each mask input's links as they were: undo gives the input back
    // unlinked as it was, never-linked state included.
    QList<Undo*> inputs;
    for (Port* port : freeMaskPorts()) {
        Node* node = port->node();
        auto* scene = node ? dynamic_cast<Scene*>(node->graph()) : nullptr;
        if (!scene || !scene->hasPixelSelection() || !scene->pixelSelection())
            continue;
        auto* cache = dynamic_cast<SceneNodeCache*>(caches ? caches->cacheForNode(node, true, true) : nullptr);
        if (cache && hasEmptyLocalBounds(cache))
            continue;
        Raster* mask = nullptr;
        if (cache && !cache->globalTransform().is_identity(1e-14))
            mask = maskThroughTransform(scene, cache);
        else
            mask = new Raster(*scene->pixelSelection());
        auto* generator = new RasterMaskGeneratorNode(mask);
        generator->init();
        generator->setName(QStringLiteral("Mask"));
        scene->insertNode(generator);
        generator->setLayer(node->layer());
        inputs.append(new PortUndo(node, port));
        scene->connectPorts(generator->dataPort(RasterMaskGeneratorNode::OutputPort), port);
        created.append(generator);
    }
    // One step takes the masks and their connections away again.
    UndoManager* undo = UndoManager::current();
    if (undo && !created.isEmpty()) {
        undo->storeSelection();
        undo->startGroup(QStringLiteral("Create Mask"));
        for (Undo* record : qAsConst(inputs))
            undo->push(record);
        undo->push(created, QStringLiteral("Create Mask"));
        undo->endGroup();
    } else {
        qDeleteAll(inputs);
    }
    return Acted;
}

} // namespace krel::pixels
