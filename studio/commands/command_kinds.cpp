#include "studio/commands/command_kinds.h"

#include "studio/commands/append_node_command.h"
#include "studio/commands/attach_bolt_command.h"
#include "studio/commands/default_command.h"
#include "studio/plugins/plugin_factory.h"

namespace krel {

namespace {

// By the kind's input type: raster or vector input appends to the selection
// of that domain, a bolt input attaches, anything else appends to the
// active graph.
Command* nodeCommand(CommandContainer* container, const NodeInformation& record)
{
    switch (record.inputType) {
    case 1:
        return new AppendNodeCommand(container, record.id, record.id, Command::RasterOrVirudiSelection, 0);
    case 2:
        return new AppendNodeCommand(
            container, record.id, record.id,
            record.components != 0 ? Command::ComponentSelection : Command::VirudiSelection,
            record.components);
    case 24:
        return new AttachBoltCommand(container, record.id, record.id);
    default:
        return new AppendNodeCommand(container, record.id, record.id, Command::GraphActive, 0);
    }
}

} // namespace

void registerCommandKinds(PluginFactory& registry, KindStage stage)
{
    if (stage != KindStage::BeforePlugins)
        return;
    registry.setNodeCommandMaker(&nodeCommand);
    registry.setFallbackCommand(
        [](CommandContainer* container, const QByteArray& id) { return new DefaultCommand(container, id); });
}

} // namespace krel
