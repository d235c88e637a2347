// The instance node: what linking a node item, a raster item or a graphic
// item makes of its ports and parameters, how it follows user parameters
// of the mirrored node, its panel, its record with a contained node, and
// the links it refuses.

#include "node_test_support.h"

#include "studio/core/scratch_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/variant_value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace krel::test {
namespace instance_node_test {

// The link parameter holds the address of a library item, not a pointer to it, so the item is
// found again through the current project.
QVariant linkTo(const LibraryItem* item)
{
    return QVariant::fromValue(item->address());
}

// Counts the nodes of its kind alive.
class Counted : public Node
{
public:
    Counted() : Node("krel.test.counted", 0) { ++alive; }
    ~Counted() override { --alive; }
    static int alive;
};
int Counted::alive = 0;

// A mirrored node with parameters 0, 1 and the user parameter 1000, one
// raster input and one raster output.
Node* mirroredNode()
{
    auto* node = new Node("krel.test.mirrored", 0);
    node->init();
    node->addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("In"), InputDirection));
    node->addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
    node->addUserParameter(new DoubleParameter(0, QVariant(2.0), 0x82));
    return node;
}

// Sorted, so that comparisons depend on which parameters exist and not on the order in which they
// were added.
QList<unsigned int> sortedIds(const Node* node)
{
    QList<unsigned int> ids;
    for (const Parameter* p : node->parameters())
        ids.append(p->id());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A current project whose library holds one node item, two raster items and one graphic item, plus
// an unlinked instance in a graph of its own. Each test gets a fresh set and usually begins by
// setting the link.
struct Library : ::testing::Test
{
    Library()
    {
        ensureNodeKinds();
        project = std::make_unique<Project>();
        // The project is made current before its scratch manager is initialised and before any
        // item is added or linked.
        Project::setCurrent(project.get());
        project->scratchManager()->init();
        mirrored = mirroredNode();
        nodeItem = add(new NodeLibraryItem(mirrored, NodeLibraryItem::TypeId, QStringLiteral("Node")));
        rasterA = add(new InternalRasterItem(new Raster(4, 3, RGBA8, Color()), QStringLiteral("A")));
        rasterB = add(new InternalRasterItem(new Raster(5, 2, RGBA8, Color()), QStringLiteral("B")));
        graphicItem = add(new InternalGraphicItem(new Graphic(), QStringLiteral("G")));
        instance = made<InstanceNode>();
        graph.insertNode(instance);
    }
    // The instance goes first, while the library and the node it may mirror still exist. The
    // current project is then cleared before it is freed, so nothing can reach a deleted one.
    ~Library() override
    {
        graph.removeNode(instance);
        delete instance;
        Project::setCurrent(nullptr);
        project.reset();
    }
    // Returns the item with its own type, so that each member can be filled in the expression that
    // creates it.
    template <class Item>
    Item* add(Item* item)
    {
        project->library()->addItem(item, project->library()->rootFolder());
        return item;
    }

    std::unique_ptr<Project> project;
    Graph graph{"krel.test.graph", 0};
    Node* mirrored = nullptr;
    NodeLibraryItem* nodeItem = nullptr;
    InternalRasterItem* rasterA = nullptr;
    InternalRasterItem* rasterB = nullptr;
    InternalGraphicItem* graphicItem = nullptr;
    InstanceNode* instance = nullptr;
};

// The five ids 0 to 4 are the baseline of the later tests: ids from 5 upwards are copies from a
// mirrored node. Parameter 4, the edit button, stays disabled while there is no node to edit.
TEST_F(Library, ANewInstanceHasItsOwnParametersOnly)
{
    EXPECT_EQ(sortedIds(instance), (QList<unsigned int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(instance->dataPortCount(), 0);
    EXPECT_EQ(instance->containedNode(), nullptr);
    EXPECT_EQ(instance->parameterData(4, Parameter::NameRole).toString(), QStringLiteral("Edit"));
    EXPECT_FALSE(instance->parameterData(4, Parameter::EnabledRole).toBool());
    EXPECT_FALSE(instance->parameterData(2, Parameter::AnimatableRole).toBool());
    EXPECT_FALSE(instance->parameterData(4, Parameter::AnimatableRole).toBool());
    EXPECT_TRUE(instance->prerequisites().isEmpty());
    // Masked and compared with the full mask, so all three attributes must be set and not just one
    // of them.
    EXPECT_EQ(instance->attributes() & (Node::Container | Node::SceneNodeAttribute | Node::Renderable),
              Node::Container | Node::SceneNodeAttribute | Node::Renderable);
}

TEST_F(Library, ANodeItemIsMirrored)
{
    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(nodeItem)));
    ASSERT_EQ(instance->containedNode(), mirrored);
    EXPECT_EQ(instance->contained(), mirrored);
    // Copies are numbered after the instance's own five parameters, so each mirrored id moves up
    // by 5: 0 becomes 5, 1 becomes 6 and the user parameter 1000 becomes 1005.
    EXPECT_EQ(sortedIds(instance), (QList<unsigned int>{0, 1, 2, 3, 4, 5, 6, 1005}));
    EXPECT_DOUBLE_EQ(instance->parameterValue(1005).toDouble(), 2.0);
    EXPECT_EQ(instance->parameterData(1005, Parameter::NameRole), mirrored->parameterData(1000, Parameter::NameRole));
    EXPECT_TRUE(instance->parameterData(4, Parameter::EnabledRole).toBool());
    ASSERT_EQ(instance->dataInputCount(), 1);
    ASSERT_EQ(instance->dataOutputCount(), 1);
    const Port* in = instance->dataInputPorts().first();
    const Port* out = instance->dataOutputPorts().first();
    EXPECT_EQ(in->id(), 0u);
    EXPECT_EQ(in->name(), QStringLiteral("In"));
    EXPECT_TRUE(in->isOptional());
    EXPECT_EQ(out->id(), 1u);
    EXPECT_TRUE(out->isOptional());
    // The port copied for the output does not own its data, unlike one that would free what it
    // shows.
    EXPECT_FALSE(out->ownsData());
    // The linked item is reported as a prerequisite; before the link was set the list was empty.
    EXPECT_EQ(instance->prerequisites(), (QVector<GraphAddress>{nodeItem->address()}));

    // Clearing the link drops the copies.
    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, QVariant()));
    EXPECT_EQ(instance->containedNode(), nullptr);
    EXPECT_EQ(sortedIds(instance), (QList<unsigned int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(instance->dataPortCount(), 0);
}

TEST_F(Library, TheCustomParametersGroupSkipsTheAddressCopy)
{
    using Rows = QVector<QVector<unsigned int>>;
    // Each call builds a new cache and layout, so the rows reflect the link as it is at that
    // moment. It calls layoutParameters directly, and the general group with row 1 is not part of
    // the result.
    const auto rows = [this] {
        Rows result;
        QStringList titles;
        NodeCache cache(instance, nullptr);
        ParameterLayout layout(QByteArrayLiteral("test"));
        instance->layoutParameters(&cache, &layout);
        for (const ParameterViewGroup* group : layout.groups()) {
            result.append(group->parameterIds());
            titles.append(group->title());
        }
        return std::make_pair(result, titles);
    };
    EXPECT_EQ(rows().first, (Rows{{2, 4, 3}}));
    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(nodeItem)));
    const auto linked = rows();
    // Of the copies 5, 6 and 1005 only the last two get a row. Id 5 is the copy of the mirrored
    // node's parameter 0 and is left out.
    EXPECT_EQ(linked.first, (Rows{{2, 4, 3}, {6, 1005}}));
    EXPECT_EQ(linked.second.last(), QStringLiteral("Custom Parameters"));
}

