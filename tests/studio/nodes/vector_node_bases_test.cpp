// The plumbing of the vector node bases: identity of generated graphics,
// mask resolution and hand-over in the masked modifier, naming and
// inverting in the mask kinds, and the component selections they leave.

#include "node_test_support.h"

#include "studio/document/selection_manager.h"
#include "studio/graph/parameter_node.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/variant_value.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace vector_node_bases_test {

// Adds one point at the origin to whatever it makes.
class DotGenerator : public GraphicGeneratorNode
{
public:
    DotGenerator() : GraphicGeneratorNode("krel.test.dot_generator", 0) {}
    void evaluateGraphic(Graphic* graphic, NodeCache*, const EvaluationContext&) const override
    {
        // Adds to what it is handed, so the point count shows whether a pass started from an empty
        // graphic.
        graphic->addPoint(point_d(0, 0));
    }
};

// Records the masks it was handed; optionally replaces the output mask.
class RecordingModifier : public MaskedVirudiModifierNode
{
public:
    RecordingModifier() : MaskedVirudiModifierNode("krel.test.recording_modifier", 0) {}
    // Both masks are references owned by the caller. Leaving the output alone keeps what the base
    // put there; assigning to it changes what the base publishes.
    void evaluateGraphic(Graphic* graphic, SceneNodeCache*, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext&) const override
    {
        seenInput = input;
        seenGraphic = graphic->graphicId();
        // The replacement is on spans while the tests select points, so its component alone tells
        // which mask was published.
        if (replaceOutput)
            output = GraphicMask(SpanComponent);
    }
    bool replaceOutput = false;
    mutable GraphicMask seenInput;
    mutable GraphicId seenGraphic;
};

// Files one component mask under the graphic, selecting `indices`.
class IndexMaskGenerator : public VirudiMaskGeneratorNode
{
public:
    IndexMaskGenerator() : VirudiMaskGeneratorNode("krel.test.index_mask_generator", 0) {}
    void evaluateGraphic(Graphic* graphic, NodeCache*, GraphicMask& mask, const EvaluationContext&) const override
    {
        // Leaving here files no entry at all, which differs from an entry with no indices:
        // inverting the first selects nothing, inverting the second selects every point.
        if (!fileEntry)
            return;
        // Called even when `indices` is empty, so the graphic has an entry that can be inverted.
        ComponentMask& entry = mask.maskForGraphic(*graphic);
        for (unsigned int i : indices)
            entry.setIndex(i, true);
        mask.maskMode = GraphicMask::CustomMask;
    }
    std::vector<unsigned int> indices;
    bool fileEntry = true;
};

// The hook does nothing, so the mask that comes out is purely the base's work: resolving the input
// mask and inverting it.
class PassMaskModifier : public VirudiMaskModifierNode
{
public:
    PassMaskModifier() : VirudiMaskModifierNode("krel.test.pass_mask_modifier", 0) {}
    void evaluateGraphic(Graphic*, NodeCache*, GraphicMask&, const EvaluationContext&) const override {}
};

class PlainModifier : public VirudiModifierNode
{
public:
    PlainModifier() : VirudiModifierNode("krel.test.plain_modifier", 0) {}
    void evaluateGraphic(Graphic* graphic, SceneNodeCache*, const EvaluationContext&) const override
    {
        // One extra point makes the output countable: input points plus one if the hook ran,
        // without the extra one if it was skipped.
        graphic->addPoint(point_d(1, 1));
    }
};

// Offers a mask filed under the empty graphic id on output parameter 2.
class MaskSourceNode : public ParameterNode
{
public:
    MaskSourceNode() : ParameterNode("krel.test.mask_source", 0) {}
    void init() override
    {
        ParameterNode::init();
        GraphicMask mask(PointComponent);
        mask.maskMode = GraphicMask::CustomMask;
        // Built without a graphic id, so the receiver has to match the entry to its own input.
        ComponentMask entry;
        entry.setIndex(1, true);
        mask.appendMask(entry);
        auto* out = new MaskParameter(2, 0xFFFFFFFFu, PointComponent, 0x82);
        out->setValue(QVariant::fromValue(mask));
        addOutputParameter(out);
    }
    // Nothing to compute: the value set in init() is what the port offers.
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
};

// Installs a selection manager for all nodes while it lives. Declare it before the NodeGraph, so
// that the graph is destroyed first and its nodes never outlive the manager.
struct ManagerScope
{
    ManagerScope()
    {
        // Points, to match the component of the masks that the tests store.
        manager.setSelectionMode(PointComponent);
        installNodeSelectionManager(&manager);
    }
    // The body runs before the member is destroyed, so the installed pointer is withdrawn while
    // the manager still exists.
    ~ManagerScope() { installNodeSelectionManager(nullptr); }
    SelectionManager manager;
};

