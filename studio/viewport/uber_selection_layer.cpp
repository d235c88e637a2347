#include "studio/viewport/uber_selection_layer.h"

namespace krel {

const QByteArray UberSelectionLayer::ViewportLayerId = QByteArrayLiteral("krel.core.layer.uber_select");

UberSelectionLayer::UberSelectionLayer(QObject* parent) : ViewportSelectionLayer(ViewportLayerId, parent) {}
UberSelectionLayer::~UberSelectionLayer() = default;

void UberSelectionLayer::snap(const point_d, QVector<SnapResult>&, ViewportController*) {}

} // namespace krel
