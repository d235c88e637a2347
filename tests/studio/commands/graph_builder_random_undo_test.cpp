// The builder's append steps on seeded random scenes: layers with render
// nodes, links fanning out of outputs and into inputs, members numbered by
// a sort or carrying indices of their own. Each step is one undo step whose
// record keeps only what the step moved; undoing the steps one by one must
// give back every member, layer list, link order and sort index as they
// stood before each, and a record of the whole graph taken before the step
// must find nothing left to move, nor a byte of the scene's record to
// change.

#include "tests/studio/undo/node_records_support.h"

#include "studio/commands/graph_builder.h"
#include "studio/commands/node_undo_streams.h"
#include "studio/commands/render_node_undo.h"
#include "studio/nodes/raster_modifier_node.h"
#include "studio/nodes/virudi_to_raster_node.h"
#include "studio/plugins/plugin_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace krel::test {
namespace graph_builder_random_undo_test {

const QByteArray VectorKind = QByteArrayLiteral("krel.test.builder.random.vector");
const QByteArray ModifierKind = QByteArrayLiteral("krel.test.builder.random.modifier");

// A vector scene node: input 0, output 1.
class VectorNode : public SceneNode
{
public:
    VectorNode() : SceneNode(VectorKind, 0)
    {
        addDataPort(new Port(nullptr, DataGraphic, 0, QStringLiteral("In"), InputDirection));
        addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Out"), OutputDirection));
    }
};

class ModifierNode : public RasterModifierNode
{
public:
    ModifierNode() : RasterModifierNode(ModifierKind, 0, StraightAlpha, MaskBlend) {}
};

void registerKinds()
{
    registerNodeRecordKinds();
    static bool done = false;
    if (done)
        return;
    done = true;
    PluginFactory* registry = PluginFactory::current();
    auto add = [registry](const QByteArray& id, std::function<Node*()> make) {
        NodeInformation info(std::move(make));
        info.id = id;
        info.title = QString::fromUtf8(id);
        registry->registerPluginNode(info);
    };
    add(VectorKind, [] { return new VectorNode; });
    add(ModifierKind, [] { return new ModifierNode; });
    if (!std::unique_ptr<Node>(registry->createNode(VirudiToRasterNode::IdType, false)))
        add(VirudiToRasterNode::IdType, [] { return new VirudiToRasterNode; });
}

// Every field of a placement, as text; the links of ports only with
// `withLinks`.
QByteArray placementText(const GraphPlacement& p, bool withLinks = true)
{
    QByteArray text = "numbered " + QByteArray::number(p.numbered) + "\nmembers";
    for (int i = 0; i < p.members.size(); ++i)
        text += ' ' + p.members.at(i).toByteArray() + ':' + QByteArray::number(p.sortIndices.value(i, -1));
    for (const GraphPlacement::LayerLists& l : p.layers) {
        text += "\nlayer " + l.layer.toByteArray() + " nodes";
        for (const QUuid& id : l.nodes)
            text += ' ' + id.toByteArray();
        text += " render";
        for (int i = 0; i < l.renderNodes.size(); ++i)
            text += ' ' + l.renderNodes.at(i).toByteArray() + ':' + QByteArray::number(l.channels.value(i));
    }
    if (!withLinks)
        return text;
    for (const GraphPlacement::PortLinks& l : p.links) {
        text += "\nlinks " + l.node.toByteArray() + '/' + l.port.toByteArray();
        for (int i = 0; i < l.farPorts.size(); ++i)
            text += ' ' + l.farNodes.value(i).toByteArray() + '/' + l.farPorts.at(i).toByteArray();
    }
    text += "\nnever";
    for (const auto& e : p.neverLinked)
        text += ' ' + e.first.toByteArray() + '/' + e.second.toByteArray();
    return text;
}

class RandomAppends : public ::testing::TestWithParam<int>
{
protected:
    RandomAppends() : random(std::uint32_t(GetParam())) { registerKinds(); }

    Scene* scene() const { return f.scene(); }
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool chance(int percent) { return pick(100) < percent; }

    // Where everything stands and what the scene writes. How many leading
    // members the graph counts as numbered is only its own bookkeeping
    // while a sort index written past it leaves the count untrusted, and a
    // restored order counts them again from the indices; it is compared
    // where both sides come from the same edits.
    std::string state(bool withCount = true, bool withRecord = true) const
    {
        GraphPlacement placement = GraphPlacement::of(scene());
        if (!withCount)
            placement.numbered = -1;
        QByteArray text = placementText(placement, withRecord) + "\nrecord";
        const QByteArray record = withRecord ? normalisedRecord(scene()).toHex() : QByteArray();
        // In short lines, so that a failure shows where the bytes part.
        for (int i = 0; i < record.size(); i += 96)
            text += '\n' + record.mid(i, 96);
        return text.toStdString();
    }

    SceneNode* make(const QByteArray& kind, krel::Layer* layer)
    {
        Node* made = PluginFactory::current()->createNode(kind, true);
        auto* node = dynamic_cast<SceneNode*>(made);
        if (!node) {
            delete made;
            return nullptr;
        }
        scene()->insertNode(node);
        node->setLayer(layer);
        return node;
    }

