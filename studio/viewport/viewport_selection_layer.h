#pragma once
// The on-canvas selection gesture's layer. Least version: interactive in
// category 6, and it remembers where the last press that no other layer
// took happened; the marquee and its shapes come with the selection layers.
//
// Threading: GUI thread only.

#include "studio/viewport/selected_nodes_layer.h"

namespace krel {

// The shape a selection drag draws.
enum MarqueeMode : int {
    RectangleMarquee = 0,
    LassoMarquee = 1,
    EllipseMarquee = 2,
    PaintMarquee = 3,
};

class ViewportSelectionLayer : public SelectedNodesLayer
{
    Q_OBJECT
public:
    explicit ViewportSelectionLayer(const QByteArray& layerId, QObject* parent = nullptr);
    ~ViewportSelectionLayer() override;

    bool isInteractive() const override;
    int category() const override;

    // The controller's last word on a press nobody took.
    bool mousePressAfterEvent(ViewportMouseEvent* event);
    point_i pressPoint() const;

private:
    point_i m_pressPoint = point_i(0, 0);
};

} // namespace krel
