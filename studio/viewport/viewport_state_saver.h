#pragma once
// The project plug-in that keeps the viewport state with a project.
// Scaffolding: the object exists under its id and stores nothing yet; the
// state comes with the viewport.

#include "studio/plugins/project_plugin.h"

namespace krel {

class ViewportStateSaver : public ProjectPlugin
{
public:
    static const QByteArray PluginId;
    ViewportStateSaver() : ProjectPlugin(PluginId) {}
};

} // namespace krel
