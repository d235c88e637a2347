#pragma once
// When a folder's registration function runs: while the registry is made
// (kinds a plug-in may replace), or after the plug-ins loaded (kinds that
// replace a plug-in kind with the same id).

namespace krel {

enum class KindStage { BeforePlugins, AfterPlugins };

} // namespace krel
