#pragma once
// Renders the last completed picture of a vector scene at view resolution
// through the vector renderer. Enabled only while the viewport shows a
// scene whose output is a vector graphic; a cleaned scene cache redraws
// only its dirty bounds, mapped to view pixels, unless the whole scene
// changed.
//
// Threading: GUI thread only.

#include "studio/viewport/viewport_layer.h"

#include <memory>

namespace krel {

class GraphicRenderer;

class GraphicSceneLayer : public ViewportLayer
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    explicit GraphicSceneLayer(QObject* parent = nullptr);
    ~GraphicSceneLayer() override;

    int category() const override;
    Color fillColor() const override;
    void viewportSceneWillChange(Scene* scene, SceneCache* cache) override;
    void viewportSceneDidChange(Scene* scene, SceneCache* cache) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    GraphicRenderer* renderer() const;
    // How many times the layer has handed the scene to the renderer: a
    // hover or a pan must not render the scene again, and tests read it.
    int renderCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
