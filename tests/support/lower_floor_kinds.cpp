// The kind table of a test that links only the framework's floors below the
// commands (krel-studio-lower): those floors' built-in kinds, in the order
// the whole framework registers them. The whole library installs its own
// table when it loads; the lower floors have none, as the table names every
// folder.

#include "studio/document/document_kinds.h"
#include "studio/nodes/node_kinds.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/plugins/value_types.h"

namespace krel {

namespace {

const bool lowerKindTableInstalled = [] {
    PluginFactory::setKindTable({
        &registerDocumentKinds,
        &registerNodeKinds,
        &registerValueTypeKinds,
    });
    return true;
}();

} // namespace

} // namespace krel