TEST_F(Library, UserParametersOfTheMirroredNodeFollow)
{
    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(nodeItem)));
    auto* added = new DoubleParameter(0, QVariant(7.0), 0x82);
    // The second user parameter gets id 1001, so its copy must appear as 1006 without the link
    // being set again.
    ASSERT_EQ(mirrored->addUserParameter(added), 1001u);
    ASSERT_NE(instance->parameter(1006), nullptr);
    EXPECT_DOUBLE_EQ(instance->parameterValue(1006).toDouble(), 7.0);
    // Removing the parameter hands it back, so the test deletes it. The instance must drop copy
    // 1006 and keep 1005.
    mirrored->removeUserParameter(added);
    delete added;
    EXPECT_EQ(instance->parameter(1006), nullptr);
    EXPECT_NE(instance->parameter(1005), nullptr);
}

// Follows one output port through changes of link, with a connected consumer to show when the port
// survives and when it is replaced.
TEST_F(Library, RasterAndGraphicItemsGiveOneOutput)
{
    auto* consumer = new Node("krel.test.consumer", 0);
    consumer->init();
    consumer->addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("In"), InputDirection));
    graph.insertNode(consumer);

    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(rasterA)));
    ASSERT_EQ(instance->dataPortCount(), 1);
    Port* output = instance->dataPort(0);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->name(), QStringLiteral("Output"));
    EXPECT_EQ(output->dataType(), DataRaster);
    EXPECT_FALSE(output->isInput());
    EXPECT_NE(output->data(), nullptr);
    ASSERT_TRUE(graph.connectPorts(output, consumer->defaultInputPort()));

    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(rasterB)));
    EXPECT_EQ(instance->dataPortCount(), 1);
    // Going from one raster to another keeps the very same port object, and with it the connection
    // made above.
    EXPECT_EQ(instance->dataPort(0), output);
    EXPECT_TRUE(output->isConnected());

    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(graphicItem)));
    ASSERT_EQ(instance->dataPortCount(), 1);
    EXPECT_EQ(instance->dataPort(0)->dataType(), DataGraphic);
    EXPECT_EQ(instance->dataPort(0)->name(), QStringLiteral("Output"));
    // A graphic does not fit a raster port, so the output is replaced by one of the new type and
    // the consumer loses its connection.
    EXPECT_FALSE(consumer->defaultInputPort()->isConnected());
    EXPECT_FALSE(instance->parameterData(4, Parameter::EnabledRole).toBool());

    // A link that names no item keeps the output.
    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, QVariant()));
    // This differs from a mirrored node, where clearing the link takes the port count back to 0.
    EXPECT_EQ(instance->dataPortCount(), 1);
    graph.removeNode(consumer);
    delete consumer;
}

