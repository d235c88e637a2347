#pragma once
// The framework's logging categories, one per folder ("krel.<folder>"), so
// a run can turn one subsystem's messages on or off with QT_LOGGING_RULES.

#include <QLoggingCategory>

namespace krel {

Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcPlugins)
Q_DECLARE_LOGGING_CATEGORY(lcParameters)
Q_DECLARE_LOGGING_CATEGORY(lcGraph)
Q_DECLARE_LOGGING_CATEGORY(lcDocument)
Q_DECLARE_LOGGING_CATEGORY(lcEvaluation)
Q_DECLARE_LOGGING_CATEGORY(lcNodes)
Q_DECLARE_LOGGING_CATEGORY(lcCommands)
Q_DECLARE_LOGGING_CATEGORY(lcTools)
Q_DECLARE_LOGGING_CATEGORY(lcViewport)
Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
Q_DECLARE_LOGGING_CATEGORY(lcParameterViews)
Q_DECLARE_LOGGING_CATEGORY(lcGui)

} // namespace krel