    void buildScene()
    {
        const int layerCount = 1 + pick(3);
        for (int i = 0; i < layerCount; ++i)
            layers.append(f.layer(QStringLiteral("L%1").arg(i)));
        const int nodeCount = 3 + pick(10);
        for (int i = 0; i < nodeCount; ++i) {
            const QByteArray kind = chance(70) ? DrawKind : VectorKind;
            if (SceneNode* node = make(kind, layers.at(pick(layers.size()))))
                nodes.append(node);
        }
        // Links run from earlier nodes to later ones of the same data, so
        // that outputs feed several inputs and inputs take several links.
        for (int i = 0; i < nodes.size(); ++i)
            for (int j = i + 1; j < nodes.size(); ++j)
                if (nodes.at(i)->nodeType() == nodes.at(j)->nodeType() && chance(30))
                    scene()->connectPorts(nodes.at(i)->dataPort(1), nodes.at(j)->dataPort(0));
        for (krel::Layer* layer : qAsConst(layers))
            for (unsigned int channel : {1u, 2u, 4u})
                if (chance(60)) {
                    QList<SceneNode*> own;
                    for (SceneNode* n : qAsConst(nodes))
                        if (n->layer() == layer)
                            own.append(n);
                    if (!own.isEmpty())
                        layer->setRenderNode(own.at(pick(own.size())), channel);
                }
        // Numbered as after a sort, or carrying indices a file gave.
        if (chance(50))
            scene()->sortForDependencies();
        else if (chance(50))
            for (Node* n : scene()->nodes())
                n->setSortIndex(pick(1000));
    }

    // One builder step behind one or two targets; false when it added
    // nothing.
    bool appendStep()
    {
        QList<SceneNode*> candidates;
        for (Node* n : scene()->nodes())
            if (auto* s = dynamic_cast<SceneNode*>(n); s && !(n->attributes() & Node::LayerAttribute) && s->layer())
                candidates.append(s);
        if (candidates.isEmpty())
            return false;
        SceneNode* target = candidates.at(pick(candidates.size()));
        QByteArray kind = target->nodeType();
        if (kind == VectorKind && chance(40))
            kind = ModifierKind;
        else if (kind != DrawKind && kind != VectorKind)
            kind = DrawKind;
        int options = GraphBuilder::RecordUndo | GraphBuilder::SetRenderNode;
        if (chance(50))
            options |= GraphBuilder::SelectAdded;
        // The records of the whole graph the step's own record stands for.
        wholeRecords.push_back(std::make_unique<RenderNodeUndo>(target, RenderNodeUndo::Before));
        if (chance(25)) {
            SceneNode* second = candidates.at(pick(candidates.size()));
            f.selection.setSelection(QList<Node*>{target, second}, SelectionReplace);
            if (second != target)
                wholeRecords.push_back(std::make_unique<RenderNodeUndo>(second, RenderNodeUndo::Before));
            GraphBuilder builder(scene(), options);
            builder.addNode(kind);
            builder.finalize();
            return !builder.addedNodes().isEmpty();
        }
        return GraphBuilder::appendToNode(kind, target, options, {}) != nullptr;
    }

    std::mt19937 random;
    RecordFixture f;
    QList<krel::Layer*> layers;
    QList<SceneNode*> nodes;
    std::vector<std::unique_ptr<RenderNodeUndo>> wholeRecords;
};

TEST_P(RandomAppends, UndoGivesBackWhatARecordOfTheWholeGraphWould)
{
    buildScene();
    struct Step {
        std::string before;
        size_t firstWhole = 0;
        size_t endWhole = 0;
    };
    std::vector<Step> steps;
    const int count = 2 + pick(6);
    for (int i = 0; i < count; ++i) {
        Step step;
        step.before = state(false, false);
        step.firstWhole = wholeRecords.size();
        const int stackBefore = f.undo.size();
        const bool added = appendStep();
        step.endWhole = wholeRecords.size();
        if (!added) {
            wholeRecords.resize(step.firstWhole);
            continue;
        }
        ASSERT_EQ(f.undo.size(), stackBefore + 1);
        steps.push_back(step);
    }
    ASSERT_FALSE(steps.empty());
    for (size_t k = steps.size(); k-- > 0;) {
        SCOPED_TRACE(testing::Message() << "undo of step " << k);
        f.undo.undo();
        // Members, sort indices and layer lists as before the step. (Links
        // are left to the records of the whole graph below: undoing a step
        // does not give back every link a port held, with or without them.)
        EXPECT_EQ(state(false, false), steps.at(k).before);
        // The whole graph's records, undone on top, move nothing more and
        // change no byte of the scene's record.
        const std::string undone = state();
        for (size_t w = steps.at(k).endWhole; w-- > steps.at(k).firstWhole;)
            wholeRecords.at(w)->undo();
        EXPECT_EQ(state(), undone);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomAppends, ::testing::Range(1, 61));

} // namespace graph_builder_random_undo_test
} // namespace krel::test