TEST_F(Library, ANodeItemAfterARasterItemReplacesTheOutput)
{
    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(rasterA)));
    ASSERT_EQ(instance->dataPortCount(), 1);
    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(nodeItem)));
    // Two ports and not three: the "Output" port of the raster item is gone, and only the mirrored
    // In and Out remain.
    ASSERT_EQ(instance->dataPortCount(), 2);
    EXPECT_EQ(instance->dataPort(0)->name(), QStringLiteral("In"));
    EXPECT_EQ(instance->dataPort(1)->name(), QStringLiteral("Out"));
}

// A record stores the link and the ports but not the mirrored node, which belongs to the library.
// The copy has to find it again through its address, and that happens in activate().
TEST_F(Library, ALoadedLinkIsAttachedOnActivation)
{
    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(nodeItem)));
    const QList<unsigned int> ids = sortedIds(instance);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The cast picks the stream operator for Node pointers, the counterpart of the read into a
        // Node pointer below.
        out << static_cast<Node*>(instance);
    }
    QDataStream in(bytes);
    Node* read = nullptr;
    in >> read;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    std::unique_ptr<Node> owner(read);
    auto* copy = dynamic_cast<InstanceNode*>(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->containedNode(), nullptr);
    EXPECT_FALSE(copy->isContained());
    // Both ports are there before activation, so they come from the record and connections need
    // not wait for the library.
    EXPECT_EQ(copy->dataPortCount(), 2);
    copy->activate();
    EXPECT_EQ(copy->containedNode(), mirrored);
    // A mirrored node is reachable through containedNode() but not owned; isContained() is true
    // only for a node the instance holds itself.
    EXPECT_FALSE(copy->isContained());
    EXPECT_EQ(sortedIds(copy), ids);
    EXPECT_EQ(copy->dataPortCount(), 2);
    // It follows the node from then on.
    auto* added = new DoubleParameter(0, QVariant(1.0), 0x82);
    mirrored->addUserParameter(added);
    EXPECT_TRUE(sortedIds(copy).contains(1006));
    // The parameter was added to the shared mirrored node, so it is taken out again before it is
    // deleted.
    mirrored->removeUserParameter(added);
    delete added;
}

TEST_F(Library, AnItemOutputIsPassedOnAfterEvaluation)
{
    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(rasterA)));
    std::unique_ptr<NodeCache> cache(instance->createCache(nullptr));
    cache->init();
    // Evaluation is called directly on a cache of the instance, without a graph pass around it.
    instance->evaluateAfterChildren(cache.get(), EvaluationContext());
    const auto* out = static_cast<const Raster*>(cache->data(0, 0));
    ASSERT_NE(out, nullptr);
    // A copy of its own: the library's raster is never handed to a pass.
    EXPECT_NE(out, rasterA->raster());
    // Compares the pixels, after the check above has shown that the pointers differ.
    EXPECT_TRUE(*out == *rasterA->raster());
    cache->destroy();
}

