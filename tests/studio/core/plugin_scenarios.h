#pragma once
// Plug-in loading, the registry's uses of the application object, and help
// tables: scenarios that run in child processes (see core_process.h); each
// returns the number of failed checks.

#define KREL_PLUGIN_SCENARIOS(X)                                                           \
    X(plugins_load)                                                                        \
    X(plugins_host_version)                                                                \
    X(plugins_init_fails)                                                                  \
    X(plugins_refused)                                                                     \
    X(registry_with_core)                                                                  \
    X(material_is_kept)                                                                    \
    X(layout_restore_and_save)                                                             \
    X(node_clone_and_colors)

namespace krel::test {

#define KREL_DECLARE_PLUGIN_SCENARIO(name) int scenario_##name(int& argc, char** argv);
KREL_PLUGIN_SCENARIOS(KREL_DECLARE_PLUGIN_SCENARIO)
#undef KREL_DECLARE_PLUGIN_SCENARIO

} // namespace krel::test
