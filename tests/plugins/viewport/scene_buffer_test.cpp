// The canvas's scene-pixel buffer: sized by the raster scene layer's size
// event, filled by scene-space layers and drawn into the view through the
// layer's scene transform.

#include "plugins/viewport/viewport_canvas.h"
#include "studio/viewport/viewport_test_support.h"

#include "studio/evaluation/cache_controller.h"
#include "studio/viewport/raster_scene_layer.h"

#include "kernel/raster/raster.h"

#include <QImage>

#include <gtest/gtest.h>

namespace krel {
namespace scene_buffer_test {

TEST(CanvasSceneBuffer, ARasterScenePictureReachesTheViewThroughTheSceneTransform)
{
    test::ShownScene shown(64, 48);
    viewport::ViewportCanvas canvas;
    canvas.resize(200, 150);
    auto* layer = new RasterSceneLayer();
    canvas.controller()->addLayer(layer, ViewportController::AboveCategory);
    canvas.showScene(shown.cache(), GraphAddress());
    ASSERT_TRUE(layer->isEnabled());
    EXPECT_EQ(canvas.attachedSceneSize(), size_i(64, 48));

    CacheController cacheController;
    Raster picture(64, 48, RGBA8, Color());
    for (int y = 0; y < 48; ++y) {
        unsigned char* row = picture.pixelData() + std::size_t(y) * picture.scanWidth();
        for (int x = 0; x < 64; ++x) {
            row[x * 4 + 0] = 0;   // blue
            row[x * 4 + 1] = 0;   // green
            row[x * 4 + 2] = 255; // red
            row[x * 4 + 3] = 255;
        }
    }
    picture.colorSpace = canvas.controller()->colorSpace();
    // The controller's published output, as an evaluation leaves it.
    const_cast<CacheData&>(cacheController.cacheData()).assign(DataRaster, new Raster(picture), true);
    ViewportController::installCacheController(&cacheController);
    const QImage shot = canvas.grab().toImage();
    ViewportController::installCacheController(nullptr);

    const QImage buffer = canvas.sceneBuffer();
    ASSERT_EQ(buffer.size(), QSize(64, 48));
    EXPECT_EQ(buffer.pixelColor(10, 10), QColor(255, 0, 0));
    const point_d centre = layer->sceneTransform().map(point_d(32, 24));
    EXPECT_EQ(shot.pixelColor(int(centre.x), int(centre.y)), QColor(255, 0, 0));
    const point_d outside = layer->sceneTransform().map(point_d(-5, -5));
    if (outside.x >= 0 && outside.y >= 0) {
        EXPECT_NE(shot.pixelColor(int(outside.x), int(outside.y)), QColor(255, 0, 0));
    }
}

} // namespace scene_buffer_test
} // namespace krel
