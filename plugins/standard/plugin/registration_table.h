#pragma once
// What the standard plug-in registers, in the order it registers it. A row
// without a registration function waits for its class; its id is listed
// so that the order is fixed before every class exists.

#include <QByteArray>

#include <vector>

namespace krel {
class IPlugin;
} // namespace krel

namespace krel::standard {

enum class StandardRowKind {
    Tool,
    Diagram,
    ProjectPlugin,
    SettingsPage,
    Panel,
    Node,
    // A node record passed straight to the registry, so it keeps an empty
    // plug-in id.
    PluginNode,
    Overlay,
    Command,
    EditHandler,
    HelpHandler,
};

struct StandardRow
{
    StandardRowKind kind;
    // Empty for the two handlers.
    const char* id;
    void (*registerRow)(IPlugin& plugin);
};

const std::vector<StandardRow>& standardRows();

// The plug-in's compiled pictures (icons and tool cursors).
void registerStandardResources();
void unregisterStandardResources();

// Registers every row that has its class, in table order.
void registerStandardRows(IPlugin& plugin);

} // namespace krel::standard
