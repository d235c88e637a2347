/*
 * Defines the categories that the header declares. Code logging to a declared category links only
 * if its definition stands here, and the quoted name is the text that a rule in QT_LOGGING_RULES
 * matches.
 */
#include "studio/core/logging.h"

namespace krel {

Q_LOGGING_CATEGORY(lcCore, "krel.core")
Q_LOGGING_CATEGORY(lcPlugins, "krel.plugins")
Q_LOGGING_CATEGORY(lcParameters, "krel.parameters")
Q_LOGGING_CATEGORY(lcGraph, "krel.graph")
Q_LOGGING_CATEGORY(lcDocument, "krel.document")
Q_LOGGING_CATEGORY(lcEvaluation, "krel.evaluation")
Q_LOGGING_CATEGORY(lcNodes, "krel.nodes")
Q_LOGGING_CATEGORY(lcCommands, "krel.commands")
Q_LOGGING_CATEGORY(lcTools, "krel.tools")
Q_LOGGING_CATEGORY(lcViewport, "krel.viewport")
Q_LOGGING_CATEGORY(lcWidgets, "krel.widgets")
Q_LOGGING_CATEGORY(lcParameterViews, "krel.parameter_views")
Q_LOGGING_CATEGORY(lcGui, "krel.gui")

} // namespace krel
