#include "plugins/standard/panels/graph_panel.h"

namespace krel {

const QByteArray GraphPanel::IdType = QByteArrayLiteral("krel.panel.graph");

GraphPanel::GraphPanel() : Panel(IdType) {}

GraphPanel::~GraphPanel() = default;

void GraphPanel::frameAll() {}

void GraphPanel::frameSelected() {}

} // namespace krel
