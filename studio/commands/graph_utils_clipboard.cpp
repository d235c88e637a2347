// The node clipboard (GraphUtils): nodes travel through the application
// clipboard as a node stream and nothing else. Reading a stream gives every
// node a fresh id, so one copy pastes any number of times.

#include "studio/commands/graph_utils.h"

#include "kernel/geometry/record_buffer.h"
#include "studio/commands/graph_utils_support.h"
#include "studio/commands/render_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/logging.h"
#include "studio/document/scene.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/graph/serialized_node.h"
#include "studio/graph/undo_group.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QIODevice>
#include <QMimeData>
#include <QSet>

#include <memory>

namespace krel {

void GraphUtils::copyNodes(const QList<Node*>& nodes)
{
    const QList<Node*> copied = nodes.isEmpty() ? graph_utils::currentSelection() : nodes;
    const QByteArray bytes = streamedBytes([&copied](QDataStream& out) { saveNodesToStream(copied, out); });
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
    if (!graph)
        graph = graph_utils::activeGraph();
    if (!graph)
        return {};

    // Reading may change two things besides adding the pasted nodes: the
    // given layer's render node passes to the end of the pasted chain, and
    // nodes whose layer did not come along may get a new layer. Both go
    // into the step, so that undoing it gives the graph back as it was.
    UndoManager* undo = graph_utils::undoManager();
    Scene* scene = graph_utils::asScene(graph);
    SceneNode* previousRender = layer ? layer->renderNode(0) : nullptr;
    std::unique_ptr<RenderNodeUndo> renderRecord;
    if (undo && previousRender)
        renderRecord = std::make_unique<RenderNodeUndo>(previousRender, RenderNodeUndo::Before);
    QSet<Node*> layersBefore;
    if (scene && !layer)
        for (Node* member : scene->nodes())
            if (member->attributes() & Node::LayerAttribute)
                layersBefore.insert(member);

    QDataStream in(bytes);
    const QList<Node*> pasted = loadNodesFromStream(in, graph, nullptr, layer);
    if (pasted.isEmpty() || !undo)
        return pasted;

    QList<Node*> recorded = pasted;
    if (scene && !layer) {
        const QSet<Node*> inPaste(pasted.begin(), pasted.end());
        for (Node* node : pasted) {
            Layer* own = node->layer();
            if (own && !inPaste.contains(own) && !layersBefore.contains(own) && !recorded.contains(own))
                recorded.append(own);
        }
    }
    const bool opened = !undo->openGroup();
    if (opened)
        undo->startGroup(QStringLiteral("Paste"));
    if (renderRecord && layer->renderNode(0) != previousRender)
        undo->push(renderRecord.release());
    undo->push(recorded, QStringLiteral("Paste"));
    // Redo puts the pasted nodes back layers first, one by one, which
    // leaves the members in another order than the paste made; the record
    // taken now puts the order of after the paste back.
    for (Node* node : qAsConst(recorded))
        if ((node->attributes() & Node::SceneNodeAttribute) && !(node->attributes() & Node::LayerAttribute) &&
            node->layer()) {
            undo->push(new RenderNodeUndo(node, RenderNodeUndo::After));
            break;
        }
    if (opened)
        undo->endGroup();
    return pasted;
}

} // namespace krel