TEST(GraphicGenerator, PortsParametersAndNames)
{
    auto* node = made<DotGenerator>();
    std::unique_ptr<Node> owner(node);
    ASSERT_EQ(node->dataOutputCount(), 1);
    EXPECT_EQ(node->defaultOutputPort()->id(), 0u);
    EXPECT_EQ(node->defaultOutputPort()->dataType(), DataGraphic);
    EXPECT_EQ(node->defaultOutputPort()->name(), QStringLiteral("Output"));
    EXPECT_EQ(node->dataInputCount(), 0);
    auto* material = dynamic_cast<LibraryItemParameter*>(node->parameter(4));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->allowedTypes(), QVector<QByteArray>{QByteArrayLiteral("krel.core.library.material")});
    EXPECT_EQ(material->dirty(), 0x82u);
    EXPECT_EQ(node->parameter(2), nullptr);
    EXPECT_EQ(node->parameter(3), nullptr);
    // Ids 2 and 3 have names although parameter() returns null for them, so a name is no proof
    // that a parameter object exists.
    for (unsigned int id : {2u, 3u, 4u})
        EXPECT_FALSE(node->parameterData(id, Parameter::NameRole).toString().isEmpty()) << id;
}

TEST(GraphicGenerator, TwoPassesGiveTheSameIdentity)
{
    NodeGraph g;
    auto* node = g.add(made<DotGenerator>());
    g.run();
    const Graphic* first = g.graphicOut(node);
    ASSERT_NE(first, nullptr);
    // A copy, because the next pass may replace the graphic that `first` points to.
    const GraphicId id = first->graphicId();
    node->markDirty();
    // Without this the cache could keep its first result and the comparison would prove nothing
    // about a second evaluation.
    g.cacheOf(node)->forceDirty(NodeCache::DirtyEvaluate);
    g.run();
    const Graphic* second = g.graphicOut(node);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->graphicId(), id);
    // The identity is derived from the node's own id with an empty path, which is why it stays
    // stable between passes.
    EXPECT_EQ(id, GraphicId(node->uniqueId()));
    EXPECT_TRUE(id.path.empty());
    // Still one point: the second pass began with an empty graphic and did not add to the first
    // one.
    EXPECT_EQ(second->points.size(), 1u);
}

TEST(MaskedModifier, InsertedBehindANodeWithoutSelectionWorksOnEverything)
{
    NodeGraph g;
    auto* source = addSource(g, polyline(3));
    auto* modifier = g.add(made<RecordingModifier>());
    // Set to None before connecting, so the All checked below can only come from the connection.
    modifier->maskParameter()->setMaskMode(MaskParameter::None);
    g.connect(source, modifier);
    EXPECT_EQ(modifier->maskParameter()->maskMode(), MaskParameter::All);
    g.run();
    EXPECT_TRUE(modifier->seenInput.filled);
    // The modifier works on a graphic that keeps the source's id; masks filed under that id
    // therefore still match it.
    EXPECT_EQ(modifier->seenGraphic, GraphicId(source->uniqueId()));
}

TEST(MaskedModifier, InsertedBehindASelectionAdoptsIt)
{
    ManagerScope scope;
    NodeGraph g;
    auto* source = addSource(g, polyline(3));
    GraphicMask picked(PointComponent);
    picked.maskMode = GraphicMask::CustomMask;
    // The entry must carry the id of the source's graphic, which is built from the node's unique
    // id.
    ComponentMask entry(GraphicId(source->uniqueId()));
    entry.setIndex(2, true);
    picked.appendMask(entry);
    // Has to be stored before the connection, since connecting is the moment the modifier adopts
    // it; the mode is already Custom before any pass runs.
    scope.manager.storeComponentSelection(source, picked);

    auto* modifier = g.add(made<RecordingModifier>());
    g.connect(source, modifier);
    EXPECT_EQ(modifier->maskParameter()->maskMode(), MaskParameter::Custom);
    g.run();
    ASSERT_EQ(modifier->seenInput.masks.size(), 1u);
    EXPECT_EQ(modifier->seenInput.masks[0].toVector(10), (std::vector<unsigned int>{2}));
    // The output mask of the pass is stored as the node's selection.
    const GraphicMask stored = scope.manager.retrieveComponentSelection(modifier, PointComponent);
    ASSERT_EQ(stored.masks.size(), 1u);
    EXPECT_EQ(stored.masks[0].toVector(10), (std::vector<unsigned int>{2}));
}

