#pragma once
// Bounds in log messages, written as their text form. Only the raster
// plug-in logs bounds so far, so the operator lives with it.

#include "kernel/geometry/primitives.h"

#include <QDebug>

namespace krel::pixels {

QDebug operator<<(QDebug debug, const bounds_base<double>& bounds);

} // namespace krel::pixels
