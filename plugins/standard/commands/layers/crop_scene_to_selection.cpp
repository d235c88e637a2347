/*
 * Resizes the active scene to what is selected. In pixel selection mode the scene's own pixel
 * bounds are used; otherwise the viewport's selection bounds are cut to whole numbers first. Both
 * routes end in cropAsOneStep(). The command also follows changes of the pixel selection, which
 * decides whether it is enabled alongside the usual node selection.
 */
#include "plugins/standard/commands/layers/crop_scene_to_selection.h"

#include "plugins/standard/commands/command_context.h"
#include "studio/commands/scene_size_undo.h"
#include "studio/core/core.h"

#include "studio/gui/krel_core.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/gui_manager.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include <cmath>
#include <limits>

namespace krel::standard {
namespace {

// The selection mode of pixel selections, beside the component kinds.
constexpr int PixelSelectionMode = 64;

Scene* cropActiveScene()
{
    KrelCore* core = KrelCore::instance();
    return core ? dynamic_cast<Scene*>(core->scene()) : nullptr;
}

// Toward zero, as a crop to whole pixels inside the selection's corner.
int cropTruncated(double v)
{
    // NaN is not greater than 0 and so becomes the smallest int. Converting an out-of-range double
    // to int is undefined in C++, hence the limits: 12.9 gives 12, -3.7 gives -3 and 1e12 gives
    // the largest int.
    if (!std::isfinite(v))
        return v > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(std::trunc(v));
}

// The new size and the root layers moved with it are one undo step.
void cropAsOneStep(Scene* scene, const bounds_i& b)
{
    resizeSceneAsOneStep(scene, QStringLiteral("Crop Scene"), [scene, b] { scene->resize(b); });
}

} // namespace

const QByteArray CropSceneToSelection::IdType = QByteArrayLiteral("krel.plugin.command.scene.crop_scene_to_selection");

CropSceneToSelection::CropSceneToSelection(CommandContainer* container)
    : Command(container, IdType, SceneNodeSelection)
{
    // With this as the receiver, Qt drops the connection when the command is destroyed.
    if (SelectionManager* selection = core::selection())
        connect(selection, &SelectionManager::rasterSelectionChanged, this,
                &CropSceneToSelection::rasterSelectionChanged);
}

Command::Result CropSceneToSelection::execute(const CommandContext& context) const
{
    KrelCore* core = KrelCore::instance();
    GuiManager* gui = core ? core->gui() : nullptr;
    ViewportController* viewport = gui ? gui->activeViewport() : nullptr;
    if (!viewport)
        return Stopped;
    Scene* scene = core ? dynamic_cast<Scene*>(core->scene()) : nullptr;
    if (!scene)
        return Stopped;
    SelectionManager* selection = commandSelection(context);
    // Pixel mode returns from inside this block, so the viewport's selection bounds are not
    // consulted as a fallback.
    if (selection && int(selection->selectionMode()) == PixelSelectionMode) {
        if (scene->defaultOutputDataType() != DataRaster)
            return Stopped;
        const bounds_i b = scene->pixelSelectionBounds();
        if (b.x1 <= b.x2 && b.y1 <= b.y2)
            cropAsOneStep(scene, b);
        return Acted;
    }
    UberSelectionLayer* layer = viewport->selectionLayer();
    const bounds_d b = layer ? layer->selectionBounds() : bounds_d();
    bounds_i crop;
    // A NaN in either bound makes its comparison false, so crop keeps its default value.
    if (b.x2 >= b.x1 && b.y2 >= b.y1)
        crop = bounds_i(cropTruncated(b.x1), cropTruncated(b.y1), cropTruncated(b.x2), cropTruncated(b.y2));
    // Empty bounds leave the scene as it is.
    if (crop.x1 <= crop.x2 && crop.y1 <= crop.y2)
        cropAsOneStep(scene, crop);
    return Acted;
}

// A pixel selection can exist with no node selected, so it keeps the command enabled even when the
// caller passes false.
void CropSceneToSelection::changeEnabledState(bool enabled)
{
    Scene* scene = cropActiveScene();
    Command::changeEnabledState(enabled || (scene && scene->hasPixelSelection()));
}

void CropSceneToSelection::rasterSelectionChanged()
{
    Scene* scene = cropActiveScene();
    Command::changeEnabledState(scene && scene->hasPixelSelection());
}

} // namespace krel::standard
