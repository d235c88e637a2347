// The builder's append steps on seeded random scenes: layers with render
// nodes, links fanning out of outputs and into inputs, members numbered by
// a sort or carrying indices of their own. Each step is one undo step whose
// record keeps only what the step moved; undoing the steps one by one must
// give back every member, layer list, link, link order and sort index as
// they stood before each, and the scene's record byte for byte; a record of
// the whole graph taken before the step must find nothing left to move;
// redoing the steps gives back the scene as each left it; and so on for
// every undo and redo after, each side byte for byte the same each time.

#include "tests/studio/commands/graph_builder_kinds.h"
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

using namespace graph_builder_kinds;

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

// Every link of every member, port by port in the order the port holds
// them: the placement lists only the ports with several.
QByteArray linksText(Graph* graph)
{
    QByteArray text = "linked";
    for (Node* n : graph->nodes())
        for (Port* port : n->dataPorts() + n->parameterPorts()) {
            if (!port->isConnected())
                continue;
            text += "\n" + n->uniqueId().toByteArray() + '/' + port->uniqueId().toByteArray() + " ->";
            for (Port* far : port->connections())
                text += ' ' + (far && far->node() ? far->node()->uniqueId().toByteArray() : QByteArray("?")) + '/'
                        + (far ? far->uniqueId().toByteArray() : QByteArray("?"));
        }
    return text;
}

// Where everything stands and what the scene writes. How many leading
// members the graph counts as numbered is only its own bookkeeping while a
// sort index written past it leaves the count untrusted, and a restored
// order counts them again from the indices; it is compared where both
// sides come from the same edits.
std::string sceneState(Scene* scene, bool withCount = true, bool withRecord = true)
{
    GraphPlacement placement = GraphPlacement::of(scene);
    if (!withCount)
        placement.numbered = -1;
    QByteArray text = placementText(placement, withRecord);
    if (withRecord)
        text += '\n' + linksText(scene);
    text += "\nrecord";
    const QByteArray record = withRecord ? normalisedRecord(scene).toHex() : QByteArray();
    // In short lines, so that a failure shows where the bytes part.
    for (int i = 0; i < record.size(); i += 96)
        text += '\n' + record.mid(i, 96);
    return text.toStdString();
}

class RandomAppends : public ::testing::TestWithParam<int>
{
protected:
    RandomAppends() : random(std::uint32_t(GetParam())) { registerBuilderKinds(); }

    Scene* scene() const { return f.scene(); }
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool chance(int percent) { return pick(100) < percent; }

    std::string state(bool withCount = true, bool withRecord = true) const
    {
        return sceneState(scene(), withCount, withRecord);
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

    struct Step {
        // Members, sort indices and layer lists before the step.
        std::string before;
        // Everything with links and the scene's record, before and after.
        std::string whole;
        std::string wholeAfter;
        // The records of the whole graph taken for the step.
        size_t firstWhole = 0;
        size_t endWhole = 0;
    };

    // A few builder steps on the scene, each with the states around it;
    // steps that added nothing are left out.
    std::vector<Step> makeSteps()
    {
        std::vector<Step> steps;
        const int count = 2 + pick(6);
        for (int i = 0; i < count; ++i) {
            Step step;
            step.before = state(false, false);
            step.whole = state(false);
            step.firstWhole = wholeRecords.size();
            const int stackBefore = f.undo.size();
            const bool added = appendStep();
            step.endWhole = wholeRecords.size();
            if (!added) {
                wholeRecords.resize(step.firstWhole);
                continue;
            }
            EXPECT_EQ(f.undo.size(), stackBefore + 1);
            step.wholeAfter = state(false);
            steps.push_back(step);
        }
        return steps;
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
    const std::vector<Step> steps = makeSteps();
    ASSERT_FALSE(steps.empty());
    // Undo and redo of the whole stack, again and again: each undo must
    // give back the scene as it stood before its step, each redo the scene
    // as the step left it, however often the step went back and forth.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        for (size_t k = steps.size(); k-- > 0;) {
            SCOPED_TRACE(testing::Message() << "undo of step " << k);
            f.undo.undo();
            // Members, sort indices and layer lists as before the step; and
            // with them every link in its place and the scene's record.
            EXPECT_EQ(state(false, false), steps.at(k).before);
            EXPECT_EQ(state(false), steps.at(k).whole);
            if (round > 0)
                continue;
            // The whole graph's records, undone on top, move nothing more
            // and change no byte of the scene's record.
            const std::string undone = state();
            for (size_t w = steps.at(k).endWhole; w-- > steps.at(k).firstWhole;)
                wholeRecords.at(w)->undo();
            EXPECT_EQ(state(), undone);
        }
        for (size_t k = 0; k < steps.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "redo of step " << k);
            f.undo.redo();
            EXPECT_EQ(state(false), steps.at(k).wholeAfter);
        }
    }
}

