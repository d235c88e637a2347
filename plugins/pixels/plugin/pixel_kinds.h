#pragma once
// The records of the raster plug-in's registered node kinds.

#include "studio/plugins/node_information.h"

#include <QVector>

namespace krel::pixels {

// In registration order: menus and searches list the kinds as they arrive.
QVector<NodeInformation> pixelNodeInfos();

} // namespace krel::pixels
