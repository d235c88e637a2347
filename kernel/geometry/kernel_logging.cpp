/*
 * Defines the logging categories, each under the name that filter rules match.
 */
#include "kernel/geometry/kernel_logging.h"

namespace krel {

Q_LOGGING_CATEGORY(lcGraphic, "krel.graphic")
Q_LOGGING_CATEGORY(lcRaster, "krel.raster")
Q_LOGGING_CATEGORY(lcRender, "krel.render")
Q_LOGGING_CATEGORY(lcVoronoi, "krel.voronoi")

} // namespace krel