TEST(MaskedModifier, WithNothingAtItsInputItStillPublishes)
{
    NodeGraph g;
    auto* modifier = g.add(made<RecordingModifier>());
    g.run();
    const Graphic* out = g.graphicOut(modifier);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->points.empty());
    // Even without an input the graphic gets an id of its own, so masks can be filed for it.
    EXPECT_FALSE(out->graphicId().uuid.isNull());
    NodeCache* cache = g.cacheOf(modifier);
    // Parameters 2 and 3 carry the input and output mask; both are written to the cache in this
    // case too.
    EXPECT_TRUE(cache->value(2).canConvert<GraphicMask>());
    EXPECT_TRUE(cache->value(3).canConvert<GraphicMask>());
}

TEST(MaskedModifier, AnUntouchedOutputMaskBecomesTheActiveSelection)
{
    NodeGraph g;
    auto* source = addSource(g, polyline(4));
    auto* modifier = g.add(made<RecordingModifier>());
    g.connect(source, modifier);
    GraphicMask custom(PointComponent);
    ComponentMask entry(GraphicId(source->uniqueId()));
    entry.setRange(1, 2, true);
    custom.appendMask(entry);
    // Done after connecting, because inserting the modifier behind a source sets the mask mode
    // itself.
    modifier->maskParameter()->setMaskMode(MaskParameter::Custom);
    modifier->maskParameter()->setCustomMask(custom);
    g.run();
    const Graphic* out = g.graphicOut(modifier);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->activeSelection().masks.size(), 1u);
    EXPECT_EQ(out->activeSelection().masks[0].toVector(10), (std::vector<unsigned int>{1, 2}));
    // The entries are those of the custom mask, but the mode is changed to mark them as the active
    // selection.
    EXPECT_EQ(out->activeSelection().maskMode, GraphicMask::ActiveSelectionMask);
    // The fallback is a mask without entries, so a count of 1 also proves that the cache held a
    // real mask.
    EXPECT_EQ(variantAs(g.cacheOf(modifier)->value(3), GraphicMask()).masks.size(), 1u);

    modifier->replaceOutput = true;
    // `replaceOutput` is a plain field the node knows nothing about, so the cache must be made
    // dirty by hand for the hook to run again.
    g.cacheOf(modifier)->forceDirty(NodeCache::DirtyEvaluate);
    g.run();
    EXPECT_EQ(g.graphicOut(modifier)->activeSelection().component, SpanComponent);
}

TEST(MaskedModifier, AMaskFromItsPortUnderTheEmptyIdAppliesToTheInput)
{
    NodeGraph g;
    auto* source = addSource(g, polyline(4));
    auto* masks = g.add(made<MaskSourceNode>());
    auto* modifier = g.add(made<RecordingModifier>());
    g.connect(source, modifier);
    // The mask parameter needs to be exposed before its input port is asked for below.
    modifier->exposeParameter(2u);
    Port* in = modifier->parameterPort(2, InputDirection);
    Port* out = masks->parameterPort(2, OutputDirection);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(g.graph.connectPorts(out, in));
    g.run();
    ASSERT_EQ(modifier->seenInput.masks.size(), 1u);
    // The entry left its node under the empty id and arrives filed under the source's id, with
    // index 1 still selected.
    EXPECT_EQ(modifier->seenInput.masks[0].graphicId, GraphicId(source->uniqueId()));
    EXPECT_EQ(modifier->seenInput.masks[0].toVector(10), (std::vector<unsigned int>{1}));
}

TEST(MaskedModifier, SettingsChangedAfterAStepIsAddedWaitForTheNextPass)
{
    NodeGraph g;
    auto* source = addSource(g, polyline(3));
    auto* modifier = g.add(made<RecordingModifier>());
    g.connect(source, modifier);
    g.run();
    ASSERT_TRUE(modifier->seenInput.filled);
    // Prepared, then the GUI changes the mode before the job runs: the
    // job works on the settings of the moment the step was added.
    g.cache->setIsEvaluating(true);
    // The pass is taken apart by hand here, because g.run() leaves no place to change a setting
    // between adding the step and running it.
    g.cacheOf(modifier)->forceDirty(NodeCache::DirtyEvaluate);
    g.cache->markWashing();
    GraphEvaluationJob job(QStringLiteral("test"));
    g.cache->addEvaluationJob(nullptr, &job, nullptr);
    modifier->maskParameter()->setMaskMode(MaskParameter::None);
    job.run();
    g.cache->setIsEvaluating(false);
    g.cache->finishPass();
    // Had the job read the live setting, the mode None would have given a mask without a
    // selection.
    EXPECT_TRUE(modifier->seenInput.filled);
    // Nothing is forced dirty this time: the mode change made during the previous pass must
    // outlast finishPass() and cause this evaluation.
    g.run();
    EXPECT_FALSE(modifier->seenInput.hasSelection());
}