// Sums the bytes of the raster on its input and passes a copy on.
class PixelReader : public Node
{
public:
    PixelReader() : Node("krel.test.pixelreader", 0)
    {
        init();
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("In"), InputDirection, Port::Optional));
        addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Out"), OutputDirection));
    }
    // Stores -1 when no raster arrives. With the initial -2 this separates a reader that ran
    // without input from one that never ran.
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        const auto* in = static_cast<const Raster*>(cache->data(0, 0));
        sum.store(in ? byteSum(*in) : -1);
        cache->setData(1, in ? new Raster(*in) : new Raster(), true, 0);
    }
    // Rows are scanWidth() bytes apart, but only width times pitch of them are pixels, so padding
    // at the end of a row stays out of the sum. A 4 by 3 raster with four bytes per pixel adds up
    // 3 rows of 16 bytes, 48 in all.
    static long byteSum(const Raster& r)
    {
        long total = 0;
        for (unsigned y = 0; y < r.height(); ++y)
            for (unsigned k = 0; k < r.width() * r.pitch(); ++k)
                total += r.pixelData()[std::size_t(y) * r.scanWidth() + k];
        return total;
    }
    // Mutable because evaluate() is const, and atomic because it is written on the worker and read
    // on the test's thread.
    mutable std::atomic<long> sum{-2};
};

TEST_F(Library, APassOnAWorkerReadsTheItemRasterAsItWasWhenThePassWasMade)
{
    ASSERT_TRUE(instance->setParameterValue(InstanceNode::LinkParameter, linkTo(rasterA)));
    auto* reader = new PixelReader;
    graph.insertNode(reader);
    ASSERT_TRUE(graph.connectPorts(instance->defaultOutputPort(), reader->dataPort(0)));
    Raster* library = rasterA->raster();
    // Taken before the job is built; this is the sum the reader must report whatever happens to
    // the library's raster later.
    const long before = PixelReader::byteSum(*library);

    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    // The cache is put into its evaluating state and the job is filled on this thread. All that
    // the worker needs from the library has to be captured by then, since painting starts as soon
    // as the worker runs.
    cache->setIsEvaluating(true);
    cache->markWashing();
    GraphEvaluationJob job(QStringLiteral("pass"));
    cache->addEvaluationJob(nullptr, &job, nullptr);
    job.markStarted();
    std::thread worker([&job] { job.run(); });
    // The library's raster is painted over on this thread meanwhile.
    for (unsigned y = 0; y < library->height(); ++y)
        std::memset(library->pixelData() + std::size_t(y) * library->scanWidth(), 0x7f,
                    std::size_t(library->width()) * library->pitch());
    // The worker must be finished before the evaluating state is lifted and the pass is closed on
    // this thread.
    worker.join();
    cache->setIsEvaluating(false);
    cache->finishPass();

    // Painted over completely, the raster would sum to 48 times 127, or 6096. Any painted byte
    // reaching the reader could shift its sum away from the earlier one.
    EXPECT_EQ(reader->sum.load(), before);
    cache->destroy();
}

TEST_F(Library, AnInstanceCannotShowItselfOrWhatHoldsIt)
{
    EXPECT_FALSE(instance->setNode(instance));
    // The graph holds the instance, so showing it would make the instance contain itself one level
    // down. A refused node leaves the link and the ports as they were.
    EXPECT_FALSE(instance->setNode(&graph));
    EXPECT_EQ(instance->containedNode(), nullptr);
    EXPECT_EQ(instance->dataPortCount(), 0);
}

TEST_F(Library, AddressesStepIntoTheContainedNode)
{
    auto* holder = new Graph("krel.test.graph", 0);
    auto* package = made<InstanceNode>();
    holder->insertNode(package);
    auto* inside = new Node("krel.test.inside", 0);
    inside->init();
    package->setContainedNode(inside);
    // The holder graph goes into the library before the address is taken, so the address can start
    // from a library item.
    add(new NodeLibraryItem(holder, NodeLibraryItem::TypeId, QStringLiteral("Holder")));
    const GraphAddress address = inside->address();
    // Three steps for three nested levels: the holder, the instance inside it and the node
    // contained in that.
    ASSERT_EQ(address.size(), 3);
    EXPECT_EQ(address.toNode(), inside);
    EXPECT_EQ(package->address().toNode(), package);
}

// A contained node is owned by its instance, unlike a linked one. The count of living nodes shows
// that it is freed with the instance, when another takes its place and when null is set.
TEST(InstanceNode, AContainedNodeGoesWithItsInstance)
{
    ensureNodeKinds();
    {
        auto* instance = made<InstanceNode>();
        auto* node = new Counted();
        instance->setContainedNode(node);
        EXPECT_EQ(Counted::alive, 1);
        EXPECT_EQ(instance->containedNode(), node);
        EXPECT_TRUE(instance->isContained());
        // The contained node gets the instance as its parent, which is also how its address can
        // lead through the instance.
        EXPECT_EQ(node->parent(), instance);
        delete instance;
    }
    EXPECT_EQ(Counted::alive, 0);
    {
        // Replacing it frees the old one too.
        auto* instance = made<InstanceNode>();
        instance->setContainedNode(new Counted());
        instance->setContainedNode(new Counted());
        EXPECT_EQ(Counted::alive, 1);
        instance->setContainedNode(nullptr);
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_FALSE(instance->isContained());
        delete instance;
    }
}

