#include "studio/viewport/background_layer.h"
#include "studio/viewport/feedback_overlay.h"
#include "studio/viewport/graphic_scene_layer.h"
#include "studio/viewport/grid_layer.h"
#include "studio/viewport/guide_layer.h"
#include "studio/viewport/pixel_selection_layer.h"
#include "studio/viewport/raster_scene_layer.h"
#include "studio/viewport/scene_frame_layer.h"
#include "studio/viewport/snap_layer.h"
#include "studio/viewport/tool_layer.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace krel {
namespace viewport_stack_test {

// The scene layers switch themselves on and off with the kind of scene
// shown, so without a scene only the switched-off layers are told apart.
struct Expected
{
    const char* name;
    std::function<bool(ViewportLayer*)> is;
    bool enabled;
    bool followsScene = false;
};

template <typename T>
std::function<bool(ViewportLayer*)> kind()
{
    return [](ViewportLayer* l) { return dynamic_cast<T*>(l) != nullptr; };
}

TEST(StandardStack, InitBuildsTwelveLayersBottomFirstWithGridGuidesInfoAndPixelOutlineSwitchedOff)
{
    ViewportController c(nullptr);
    c.init();
    // Without the vector plug-in the info overlay is the registry's plain
    // layer, whose category puts it below the scene frame.
    const std::vector<Expected> expected = {
        {"background", kind<BackgroundLayer>(), true},
        {"vector scene", kind<GraphicSceneLayer>(), true, true},
        {"raster scene", kind<RasterSceneLayer>(), true, true},
        {"info", [](ViewportLayer* l) { return l->layerId() == "krel.layer.virudi_info" && l->category() == 2; },
         false},
        {"scene frame", kind<SceneFrameLayer>(), true},
        {"grid", kind<GridLayer>(), false},
        {"guides", kind<GuideLayer>(), false},
        // Without a selection manager no pixel mode switches the outline on.
        {"pixel selection", kind<PixelSelectionLayer>(), false},
        {"selection", kind<UberSelectionLayer>(), true},
        {"tool", kind<ToolLayer>(), true},
        {"feedback", kind<FeedbackOverlay>(), true},
        {"snap", kind<SnapLayer>(), true},
    };
    const std::vector<ViewportLayer*> layers = c.layers();
    ASSERT_EQ(layers.size(), expected.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_TRUE(expected[i].is(layers[i]));
        EXPECT_TRUE(expected[i].followsScene || layers[i]->isEnabled() == expected[i].enabled);
    }
    EXPECT_EQ(c.selectionLayer(), layers[8]);
    EXPECT_EQ(c.findLayerByType(ToolLayer::TypeName), layers[9]);
}

TEST(StandardStack, ASecondInitAddsNothing)
{
    ViewportController c(nullptr);
    c.init();
    c.init();
    EXPECT_EQ(c.layers().size(), 12u);
}

TEST(StandardStack, GridAndGuideTogglesSwitchTheStandardLayersOn)
{
    ViewportController c(nullptr);
    c.init();
    c.toggleGrid(true);
    c.toggleGuide(true);
    int switchedOn = 0;
    for (ViewportLayer* l : c.layers())
        switchedOn += (dynamic_cast<GridLayer*>(l) || dynamic_cast<GuideLayer*>(l)) && l->isEnabled();
    EXPECT_EQ(switchedOn, 2);
}

} // namespace viewport_stack_test
} // namespace krel