// Undo, redo and undo again of each step in turn, from the last: the step
// goes back and forth over the scene its earlier steps left, and must give
// back each side of it every time.
TEST_P(RandomAppends, EachStepGoesBackAndForthToTheSameScenes)
{
    buildScene();
    const std::vector<Step> steps = makeSteps();
    ASSERT_FALSE(steps.empty());
    for (size_t k = steps.size(); k-- > 0;) {
        for (int turn = 0; turn < 3; ++turn) {
            SCOPED_TRACE(testing::Message() << "step " << k << " turn " << turn);
            f.undo.undo();
            EXPECT_EQ(state(false), steps.at(k).whole);
            f.undo.redo();
            EXPECT_EQ(state(false), steps.at(k).wholeAfter);
        }
        SCOPED_TRACE(testing::Message() << "step " << k << " left undone");
        f.undo.undo();
        EXPECT_EQ(state(false), steps.at(k).whole);
    }
}

// The first sixty seeds, and one further on whose scene has a step with
// two targets where one append drops a link another's chain runs through.
std::vector<int> appendSeeds()
{
    std::vector<int> seeds;
    for (int seed = 1; seed <= 60; ++seed)
        seeds.push_back(seed);
    seeds.push_back(373);
    return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomAppends, ::testing::ValuesIn(appendSeeds()));

// One step with two targets: a vector node `a` feeding `b`, which feeds a
// raster modifier through a converter. A new node behind `a` takes over
// its link into `b`, and the chain from `b` on moves behind it; a vector
// node behind the converter links to nothing and drops the converter's
// link into the modifier. The step moved the chain with that link still
// there, the modifier with it; putting the nodes back after breaking the
// link would leave the modifier where it stood.
class TwoTargets : public ::testing::Test
{
protected:
    TwoTargets() { registerBuilderKinds(); }

    SceneNode* vector(krel::Layer* layer)
    {
        auto* node = new VectorNode;
        f.scene()->insertNode(node);
        node->setLayer(layer);
        return node;
    }

    // The step on the scene set up; false when it did not go as described.
    bool build()
    {
        Scene* scene = f.scene();
        krel::Layer* layer = f.layer(QStringLiteral("L"));
        a = vector(layer);
        b = vector(layer);
        if (!scene->connectPorts(a->dataPort(1), b->dataPort(0)))
            return false;
        layer->setRenderNode(b, 1);
        modifier = GraphBuilder::appendToNode(ModifierKind, b, GraphBuilder::SetRenderNode, {});
        Port* fed = modifier ? modifier->defaultInputPort() : nullptr;
        Port* out = fed ? fed->firstConnection() : nullptr;
        converter = out ? out->node() : nullptr;
        if (!converter || converter->nodeType() != VirudiToRasterNode::IdType)
            return false;
        before = sceneState(scene, false);
        f.selection.setSelection(QList<Node*>{a, converter}, SelectionReplace);
        GraphBuilder builder(scene, GraphBuilder::RecordUndo | GraphBuilder::SetRenderNode);
        builder.addNode(VectorKind);
        builder.finalize();
        added = builder.addedNodes();
        after = sceneState(scene, false);
        return added.size() == 2 && !converter->defaultOutputPort()->isConnected();
    }

