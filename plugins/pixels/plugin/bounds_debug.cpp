/*
 * Writes bounds into a debug stream as text.
 */
#include "plugins/pixels/plugin/bounds_debug.h"

namespace krel::pixels {

QDebug operator<<(QDebug debug, const bounds_base<double>& bounds)
{
    // Restores the caller's quoting and spacing settings on return.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << QString::fromStdString(bounds.toString());
    return debug;
}

} // namespace krel::pixels
