#pragma once
// Shared pieces of the graph-editing tests: a project whose one raster
// scene is the active graph of a graph session, with the selection and
// undo managers following it, node kinds of every shape the editing
// operations tell apart (vector generator and modifier, raster modifier,
// a bolt kind, the converter and the instance node), and the round trip
// of one recorded step compared on the scene's record.

#include "tests/support/node_kinds.h"
#include "tests/studio/undo/node_records_support.h"

#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/undo_group.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/virudi_to_raster_node.h"
#include "studio/plugins/plugin_factory.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace krel::test {

inline const QByteArray EditVectorKind = QByteArrayLiteral("krel.test.edit.vector");
inline const QByteArray EditGeneratorKind = QByteArrayLiteral("krel.test.edit.generator");
inline const QByteArray EditOptionalKind = QByteArrayLiteral("krel.test.edit.optional");
inline const QByteArray EditBoltKind = QByteArrayLiteral("krel.test.edit.bolt");
inline const QByteArray EditGraphKind = QByteArrayLiteral("krel.test.edit.graph");

// A vector scene node: a required input 0 and an output 1.
class EditVectorNode : public SceneNode
{
public:
    EditVectorNode() : SceneNode(EditVectorKind, 0)
    {
        addDataPort(new Port(nullptr, DataGraphic, 0, QStringLiteral("In"), InputDirection));
        addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Out"), OutputDirection));
    }
};

// A vector generator: an output and no input.
class EditGeneratorNode : public SceneNode
{
public:
    EditGeneratorNode() : SceneNode(EditGeneratorKind, 0)
    {
        addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Out"), OutputDirection));
    }
};

// A raster node whose input may stay open.
class EditOptionalNode : public SceneNode
{
public:
    EditOptionalNode() : SceneNode(EditOptionalKind, 0)
    {
        auto* in = new Port(nullptr, DataRaster, 0, QStringLiteral("In"), InputDirection);
        in->setIsOptional(true);
        addDataPort(in);
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
    }
};

// A graph with a required vector input, as a group node of a scene has.
class EditGraphNode : public Graph
{
public:
    EditGraphNode() : Graph(EditGraphKind, Node::GraphAttribute)
    {
        addDataPort(new Port(nullptr, DataGraphic, 0, QStringLiteral("In"), InputDirection));
        addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Out"), OutputDirection));
    }
};

class EditBolt : public Bolt
{
public:
    EditBolt() : Bolt(EditBoltKind, 0) {}
};

inline void registerEditKinds()
{
    registerNodeRecordKinds();
    static bool done = false;
    if (done)
        return;
    done = true;
    registerNodeKind(EditVectorKind, [] { return new EditVectorNode; }, NodeInformation::CreateNodeMenus);
    registerNodeKind(EditGeneratorKind, [] { return new EditGeneratorNode; }, NodeInformation::CreateNodeMenus);
    registerNodeKind(EditOptionalKind, [] { return new EditOptionalNode; }, NodeInformation::CreateNodeMenus);
    registerNodeKind(EditBoltKind, [] { return new EditBolt; }, NodeInformation::BoltMenus);
    registerNodeKind(EditGraphKind, [] { return new EditGraphNode; }, NodeInformation::CreateNodeMenus);
    registerNodeKind(VirudiToRasterNode::IdType, [] { return new VirudiToRasterNode; },
                     NodeInformation::CreateNodeMenus);
    registerNodeKind(InstanceNode::IdType, [] { return new InstanceNode; }, NodeInformation::CreateNodeMenus);
}

// The record fixture with its scene as the active graph of a session that
// the selection and undo managers follow.
class EditFixture : public RecordFixture
{
public:
    EditFixture()
    {
        registerEditKinds();
        selection.init(&sessions);
        undo.init(&sessions, nullptr, &selection);
        sessions.editLibraryItem(project.item);
    }
    ~EditFixture()
    {
        sessions.projectWillCloseSlot(project.project.get());
        caches.clearAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <class T>
    T* add(const QByteArray& kind, krel::Layer* layer, const QString& name = QString())
    {
        T* node = made<T>(kind);
        if (!name.isEmpty())
            node->setName(name);
        scene()->insertNode(node);
        if (layer)
            node->setLayer(layer);
        return node;
    }
    EditVectorNode* vector(krel::Layer* layer, const QString& name = QString())
    {
        EditVectorNode* node = add<EditVectorNode>(EditVectorKind, layer, name);
        layer->setRenderNode(node, 0);
        return node;
    }

    QByteArray record() const { return normalisedRecord(scene()); }
    void select(const QList<Node*>& nodes) { selection.setSelection(nodes, SelectionReplace); }
    QList<Node*> selected() const { return selection.currentNodeSelection(); }
    // Members placed by hand carry the indices they were inserted with;
    // sorting once numbers them as any linking edit would.
    QByteArray settledRecord()
    {
        scene()->sortForDependencies();
        textBefore = structureOf(scene());
        return record();
    }

    // The newest step, undone and redone twice, gives the records before
    // and after byte for byte.
    void expectRoundTrip(const QByteArray& before, const QByteArray& after)
    {
        ASSERT_NE(before, after) << "the step changed nothing";
        const QByteArray textAfter = structureOf(scene());
        for (int i = 0; i < 2; ++i) {
            undo.undo();
            if (!textBefore.isEmpty()) {
                EXPECT_EQ(structureOf(scene()).toStdString(), textBefore.toStdString()) << "undo " << i;
            }
            EXPECT_EQ(record(), before) << "undo " << i;
            undo.redo();
            EXPECT_EQ(structureOf(scene()).toStdString(), textAfter.toStdString()) << "redo " << i;
            EXPECT_EQ(record(), after) << "redo " << i;
        }
        textBefore.clear();
    }
    // The structure of the scene when its record was last settled, for a
    // readable failure.
    QByteArray textBefore;

    // The names of the records of the newest step: the group's records,
    // or the one record.
    QStringList newestStep() const
    {
        QStringList names;
        Undo* top = undo.index() > 0 ? undo.undoAtIndex(undo.index() - 1) : nullptr;
        if (auto* group = dynamic_cast<UndoGroup*>(top)) {
            names << group->name();
            for (int i = 0; i < group->count(); ++i)
                names << QStringLiteral("  ") + group->at(i)->name();
        } else if (top) {
            names << top->name();
        }
        return names;
    }

    // A session opens only with a cache, which the cache manager gives.
    CacheManager caches;
    GraphSessionManager sessions;
};

} // namespace krel::test