    RecordFixture f;
    SceneNode* a = nullptr;
    SceneNode* b = nullptr;
    Node* modifier = nullptr;
    Node* converter = nullptr;
    QList<Node*> added;
    std::string before;
    std::string after;
};

TEST_F(TwoTargets, RedoLeavesTheMembersWhereTheStepDid)
{
    ASSERT_TRUE(build());
    // The modifier moved with the chain, behind the new node.
    const QList<Node*> members = f.scene()->nodes();
    EXPECT_LT(members.indexOf(added.first()), members.indexOf(b));
    EXPECT_LT(members.indexOf(converter), members.indexOf(modifier));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        f.undo.undo();
        EXPECT_EQ(sceneState(f.scene(), false), before);
        f.undo.redo();
        EXPECT_EQ(sceneState(f.scene(), false), after);
    }
}

// The step's records read back from their bytes redo and undo it the same:
// the stream keeps what each keeps of the step.
TEST_F(TwoTargets, TheStepReadBackGoesBackAndForthTheSame)
{
    ASSERT_TRUE(build());
    f.undo.undo();
    ASSERT_EQ(sceneState(f.scene(), false), before);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << f.undo.undoAtIndex(f.undo.size() - 1);
    }
    QDataStream in(bytes);
    Undo* read = nullptr;
    in >> read;
    std::unique_ptr<Undo> back(read);
    ASSERT_TRUE(back);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        back->redo();
        EXPECT_EQ(sceneState(f.scene(), false), after);
        back->undo();
        EXPECT_EQ(sceneState(f.scene(), false), before);
    }
}

// A raster node appended behind a vector node goes behind a converter,
// whose raster output cannot feed the vector inputs the node fed: the step
// breaks those links and no node it makes holds them. Taking its nodes out
// must make them again, in their order, and redo break them again.
class BehindVectorNode : public ::testing::TestWithParam<int>
{
protected:
    BehindVectorNode() { registerBuilderKinds(); }

    SceneNode* make(krel::Layer* layer)
    {
        auto* node = new VectorNode;
        f.scene()->insertNode(node);
        node->setLayer(layer);
        return node;
    }

    RecordFixture f;
};

TEST_P(BehindVectorNode, UndoMakesAgainTheLinksTheStepDropped)
{
    Scene* scene = f.scene();
    krel::Layer* layer = f.layer(QStringLiteral("L"));
    SceneNode* source = make(layer);
    QVector<Port*> fed;
    for (int i = 0; i < GetParam(); ++i) {
        SceneNode* next = make(layer);
        fed.append(next->dataPort(0));
    }
    // Linked last to first, so that the output's order is not the members'.
    for (int i = fed.size(); i-- > 0;)
        ASSERT_TRUE(scene->connectPorts(source->dataPort(1), fed.at(i)));
    layer->setRenderNode(source, 1);
    scene->sortForDependencies();
    const QVector<Port*> order = source->dataPort(1)->connections();
    const std::string before = sceneState(scene, false);

    const int options = GraphBuilder::RecordUndo | GraphBuilder::SetRenderNode;
    Node* added = GraphBuilder::appendToNode(ModifierKind, source, options, {});
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(source->dataPort(1)->connectionCount(), 1);
    for (Port* in : qAsConst(fed))
        EXPECT_FALSE(in->isConnected());
    const std::string after = sceneState(scene, false);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        f.undo.undo();
        EXPECT_EQ(source->dataPort(1)->connections(), order);
        EXPECT_EQ(sceneState(scene, false), before);
        f.undo.redo();
        EXPECT_EQ(sceneState(scene, false), after);
    }
}

INSTANTIATE_TEST_SUITE_P(FedInputs, BehindVectorNode, ::testing::Values(1, 2, 3));

} // namespace graph_builder_random_undo_test
} // namespace krel::test