struct MaskGeneratorCase
{
    // Must be at least 1, since the test passes points - 1 to polyline and the unsigned value
    // would wrap at 0.
    unsigned int points;
    std::vector<unsigned int> selected;
    bool invert;
    unsigned int expectedCount;
    // The highest selected index; compared only when something is selected.
    unsigned int expectedLast;
};

class MaskGeneratorInvert : public ::testing::TestWithParam<MaskGeneratorCase>
{
};

TEST_P(MaskGeneratorInvert, InvertsOverTheGraphicsOwnCount)
{
    const MaskGeneratorCase c = GetParam();
    NodeGraph g;
    // polyline makes one point more than its argument, so 5 points need polyline(4).
    auto* source = addSource(g, polyline(c.points - 1));
    auto* generator = g.add(made<IndexMaskGenerator>());
    generator->indices = c.selected;
    // Parameter 3 inverts in the mask generators; in the mask modifiers it is parameter 4.
    generator->setParameterValue(3, c.invert);
    g.connect(source, generator);
    g.run();
    const Graphic* out = g.graphicOut(generator);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->points.size(), c.points);
    const GraphicMask& active = out->activeSelection();
    ASSERT_EQ(active.masks.size(), 1u);
    const std::vector<unsigned int> chosen = active.masks[0].toVector(0xFFFFFFFFu);
    ASSERT_EQ(chosen.size(), c.expectedCount);
    // back() on an empty vector is undefined, so the last index is read only when there is one.
    if (!chosen.empty()) {
        EXPECT_EQ(chosen.back(), c.expectedLast);
    }
}

// With 5 points, {1, 3} inverted is {0, 2, 4}: three indices, the last being 4. An entry with no
// indices inverts to all points, 0 to 1999 in the large case, so the range comes from the graphic
// and not from the indices that were set.
INSTANTIATE_TEST_SUITE_P(Cases, MaskGeneratorInvert,
                         ::testing::Values(MaskGeneratorCase{5, {}, true, 5, 4},
                                           MaskGeneratorCase{2000, {}, true, 2000, 1999},
                                           MaskGeneratorCase{5, {1, 3}, true, 3, 4},
                                           MaskGeneratorCase{5, {1, 3}, false, 2, 3}));

TEST(MaskGenerator, InvertingNoComponentMaskStaysEmpty)
{
    NodeGraph g;
    auto* source = addSource(g, polyline(4));
    auto* generator = g.add(made<IndexMaskGenerator>());
    generator->fileEntry = false;
    generator->setParameterValue(3, true);
    g.connect(source, generator);
    g.run();
    // Inverting flips entries that exist; it does not file one for the graphic.
    EXPECT_TRUE(g.graphicOut(generator)->activeSelection().masks.empty());
}

TEST(MaskGenerator, NameAddsANamedMaskUnlessOneExists)
{
    NodeGraph g;
    auto* source = addSource(g, polyline(4));
    auto* generator = g.add(made<IndexMaskGenerator>());
    generator->indices = {0, 2};
    g.connect(source, generator);
    g.run();
    EXPECT_TRUE(g.graphicOut(generator)->masks.empty());

    generator->setParameterValue(4, QStringLiteral("t"));
    g.run();
    const Graphic* out = g.graphicOut(generator);
    ASSERT_EQ(out->masks.size(), 1u);
    const GraphicMask& named = out->masks.front();
    EXPECT_EQ(named.name, "t");
    // The hook set CustomMask; the copy kept under the name gets its own mode, while the active
    // selection holds the same indices.
    EXPECT_EQ(named.maskMode, GraphicMask::NamedMask);
    EXPECT_EQ(named.masks[0].toVector(10), (std::vector<unsigned int>{0, 2}));
    EXPECT_EQ(out->activeSelection().masks[0].toVector(10), (std::vector<unsigned int>{0, 2}));

    // An input that already has "t" keeps it; the new mask is only active.
    Graphic withT = polyline(4);
    GraphicMask older(PointComponent);
    older.name = "t";
    ComponentMask entry(GraphicId(source->uniqueId()));
    entry.setIndex(3, true);
    older.appendMask(entry);
    withT.addMask(older);
    source->setGraphic(new Graphic(withT));
    source->markDirty();
    // The source has to evaluate again to hand out its new graphic, or the generator would still
    // see the one without "t".
    g.cacheOf(source)->forceDirty(NodeCache::DirtyEvaluate);
    g.run();
    out = g.graphicOut(generator);
    ASSERT_EQ(out->masks.size(), 1u);
    // Index 3 belongs to the older mask, so the name did not get overwritten by the generator's
    // {0, 2}.
    EXPECT_EQ(out->masks.front().masks[0].toVector(10), (std::vector<unsigned int>{3}));
    EXPECT_EQ(out->activeSelection().masks[0].toVector(10), (std::vector<unsigned int>{0, 2}));
}

