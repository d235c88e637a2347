#include "studio/viewport/viewport_state_saver.h"

namespace krel {

const QByteArray ViewportStateSaver::PluginId = QByteArrayLiteral("krel.plugin.viewport.state_saver");

} // namespace krel
