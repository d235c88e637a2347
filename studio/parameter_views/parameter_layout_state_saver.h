#pragma once
// The project plug-in that keeps the state of parameter layouts with a
// project. Scaffolding: the object exists under its id and stores nothing
// yet; the state comes with the parameter views.

#include "studio/plugins/project_plugin.h"

namespace krel {

class ParameterLayoutStateSaver : public ProjectPlugin
{
public:
    static const QByteArray PluginId;
    ParameterLayoutStateSaver() : ProjectPlugin(PluginId) {}
};

} // namespace krel
