// The kind table: the order in which the framework's folders register their
// built-in kinds with every registry, at construction and after the
// plug-ins loaded. It sits at the top of the framework, beside the
// application object, as it names every folder; it is installed when the
// library loads, so registries made without the application object (tools,
// tests) know the built-in kinds too.

#include "studio/commands/command_kinds.h"
#include "studio/document/document_kinds.h"
#include "studio/gui/gui_kinds.h"
#include "studio/nodes/node_kinds.h"
#include "studio/parameter_views/parameter_view_kinds.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"
#include "studio/viewport/viewport_kinds.h"
#include "studio/widgets/widget_kinds.h"

namespace krel {

namespace {

// The node menu exists before the first node kind registers; the value
// meta-types are registered before any library item kind.
const bool kindTableInstalled = [] {
    PluginFactory::setKindTable({
        &registerGuiKinds,
        &registerCommandKinds,
        &registerDocumentKinds,
        &registerNodeKinds,
        &registerValueTypeKinds,
        &registerWidgetKinds,
        &registerViewportKinds,
        &registerParameterViewKinds,
    });
    return true;
}();

} // namespace

} // namespace krel
