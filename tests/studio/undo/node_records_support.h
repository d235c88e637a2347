#pragma once
// Shared pieces of the node stream and structural record tests: a scene
// project with an undo manager and a selection manager, a scene node kind
// with a mask parameter, and the scene record with modification times
// blanked out.

#include "undo_test_support.h"

#include "studio/commands/undo_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/graph/bolt.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/undo_stack.h"
#include "studio/parameters/mask_parameter.h"

#include <QByteArrayMatcher>
#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace krel::test {

inline const QByteArray MaskedKind = QByteArrayLiteral("krel.test.undo.masked");
inline const QByteArray UnknownKind = QByteArrayLiteral("krel.test.undo.never_registered");
constexpr unsigned int kMaskParameterId = 40;

// A raster scene node like DrawNode with a mask parameter.
class MaskedNode : public DrawNode
{
public:
    MaskedNode() { setVersion(1); }
    void init() override
    {
        DrawNode::init();
        addParameter(new MaskParameter(kMaskParameterId, 0, PointComponent, 0));
    }
};

inline void registerNodeRecordKinds()
{
    registerSceneKinds();
    static bool done = false;
    if (done)
        return;
    done = true;
    NodeInformation info([] { return new MaskedNode; });
    info.id = MaskedKind;
    info.title = QStringLiteral("Masked");
    PluginFactory::current()->registerPluginNode(info);
}

// A scene in a project with the managers the records reach.
class RecordFixture
{
public:
    RecordFixture()
    {
        registerNodeRecordKinds();
        selection.activeGraphChanged(project.scene, nullptr);
        undo.init(nullptr, nullptr, &selection);
        undo.activeGraphChanged(project.scene, nullptr);
    }
    ~RecordFixture() { UndoStack::releaseDroppedRecords(); }
    RecordFixture(const RecordFixture&) = delete;
    RecordFixture& operator=(const RecordFixture&) = delete;

    TestScene* scene() const { return project.scene; }

    DrawNode* draw(krel::Layer* layer, const QString& name = QString())
    {
        auto* node = made<DrawNode>(DrawKind);
        if (!name.isEmpty())
            node->setName(name);
        scene()->insertNode(node);
        node->setLayer(layer);
        return node;
    }

    krel::Layer* layer(const QString& name)
    {
        krel::Layer* made = scene()->createLayer(nullptr);
        made->setName(name);
        return made;
    }

    Port* in(Node* node) const { return node->dataPort(0); }
    Port* out(Node* node) const { return node->dataPort(1); }
    bool link(Node* from, Node* to) { return scene()->connectPorts(out(from), in(to)); }
    bool linked(Node* from, Node* to) const
    {
        return out(from) && in(to) && out(from)->connections().contains(in(to));
    }

    QList<Node*> members() const { return scene()->nodes(); }
    Node* byId(const QUuid& id) const { return scene()->findNodeByUniqueId(id); }

    SceneProject project;
    SelectionManager selection;
    UndoManager undo;
};

// Every node under `root` (members, bolts of layers), the root first.
inline void collectNodes(Node* root, QList<Node*>& out)
{
    out.append(root);
    if (auto* graph = dynamic_cast<Graph*>(root))
        for (Node* n : graph->nodes())
            collectNodes(n, out);
    if (auto* layer = dynamic_cast<krel::Layer*>(root))
        for (Bolt* bolt : layer->bolts())
            out.append(bolt);
}

// The node record of the scene with every node's modification time
// replaced by a fixed stamp of the same length: the records of an edit
// and of its undo differ only in when they were made.
inline QByteArray normalisedRecord(Node* scene)
{
    QByteArray record;
    {
        QDataStream out(&record, QIODevice::WriteOnly);
        out << scene;
    }
    QList<Node*> all;
    collectNodes(scene, all);
    // Stamps grouped by their leading day number, which nodes made in one
    // run share: the record is scanned once per day for its occurrences,
    // not once per stamp, and each is blanked where a whole stamp follows.
    QHash<QByteArray, QSet<QByteArray>> stampsByDay;
    for (Node* n : qAsConst(all)) {
        QByteArray stamp;
        QDataStream out(&stamp, QIODevice::WriteOnly);
        out << n->lastModified();
        stampsByDay[stamp.left(8)].insert(stamp);
    }
    for (auto day = stampsByDay.constBegin(); day != stampsByDay.constEnd(); ++day) {
        const QByteArrayMatcher matcher(day.key());
        QSet<int> sizes;
        for (const QByteArray& stamp : day.value())
            sizes.insert(stamp.size());
        int at = matcher.indexIn(record, 0);
        while (at >= 0) {
            int next = at + 1;
            for (int size : qAsConst(sizes)) {
                if (at + size <= record.size()
                    && day.value().contains(QByteArray::fromRawData(record.constData() + at, size))) {
                    std::fill_n(record.data() + at, size, 'T');
                    next = at + size;
                    break;
                }
            }
            at = matcher.indexIn(record, next);
        }
    }
    return record;
}

// The structure of a scene as text, in an order that does not depend on
// where nodes sit in the graph's member list or in a layer's node list
// (positions no record keeps): every node by id with its kind, name,
// attributes, layer, parent, render channels, parameter values and the
// links of each port; every layer's place in the tree and its bolts in
// order; the root layers in order.
inline QByteArray structureOf(Scene* scene)
{
    auto valueBytes = [](const QHash<unsigned int, QVariant>& values) {
        QList<unsigned int> ids = values.keys();
        std::sort(ids.begin(), ids.end());
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        for (unsigned int id : ids)
            out << id << values.value(id);
        return bytes.toHex();
    };
    auto idOf = [](const Node* n) { return n ? n->uniqueId().toByteArray() : QByteArray("-"); };
    QList<Node*> nodes = scene->nodes();
    std::sort(nodes.begin(), nodes.end(), [](Node* a, Node* b) { return a->uniqueId() < b->uniqueId(); });
    QByteArray text;
    for (Node* n : qAsConst(nodes)) {
        text += idOf(n) + ' ' + n->nodeType() + ' ' + n->name().toUtf8() + ' '
            + QByteArray::number(n->attributes()) + " layer " + idOf(n->layer()) + " parent " + idOf(n->parent());
        if (auto* sceneNode = dynamic_cast<SceneNode*>(n))
            text += " channels " + QByteArray::number(sceneNode->renderChannels());
        text += " values " + valueBytes(n->parameterValues()) + '\n';
        for (Port* port : n->dataPorts() + n->parameterPorts()) {
            QList<QByteArray> links;
            for (Port* far : port->connections())
                links.append(idOf(far->node()) + '/' + far->uniqueId().toByteArray());
            std::sort(links.begin(), links.end());
            text += "  port " + port->uniqueId().toByteArray() + ' ' + links.join(',') + '\n';
        }
        if (auto* layer = dynamic_cast<krel::Layer*>(n)) {
            text += "  tree " + idOf(layer->parentLayer()) + ' ' + QByteArray::number(layer->index()) + " children";
            for (krel::Layer* child : layer->children())
                text += ' ' + idOf(child);
            text += '\n';
            for (Bolt* bolt : layer->bolts())
                text += "  bolt " + idOf(bolt) + ' ' + bolt->nodeType() + ' ' + QByteArray::number(bolt->index()) + ' '
                    + valueBytes(bolt->parameterValues()) + '\n';
        }
    }
    text += "roots";
    for (krel::Layer* root : scene->rootLayers())
        text += ' ' + idOf(root);
    return text;
}

} // namespace krel::test
