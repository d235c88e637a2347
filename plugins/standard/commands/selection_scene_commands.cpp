/*
 * Grows or shrinks the component selection of vector nodes and crops the active scene to what is
 * selected. Grow and shrink share one walk that collects a changed mask per selected node and then
 * replaces the selection in one call. Crop takes its bounds from the scene's pixel selection in
 * pixel mode and from the viewport's selection layer otherwise, and its availability follows both
 * the base class's enabling and the pixel selection signal.
 */
#include "plugins/standard/commands/selection_scene_commands.h"

#include "studio/core/krel_core.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/selection_set.h"
#include "studio/gui/gui_manager.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"

#include <cmath>
#include <limits>

namespace krel {
namespace {

// The selection mode of pixel selections, beside the component kinds.
constexpr int PixelSelectionMode = 64;

// The context's own core wins over the application-wide one; the result can still be null, which
// the callers test.
KrelCore* selectionCore(const CommandContext& context)
{
    return context.core ? context.core : KrelCore::instance();
}

// Rebuilds the component selection of the selected vector nodes one span
// wider or narrower. Only point and span selections move along spans; in
// any other mode the selection stays as it is.
int moveSelectionBorder(const CommandContext& context, bool grow)
{
    KrelCore* core = selectionCore(context);
    SelectionManager* selection = context.selection ? context.selection : (core ? core->selection() : nullptr);
    Graph* graph = core ? core->graph() : nullptr;
    if (!selection)
        return 2;
    const Component mode = selection->selectionMode();
    if (mode != PointComponent && mode != SpanComponent)
        return 2;
    CacheManager* caches = core ? core->cacheManager() : nullptr;
    // Filled during the walk and applied once at the end, so each mask is read from the selection
    // as it stood before.
    SelectionSet set(mode);
    const QList<Node*> nodes = graph ? graph->nodes() : QList<Node*>();
    for (Node* node : nodes) {
        if (!node->isSelected())
            continue;
        Node* render = Layer::getRenderNode(node, 0);
        if (!render || render->defaultOutputDataType() != DataGraphic)
            continue;
        GraphicMask mask(selection->retrieveComponentSelection(render, mode));
        NodeCache* cache = caches ? caches->cacheForNode(render, true, true) : nullptr;
        // The mask only reads the graphic's connectivity.
        auto* graphic = cache && cache->defaultOutputDataType(0) == DataGraphic
                            ? static_cast<Graphic*>(cache->defaultOutputData(0))
                            : nullptr;
        // A node without a cached graphic keeps its mask as it was; it still goes into the set,
        // because the replace below would drop it otherwise.
        if (graphic) {
            if (grow)
                mask.grow(graphic);
            else
                mask.shrink(graphic);
        }
        set.insertMask(node, mask);
    }
    selection->setComponentSelection(set, SelectionReplace);
    return 2;
}

// Null both without a core and when the active scene is of another type.
Scene* cropActiveScene()
{
    KrelCore* core = KrelCore::instance();
    return core ? dynamic_cast<Scene*>(core->scene()) : nullptr;
}

// Toward zero, as a crop to whole pixels inside the selection's corner.
int cropTruncated(double v)
{
    // NaN fails the comparison too, so it ends at the lowest int along with minus infinity.
    if (!std::isfinite(v))
        return v > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    // Converting a double outside the int range is undefined in C++, so such values are clamped
    // first: 3e9 becomes 2147483647. A value in range loses its fraction, 10.7 giving 10 and -3.4
    // giving -3.
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(std::trunc(v));
}

} // namespace

const QByteArray ComponentGrowSelection::IdType = QByteArrayLiteral("krel.plugin.command.scene.component_select_grow");

ComponentGrowSelection::ComponentGrowSelection(CommandContainer* container) : Command(container, IdType, GraphActive)
{
}

int ComponentGrowSelection::execute(const CommandContext& context) const
{
    return moveSelectionBorder(context, true);
}

const QByteArray ComponentShrinkSelection::IdType =
    QByteArrayLiteral("krel.plugin.command.scene.component_select_shrink");

ComponentShrinkSelection::ComponentShrinkSelection(CommandContainer* container)
    : Command(container, IdType, GraphActive)
{
}

int ComponentShrinkSelection::execute(const CommandContext& context) const
{
    return moveSelectionBorder(context, false);
}

const QByteArray CropSceneToSelection::IdType = QByteArrayLiteral("krel.plugin.command.scene.crop_scene_to_selection");

CropSceneToSelection::CropSceneToSelection(CommandContainer* container)
    : Command(container, IdType, SceneNodeSelection)
{
    KrelCore* core = KrelCore::instance();
    if (SelectionManager* selection = core ? core->selection() : nullptr)
        connect(selection, &SelectionManager::rasterSelectionChanged, this,
                &CropSceneToSelection::rasterSelectionChanged);
}

int CropSceneToSelection::execute(const CommandContext& context) const
{
    KrelCore* core = selectionCore(context);
    GuiManager* gui = core ? core->gui() : nullptr;
    ViewportController* viewport = gui ? gui->activeViewport() : nullptr;
    if (!viewport)
        return 0;
    Scene* scene = core ? dynamic_cast<Scene*>(core->scene()) : nullptr;
    if (!scene)
        return 2;
    // The core is known to exist here, because the viewport was reached through it.
    SelectionManager* selection = context.selection ? context.selection : core->selection();
    // Pixel mode is not one of the component kinds, so the mode is compared as a number.
    if (selection && int(selection->selectionMode()) == PixelSelectionMode) {
        if (scene->defaultOutputDataType() != DataRaster)
            return 2;
        const bounds_i b = scene->pixelSelectionBounds();
        // Inverted bounds, such as x1 = 5 with x2 = 4, mean there is nothing to crop to; equal
        // edges still pass.
        if (b.x1 <= b.x2 && b.y1 <= b.y2)
            scene->resize(b);
        return 2;
    }
    UberSelectionLayer* layer = viewport->selectionLayer();
    const bounds_d b = layer ? layer->selectionBounds() : bounds_d();
    bounds_i crop;
    if (b.x2 >= b.x1 && b.y2 >= b.y1)
        crop = bounds_i(cropTruncated(b.x1), cropTruncated(b.y1), cropTruncated(b.x2), cropTruncated(b.y2));
    // Empty bounds leave the scene as it is.
    scene->resize(crop);
    return 2;
}

void CropSceneToSelection::changeEnabledState(bool enabled)
{
    Scene* scene = cropActiveScene();
    // The base class is told the combined result, so losing the node selection does not disable
    // the command while pixels are still selected.
    Command::changeEnabledState(enabled || (scene && scene->hasPixelSelection()));
}

void CropSceneToSelection::rasterSelectionChanged()
{
    Scene* scene = cropActiveScene();
    Command::changeEnabledState(scene && scene->hasPixelSelection());
}

} // namespace krel
