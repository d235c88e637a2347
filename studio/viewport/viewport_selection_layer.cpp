#include "studio/viewport/viewport_selection_layer.h"

#include "studio/tools/viewport_mouse_event.h"

namespace krel {

ViewportSelectionLayer::ViewportSelectionLayer(const QByteArray& layerId, QObject* parent)
    : SelectedNodesLayer(layerId, parent)
{
}

ViewportSelectionLayer::~ViewportSelectionLayer() = default;

bool ViewportSelectionLayer::isInteractive() const { return true; }
int ViewportSelectionLayer::category() const { return 6; }

bool ViewportSelectionLayer::mousePressAfterEvent(ViewportMouseEvent* event)
{
    m_pressPoint = event->pos();
    return true;
}

point_i ViewportSelectionLayer::pressPoint() const { return m_pressPoint; }

} // namespace krel
