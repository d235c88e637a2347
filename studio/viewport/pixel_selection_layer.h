#pragma once
// Shows the root scene's pixel selection as animated marching ants along
// its border. The layer keeps an outline mask of the visible part of the
// selection in viewport pixels, rebuilt only when the selection, the view
// offset, the zoom or the viewport size changed; each animation step only
// shifts the brush. Active only in the pixel selection mode.
//
// Threading: GUI thread; the edge filter runs row strips on the global
// pool and waits for them.

#include "studio/viewport/viewport_layer.h"

#include "kernel/geometry/component.h"

#include <memory>

namespace krel {

class Raster;

class PixelSelectionLayer : public ViewportLayer
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    // The component selection mode of raster pixels.
    static constexpr int PixelSelectionMode = 64;

    explicit PixelSelectionLayer(QObject* parent = nullptr);
    ~PixelSelectionLayer() override;

    void init() override;
    int category() const override;
    void viewportSceneWillChange(Scene* scene, SceneCache* cache) override;
    void viewportSceneDidChange(Scene* scene, SceneCache* cache) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    void viewportWasOffset() override;
    void viewportWasZoomed() override;
    void viewportWasResized() override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // One animation step (what the timer runs).
    void nextFrame();
    void remakeMask();
    double phase() const;
    const Raster* mask() const;
    bounds_d maskBounds() const;
    bool needsRebuild() const;
    bool isAnimating() const;

    // The outline filter: every pixel of `edges` from the 3 x 3 kernel
    // (0 1 0 / 1 -4 1 / 0 1 0) over `mask`, outside pixels counting as 0,
    // each sum stored as its low 8 bits. Both grey 8-bit of one size.
    static void edgeFilter(const Raster& mask, Raster& edges);

public slots:
    void selectionModeChanged(krel::Component mode);

private:
    void followSelection(Scene* scene);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
