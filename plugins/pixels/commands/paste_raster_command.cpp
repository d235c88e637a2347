/*
 * Keeps the paste command enabled in step with the main clipboard and, when run, turns the
 * clipboard's content into a new StaticRasterNode. Clipboard changes arrive through the changed
 * slot, which asks for enabling; the override of changeEnabledState then decides. The raster is
 * read before a node is inserted, so unusable content leaves the graph as it was.
 */
#include "plugins/pixels/commands/paste_raster_command.h"

#include "plugins/pixels/commands/raster_clipboard.h"

#include "studio/commands/graph_builder.h"
#include "studio/nodes/source_nodes.h"

#include "kernel/raster/raster.h"

#include <QGuiApplication>

#include <memory>

namespace krel::pixels {

const QByteArray PasteRasterCommand::IdType = QByteArrayLiteral("krel.plugin.command.graph.paste_raster");

PasteRasterCommand::PasteRasterCommand(CommandContainer* container) : Command(container, IdType, GraphActive, nullptr)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::changed, this, &PasteRasterCommand::changed);
}

void PasteRasterCommand::changed(QClipboard::Mode)
{
    // Whichever clipboard changed (on X11 every text selection changes the
    // selection clipboard), paste follows what the main clipboard offers.
    changeEnabledState(true);
}

void PasteRasterCommand::changeEnabledState(bool enabled)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A request to enable is granted only if the clipboard offers a fitting format. The content is
    // not read here, so execute can still find no sound raster and stop.
    const bool offered =
        enabled && clipboard && RasterClipboard::offersRaster(clipboard->mimeData(QClipboard::Clipboard));
    Command::changeEnabledState(offered);
}

Command::Result PasteRasterCommand::execute(const CommandContext&) const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    std::unique_ptr<Raster> raster(clipboard ? RasterClipboard::fromMimeData(clipboard->mimeData(QClipboard::Clipboard))
                                             : nullptr);
    if (!raster)
        return Stopped;
    Node* node = GraphBuilder::insertNode(StaticRasterNode::IdType, 0x73, GraphBuilder::Values());
    auto* pasted = dynamic_cast<StaticRasterNode*>(node);
    if (!pasted)
        return Stopped;
    pasted->setName(QStringLiteral("Pasted Raster"));
    // Ownership is given up only here; on the returns above, the unique_ptr still deletes the
    // raster.
    pasted->setRaster(raster.release());
    return Acted;
}

} // namespace krel::pixels
