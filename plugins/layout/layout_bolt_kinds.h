#pragma once
// The registration records of the layout bolts, in registration order.

#include "studio/plugins/node_information.h"

#include <QVector>

namespace krel {

class PluginFactory;

namespace layout {

// Six records: align children, linear layout, padding, align, scale to
// fit, clip. Each makes its bolt, has no categories, takes and gives
// layers, and carries the bolt menu bit, so that the framework attaches it
// to the selected layers. No plug-in id: they go to the registry directly.
QVector<NodeInformation> layoutBoltRecords();
void registerLayoutBolts(PluginFactory& registry);

} // namespace layout
} // namespace krel
