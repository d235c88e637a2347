/*
 * Splits registration over two stages, so each call does only its own stage's half and the caller
 * has to run both.
 */
#include "studio/viewport/viewport_kinds.h"

#include "studio/plugins/plugin_factory.h"
#include "studio/viewport/viewport_layer.h"
#include "studio/viewport/viewport_state_saver.h"

namespace krel {

void registerViewportKinds(PluginFactory& registry, KindStage stage)
{
    if (stage == KindStage::BeforePlugins) {
        // The overlay keeps the requested id and starts without a QObject parent.
        registry.setFallbackOverlay([](const QByteArray& id) { return new ViewportLayer(id, nullptr); });
        return;
    }
    registry.registerPluginProject(ViewportStateSaver::PluginIdType, [] { return new ViewportStateSaver(); });
}

} // namespace krel
