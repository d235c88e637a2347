/*
 * Streams double bounds into Qt's debug output as the text of their toString().
 */
#include "plugins/pixels/bounds_debug.h"

namespace krel {

QDebug operator<<(QDebug debug, const bounds_base<double>& bounds)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << QString::fromStdString(bounds.toString());
    return debug;
}

} // namespace krel