TEST(MaskModifier, ParametersAndInversion)
{
    NodeGraph g;
    auto* source = addSource(g, polyline(2));
    auto* modifier = g.add(made<PassMaskModifier>());
    const QList<Parameter*> params = modifier->parameters();
    EXPECT_NE(dynamic_cast<MaskParameter*>(modifier->parameter(3)), nullptr);
    EXPECT_NE(dynamic_cast<MaskParameter*>(modifier->parameter(2)), nullptr);
    EXPECT_EQ(modifier->parameterData(3, Parameter::NameRole).toString(), QStringLiteral("Output Mask"));
    EXPECT_EQ(modifier->parameterData(4, Parameter::NameRole).toString(), QStringLiteral("Invert"));
    g.connect(source, modifier);
    auto* mask = dynamic_cast<MaskParameter*>(modifier->parameter(2));
    GraphicMask custom(PointComponent);
    // No graphic id here either: a custom mask under the empty id applies to the connected input.
    ComponentMask entry;
    entry.setIndex(0, true);
    custom.appendMask(entry);
    mask->setMaskMode(MaskParameter::Custom);
    mask->setCustomMask(custom);
    modifier->setParameterValue(4, true);
    g.run();
    const GraphicMask& active = g.graphicOut(modifier)->activeSelection();
    ASSERT_EQ(active.masks.size(), 1u);
    // polyline(2) has points 0, 1 and 2; selecting 0 and inverting leaves 1 and 2.
    EXPECT_EQ(active.masks[0].toVector(0xFFFFFFFFu), (std::vector<unsigned int>{1, 2}));
}

TEST(PlainModifier, CopiesItsInputAndStartsEmptyWithout)
{
    NodeGraph g;
    auto* source = addSource(g, polyline(2));
    auto* modifier = g.add(made<PlainModifier>());
    EXPECT_TRUE(modifier->attributes() & Node::VectorInput);
    g.connect(source, modifier);
    g.run();
    EXPECT_EQ(g.graphicOut(modifier)->points.size(), 4u);
    // The source keeps its three points while the output has four, so the modifier worked on a
    // copy.
    EXPECT_EQ(g.graphicOut(source)->points.size(), 3u);

    // A connected input that delivers nothing is never dereferenced.
    auto* cache = dynamic_cast<SceneNodeCache*>(g.cacheOf(modifier));
    ASSERT_NE(cache, nullptr);
    // Empties the input slot by hand and evaluates directly, since a full run would deliver the
    // source's graphic again.
    cache->setData(0, nullptr, false, 0);
    modifier->evaluate(cache, EvaluationContext());
    // Only the hook's own point: the pass fell back to an empty graphic.
    EXPECT_EQ(static_cast<const Graphic*>(cache->data(1, 0))->points.size(), 1u);
}

// The kinds leave the pointer checks to the bases: on a cache that is no
// scene cache the hook is skipped and the input passes on unchanged.
TEST(PlainModifier, OnACacheThatIsNoSceneCacheTheHookIsSkipped)
{
    std::unique_ptr<Node> plain(made<PlainModifier>());
    NodeCache plainCache(plain.get(), nullptr);
    plain->evaluate(&plainCache, EvaluationContext());
    const auto* plainOut = static_cast<const Graphic*>(plainCache.data(VirudiModifierNode::OutputPort, 0));
    ASSERT_NE(plainOut, nullptr);
    // The hook would have added a point, so an empty graphic shows that it was not called.
    EXPECT_TRUE(plainOut->points.empty());

    auto* recording = made<RecordingModifier>();
    std::unique_ptr<Node> owner(recording);
    NodeCache maskedCache(recording, nullptr);
    recording->evaluate(&maskedCache, EvaluationContext());
    EXPECT_NE(maskedCache.data(MaskedVirudiModifierNode::OutputPort, 0), nullptr);
    // Still the default id, which the hook would have replaced; the output above was published by
    // the base alone.
    EXPECT_EQ(recording->seenGraphic, GraphicId());
}

} // namespace vector_node_bases_test
} // namespace krel::test
