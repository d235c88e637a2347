// The node clipboard (GraphUtils): nodes travel through the application
// clipboard as a node stream and nothing else. Reading a stream gives every
// node a fresh id, so one copy pastes any number of times.

#include "studio/graph/graph_utils.h"

#include "studio/commands/graph_utils_support.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/graph/serialized_node.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIODevice>
#include <QMimeData>

namespace krel {

void GraphUtils::copyNodes(const QList<Node*>& nodes)
{
    const QList<Node*> copied = nodes.isEmpty() ? graph_utils::currentSelection() : nodes;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        saveNodesToStream(copied, out);
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(SerializedNode::SerializedNodeMime), bytes);
    // The clipboard takes the data over and drops what it held.
    clipboard->setMimeData(mime, QClipboard::Clipboard);
}

void GraphUtils::cutNodes(const QList<Node*>& nodes) { copyNodes(nodes); }

QList<Node*> GraphUtils::pasteNodes(Layer* layer, Graph* graph)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    // Platforms that keep a clipboard of their own hand out data without
    // any format for an empty one.
    if (!mime || mime->formats().isEmpty()) {
        qCWarning(lcCommands) << "Error reading clipboard data.";
        return {};
    }
    const QString format = QString::fromLatin1(SerializedNode::SerializedNodeMime);
    if (!mime->hasFormat(format)) {
        qCWarning(lcCommands) << "Wrong MIME type.";
        return {};
    }
    const QByteArray bytes = mime->data(format);
    QDataStream in(bytes);
    const QList<Node*> pasted = loadNodesFromStream(in, graph, nullptr, layer);
    if (!pasted.isEmpty())
        if (UndoManager* undo = graph_utils::undoManager())
            undo->push(pasted, QStringLiteral("Paste"));
    return pasted;
}

} // namespace krel