TEST(InstanceNode, TheRecordCarriesTheContainedNode)
{
    ensureNodeKinds();
    std::unique_ptr<InstanceNode> instance(made<InstanceNode>());
    auto* inner = made<EmptyRasterNode>();
    instance->setContainedNode(inner);
    instance->setParameterValue(InstanceNode::TimeOffsetParameter, 4.5);
    // Ports and ids are noted after the node was set, so they include what the instance copied
    // from it.
    const int ports = instance->dataPortCount();
    const QList<unsigned int> ids = sortedIds(instance.get());

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Node*>(instance.get());
    }
    Node* read = nullptr;
    QDataStream in(bytes);
    in >> read;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    std::unique_ptr<Node> owner(read);
    auto* copy = dynamic_cast<InstanceNode*>(read);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->containedNode(), nullptr);
    EXPECT_TRUE(copy->isContained());
    EXPECT_EQ(copy->containedNode()->nodeType(), EmptyRasterNode::IdType);
    // The contained node is restored with its identity and not created afresh.
    EXPECT_EQ(copy->containedNode()->uniqueId(), inner->uniqueId());
    EXPECT_EQ(copy->dataPortCount(), ports);
    EXPECT_EQ(sortedIds(copy), ids);
    EXPECT_DOUBLE_EQ(copy->parameterValue(InstanceNode::TimeOffsetParameter).toDouble(), 4.5);
    // Activation re-attaches the contained node without copying again.
    copy->activate();
    EXPECT_EQ(copy->containedNode()->parent(), copy);
    // Had activation copied the parameters a second time, the list would hold more ids than
    // before.
    EXPECT_EQ(sortedIds(copy), ids);

    // Every cut of the record fails cleanly.
    for (int cut = 0; cut < bytes.size(); cut += 7) {
        // The record is cut every 7 bytes, starting with an empty one, so that reading stops at
        // many different depths of the nested data.
        QDataStream part(bytes.left(cut));
        Node* partial = nullptr;
        part >> partial;
        // Takes whatever the read produced, so a node from a shortened record is freed too; null
        // is fine.
        std::unique_ptr<Node> drop(partial);
        // A shortened record may give no node at all, but if it gives one the stream must not
        // report an error.
        if (partial) {
            EXPECT_EQ(part.status(), QDataStream::Ok) << cut;
        }
    }
}

} // namespace instance_node_test
} // namespace krel::test

namespace krel::test {
namespace instance_node_test {

TEST(InstanceNode, NestingBeyondTheRecordDepthIsNeitherWrittenNorRead)
{
    ensureNodeKinds();
    // The loop starts at 1 because the top instance already counts, so chain(5) adds four more
    // below it. Each instance owns the next, and freeing the top frees the whole chain.
    const auto chain = [](int depth) {
        auto* top = made<InstanceNode>();
        InstanceNode* at = top;
        for (int i = 1; i < depth; ++i) {
            auto* next = made<InstanceNode>();
            at->setContainedNode(next);
            at = next;
        }
        return std::unique_ptr<InstanceNode>(top);
    };
    {
        std::unique_ptr<InstanceNode> shallow = chain(5);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Node*>(shallow.get());
        ASSERT_EQ(out.status(), QDataStream::Ok);
        QDataStream in(bytes);
        Node* read = nullptr;
        in >> read;
        std::unique_ptr<Node> owner(read);
        ASSERT_EQ(in.status(), QDataStream::Ok);
        int depth = 0;
        // Steps down until an instance contains nothing: the cast of a null pointer is null and
        // ends the loop. The count includes the top, so all five levels must have come back.
        for (auto* at = dynamic_cast<InstanceNode*>(read); at; at = dynamic_cast<InstanceNode*>(at->containedNode()))
            ++depth;
        EXPECT_EQ(depth, 5);
    }
    {
        // Eighty levels are more than a record accepts. The writer reports this through the
        // stream's status, so a caller has to check it after writing.
        std::unique_ptr<InstanceNode> deep = chain(80);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << static_cast<Node*>(deep.get());
        EXPECT_EQ(out.status(), QDataStream::WriteFailed);
    }
}

} // namespace instance_node_test
} // namespace krel::test
