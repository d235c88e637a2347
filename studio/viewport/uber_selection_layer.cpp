#include "studio/viewport/uber_selection_layer.h"

#include "studio/parameters/event_code.h"

namespace krel {

const QByteArray UberSelectionLayer::ViewportLayerId = QByteArrayLiteral("krel.core.layer.uber_select");

UberSelectionLayer::UberSelectionLayer(QObject* parent) : ViewportSelectionLayer(ViewportLayerId, parent) {}
UberSelectionLayer::~UberSelectionLayer() = default;

void UberSelectionLayer::snap(const point_d, QVector<SnapResult>&, ViewportController*) {}

void UberSelectionLayer::setFeatures(unsigned int features)
{
    m_features = features;
    dispatchEvent(ViewportSelectionModified, nullptr, nullptr);
    requestRedraw(bounds_i());
}

unsigned int UberSelectionLayer::features() const { return m_features; }
void UberSelectionLayer::lockSelection() { m_locked = true; }
void UberSelectionLayer::unlockSelection() { m_locked = false; }
bool UberSelectionLayer::isLocked() const { return m_locked; }

} // namespace krel
