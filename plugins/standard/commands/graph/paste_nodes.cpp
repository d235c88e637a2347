/*
 * Connects pasting to the clipboard at both ends: execute inserts its nodes through GraphUtils and
 * selects their layers, while the clipboard's change signal keeps the action's enabled state
 * current. Both routes to that state end in changeEnabledState, which tests the clipboard itself.
 */
#include "plugins/standard/commands/graph/paste_nodes.h"

#include "plugins/standard/commands/command_context.h"

#include "studio/document/selection_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/graph/serialized_node.h"

#include <QGuiApplication>
#include <QMimeData>

namespace krel::standard {

const QByteArray PasteNodes::IdType = QByteArrayLiteral("krel.plugin.command.graph.paste_nodes");

PasteNodes::PasteNodes(CommandContainer* container) : Command(container, IdType, GraphActive)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::changed, this, &PasteNodes::changed);
}

Command::Result PasteNodes::execute(const CommandContext& context) const
{
    const QList<Node*> pasted = GraphUtils::pasteNodes(nullptr, nullptr);
    const QList<Layer*> layers = Layer::layersUsedInList(pasted);
    // A paste that yields no layers leaves the current selection as it was.
    if (!layers.isEmpty())
        if (SelectionManager* selection = commandSelection(context))
            selection->setSelection(Layer::layersToNodes(layers), SelectionReplace, 0);
    return Acted;
}

bool PasteNodes::clipboardHasNodes()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    // Only the presence of the format is tested; the data is not parsed here.
    return data && data->hasFormat(QString::fromLatin1(SerializedNode::SerializedNodeMime));
}

void PasteNodes::changed(QClipboard::Mode mode)
{
    Q_UNUSED(mode)
    changeEnabledState(clipboardHasNodes());
}

void PasteNodes::changeEnabledState(bool enabled)
{
    // A request to enable passes only if the clipboard agrees; a request to disable passes without
    // reading it.
    Command::changeEnabledState(enabled && clipboardHasNodes());
}

} // namespace krel::standard
