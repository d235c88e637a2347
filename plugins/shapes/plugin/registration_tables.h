#pragma once
// The vector plug-in's registration tables. Node type ids and tool ids are
// stored in project files and settings, and the registry lists kinds in the
// order they arrive, so the tables keep one fixed order: a kind whose class
// is not built yet keeps its row with a null record maker, and `initialize`
// registers, in table order, the rows that have one. Building a kind means
// filling its row in place.

#include "studio/plugins/node_information.h"
#include "studio/plugins/tool_information.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <functional>
#include <vector>

namespace krel {
class Command;
class CommandContainer;
class IPlugin;
class Panel;
class PluginFactory;
class ViewportLayer;
} // namespace krel

namespace krel::shapes {

struct ShapesNodeRow
{
    QByteArray id;
    NodeInformation (*info)(); // null while the kind is not built
};

struct ShapesToolRow
{
    QByteArray id;
    ToolInformation (*info)(); // null while the tool is not built
};

struct ShapesCommandRow
{
    QByteArray id;
    // Makes the command for a container; empty while its class is not built.
    std::function<Command*(CommandContainer*)> factory;
};

// The registered ids of the panel and the overlay, and the command that
// opens the panel.
extern const QByteArray SpreadsheetPanelId;
extern const QByteArray VirudiInfoOverlayId;
extern const QByteArray CreateSpreadsheetPanelCommandId;

// The seventy node rows, the twenty-four tool rows and the fifteen command
// rows of the plug-in's own commands, each in registration order.
const std::vector<ShapesNodeRow>& shapesNodeRows();
const std::vector<ShapesToolRow>& shapesToolRows();
const std::vector<ShapesCommandRow>& shapesCommandRows();

// The records of the built kinds, in registration order.
QVector<NodeInformation> shapesNodeInfos();

// Everything the plug-in registers, in its fixed order: the panel, the
// panel command, the overlay, the other commands, the node records through
// `plugin` (which stamps its id), then the tool records, into `registry`
// (the installed one; null registers nothing but what `plugin` sends).
// Rows not built yet are left out.
void registerShapes(IPlugin& plugin, PluginFactory* registry);

} // namespace krel::shapes
