#pragma once
// The raster ports of the standard plug-in's raster kinds: each carries an
// empty 8-bit BGRA raster of its own until the first evaluation.

#include "studio/graph/port.h"

#include <QString>

namespace krel::standard {


// A data port owning a 0 x 0 RGBA8 raster; the caller adds it to a node.
Port* emptyRasterPort(unsigned int id, const QString& name, PortDirection direction);

} // namespace krel::standard
