#pragma once
// The kernel's logging categories, one per folder that logs, so that each
// can be filtered on its own (QT_LOGGING_RULES="krel.render.debug=false").
// Declared here, on the lowest floor, so that every kernel folder sees them.

#include <QLoggingCategory>

namespace krel {

Q_DECLARE_LOGGING_CATEGORY(lcGraphic)
Q_DECLARE_LOGGING_CATEGORY(lcRaster)
Q_DECLARE_LOGGING_CATEGORY(lcRender)
Q_DECLARE_LOGGING_CATEGORY(lcVoronoi)

} // namespace krel
