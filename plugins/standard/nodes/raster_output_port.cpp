#include "plugins/standard/nodes/raster_output_port.h"

#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"

#include "kernel/raster/raster.h"

namespace krel::standard {

Port* emptyRasterPort(unsigned int id, const QString& name, PortDirection direction)
{
    Port* port = portWithEmptyData(DataRaster, id, name, direction);
    // The port's own raster is made without a format.
    if (auto* raster = static_cast<Raster*>(port->data()))
        raster->init(0, 0, RGBA8);
    return port;
}

} // namespace krel::standard
