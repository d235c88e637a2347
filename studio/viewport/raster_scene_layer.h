#pragma once
// Copies the last completed picture of a raster scene pixel for pixel into
// the host's scene-pixel buffer, converting pixel formats and colour
// spaces on the way. Enabled only while the viewport shows a scene whose
// output is a raster. The host learns the scene's size from event 139
// (a pointer to two ints, width and height).
//
// Threading: GUI thread; the copy runs row strips on the global pool and
// waits for them.

#include "studio/viewport/viewport_layer.h"

#include <QColorSpace>

#include <memory>

namespace krel {

class Raster;

class RasterSceneLayer : public ViewportLayer
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    explicit RasterSceneLayer(QObject* parent = nullptr);
    ~RasterSceneLayer() override;

    bounds_i bounds() const override;
    int category() const override;
    void viewportSceneWillChange(Scene* scene, SceneCache* cache) override;
    void viewportSceneDidChange(Scene* scene, SceneCache* cache) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    // Listeners of this layer read its resize event as a pointer to the
    // scene's two ints, never as the packed viewport size of the base.
    void resize(size_i size) override;

    // Copies the part of `raster` inside `clip` (scene pixels) into the
    // 4-byte blue, green, red, alpha buffer, shifted by the scene offset.
    // Whatever would land outside the buffer or outside the raster is left
    // out; unsupported formats copy nothing. False when nothing was copied.
    static bool copyRaster(const Raster& raster, const bounds_d& clip, const point_i& sceneOffset,
                           row_accessor<unsigned char>& buffer, const QColorSpace& viewSpace);

private:
    void forgetCaches();
    void dispatchSceneSize();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
