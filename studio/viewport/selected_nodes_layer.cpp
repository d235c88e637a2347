#include "studio/viewport/selected_nodes_layer.h"

namespace krel {

SelectedNodesLayer::SelectedNodesLayer(const QByteArray& layerId, QObject* parent) : ViewportLayer(layerId, parent) {}
SelectedNodesLayer::~SelectedNodesLayer() = default;

bool SelectedNodesLayer::isInteractive() const { return false; }
int SelectedNodesLayer::category() const { return 2; }

} // namespace krel
