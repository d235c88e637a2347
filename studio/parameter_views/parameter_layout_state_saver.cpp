#include "studio/parameter_views/parameter_layout_state_saver.h"

namespace krel {

const QByteArray ParameterLayoutStateSaver::PluginId =
    QByteArrayLiteral("krel.plugin.node.param_layout_state_saver");

} // namespace krel
