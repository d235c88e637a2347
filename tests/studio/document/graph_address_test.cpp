// Graph addresses resolved through the open project's library: node items,
// nested graphs, parameters, text forms and the stream form.

#include "studio/core/scratch_file.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/graph_address_resolver.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/parameter.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDataStream>

#include <cstdint>

namespace krel::test {
namespace graph_address_test {

const QByteArray kGraphKind = QByteArrayLiteral("krel.test.address_graph");
const QByteArray kNodeKind = QByteArrayLiteral("krel.test.address_node");

// Returns a bare graph whose attribute lets it be nested as a node in another graph. The fixture
// hands it on and does not delete it.
Graph* makeGraph(const QString& name)
{
    auto* graph = new Graph(kGraphKind, Node::GraphAttribute);
    graph->setName(name);
    return graph;
}

Node* makeNode(const QString& name)
{
    auto* node = new Node(kNodeKind, 0);
    node->setName(name);
    return node;
}

// A project holding one node item "Outer" whose graph nests two more
// graphs: Outer > Middle > Inner > Leaf.
class GraphAddressTest : public ::testing::Test
{
protected:
    // Builds the tree from the outside in and then puts it into the library. The project has to be
    // current because addresses are looked up through the current project, not through the nodes
    // themselves.
    void SetUp() override
    {
        project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        outer = makeGraph(QStringLiteral("Outer"));
        middle = makeGraph(QStringLiteral("Middle"));
        inner = makeGraph(QStringLiteral("Inner"));
        leaf = makeNode(QStringLiteral("Leaf"));
        outer->insertNode(middle);
        middle->insertNode(inner);
        inner->insertNode(leaf);
        // The item takes over the id and the name of the graph it wraps, which is why an address
        // can start with the graph's id and still find the item.
        item = new NodeLibraryItem(outer, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
    }
    void TearDown() override
    {
        // Comes before the reset so that the current project does not point at a destroyed one.
        Project::setCurrent(nullptr);
        project.reset();
    }

    std::unique_ptr<Project> project;
    // Borrowed pointers into the project's tree; TearDown deletes none of them. A test that takes
    // a node out has to delete it.
    Graph* outer = nullptr;
    Graph* middle = nullptr;
    Graph* inner = nullptr;
    Node* leaf = nullptr;
    NodeLibraryItem* item = nullptr;
};

TEST_F(GraphAddressTest, ItemSharesItsNodesIdAndHandsItBack)
{
    EXPECT_EQ(item->uniqueId(), outer->uniqueId());
    EXPECT_EQ(item->node(), outer);
    EXPECT_EQ(item->name(), QStringLiteral("Outer"));
    ASSERT_TRUE(item->scratchFile());
    // The scratch file is found under the node's id, which the item shares.
    EXPECT_EQ(project->scratchManager()->findScratchFile(outer->uniqueId(), ScratchFile::NodeFile),
              item->scratchFile());
}

TEST_F(GraphAddressTest, DeepNodeResolvesUntilRemoved)
{
    const GraphAddress address = leaf->address();
    // The four elements are Outer, Middle, Inner and Leaf. The first is a node element too,
    // although it is looked up as a library item.
    ASSERT_EQ(address.size(), 4);
    for (const auto& element : address.nodes())
        EXPECT_EQ(element.type, GraphAddress::NodeType);
    // Starts with the opposite of the expected value, so the check shows that resolve wrote to it.
    bool ok = false;
    EXPECT_EQ(address.resolve(&ok), leaf);
    EXPECT_TRUE(ok);
    EXPECT_EQ(address.toNode(), leaf);
    // toNodes leaves out the outermost graph: 4 elements give 3 nodes.
    EXPECT_EQ(address.toNodes(), (QList<Node*>{middle, inner, leaf}));
    EXPECT_EQ(address.toHumanReadable(), QStringLiteral("Outer/Middle/Inner/Leaf"));

    // The address holds ids, not pointers, so it outlives the removal and simply no longer
    // resolves.
    inner->removeNode(leaf);
    // Created only now, so that the message found below comes from the failing lookup.
    LogCapture log;
    EXPECT_EQ(address.resolve(&ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::any_of(log.messages().begin(), log.messages().end(), [](const QString& m) {
        return m.startsWith(QStringLiteral("was not able to resolve "));
    }));
    EXPECT_EQ(address.toHumanReadable(), QStringLiteral("Not a Valid Address"));
    // After removeNode the leaf is no longer part of the tree that the project cleans up.
    delete leaf;
}

TEST_F(GraphAddressTest, ParameterAddressEndsInItsId)
{
    leaf->addParameter(new DoubleParameter(12, QVariant(1.5), 0));
    Parameter* p = leaf->parameter(12);
    ASSERT_TRUE(p);
    const GraphAddress address = p->address();
    const GraphAddress::AddressNode last = address.nodes().last();
    EXPECT_EQ(last.type, GraphAddress::ParameterType);
    // A parameter's number goes into the first field of the id and the other fields stay zero: 12
    // is 0x0c, hence {0000000c-...}.
    EXPECT_EQ(last.id.data1, 12u);
    EXPECT_EQ(last.id.toByteArray(), QByteArrayLiteral("{0000000c-0000-0000-0000-000000000000}"));

    GraphAddress enabled = leaf->address();
    // Appending the parameter element by hand must give the same address as the parameter itself
    // reports.
    enabled.append(GraphAddress::parameterNode(12));
    EXPECT_EQ(enabled.toParameter(), p);
    // The last element decides what an address stands for, so one ending in a parameter is no
    // node, although a node comes just before it.
    EXPECT_EQ(enabled.toNode(), nullptr);
    EXPECT_EQ(p->address(), enabled);
}

TEST_F(GraphAddressTest, ItemOfAnotherKindResolvesToNothingWithSuccess)
{
    auto* other = new ColorItem(Color(), QStringLiteral("Plain"));
    project->library()->addItem(other, project->library()->rootFolder());
    bool ok = false;
    EXPECT_EQ(other->address().resolve(&ok), nullptr);
    // The item exists but holds no node, so the result is null with ok true. A null alone is
    // therefore no sign of a failed lookup; check ok as well.
    EXPECT_TRUE(ok);
    EXPECT_EQ(other->address().toLibraryItem(), other);
    EXPECT_EQ(GraphAddress().toLibraryItem(), nullptr);
}

TEST_F(GraphAddressTest, UnknownItemIsLogged)
{
    LogCapture log;
    bool ok = true;
    // A fresh random id that no item has, so the lookup fails at its first element, with another
    // message than for a node missing deeper down.
    EXPECT_EQ(GraphAddress(QUuid::createUuid(), GraphAddress::NodeType).resolve(&ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::any_of(log.messages().begin(), log.messages().end(), [](const QString& m) {
        return m.startsWith(QStringLiteral("Could not find id in library: "));
    }));
}

TEST_F(GraphAddressTest, NothingResolvesWithoutAnOpenProject)
{
    const GraphAddress address = leaf->address();
    Project::setCurrent(nullptr);
    EXPECT_EQ(address.toNode(), nullptr);
    EXPECT_EQ(address.toLibraryItem(), nullptr);
    // The same address works again once the project is back, so the failed lookups left nothing
    // behind in it.
    Project::setCurrent(project.get());
    EXPECT_EQ(address.toNode(), leaf);
}

TEST_F(GraphAddressTest, HumanReadableFormsRoundTrip)
{
    // Spaces around the text are ignored.
    EXPECT_EQ(GraphAddress::fromHumanReadable(QStringLiteral(" Outer/Middle ")), middle->address());
    EXPECT_EQ(GraphAddress::fromHumanReadable(QStringLiteral("Outer/Middle/Inner/Leaf")), leaf->address());
    // One unknown name, at the start or further in, empties the whole result; there is no address
    // for the part that did match.
    EXPECT_TRUE(GraphAddress::fromHumanReadable(QStringLiteral("Outer/Nobody")).isEmpty());
    EXPECT_TRUE(GraphAddress::fromHumanReadable(QStringLiteral("Nothing/Middle")).isEmpty());
    EXPECT_EQ(GraphAddress().toHumanReadable(), QStringLiteral("Not a Valid Address"));
}

TEST(GraphAddressValue, ByteFormComparisonAndMemory)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    GraphAddress two(a, GraphAddress::NodeType);
    two.append(GraphAddress::AddressNode{b, GraphAddress::PortType});
    EXPECT_EQ(two.toByteArray(), a.toByteArray() + '.' + b.toByteArray());
    // An id in braces takes 38 characters, so two ids and the dot make 77. The element types do
    // not appear in this form.
    EXPECT_EQ(two.toByteArray().size(), 38 * 2 + 1);
    EXPECT_TRUE(GraphAddress().toByteArray().isEmpty());

    const GraphAddress onlyA(a, GraphAddress::NodeType);
    const GraphAddress onlyB(b, GraphAddress::NodeType);
    EXPECT_NE(onlyA, onlyB);
    // Unequal addresses of the same length need not be ordered: neither is less than the other
    // here, while a shorter one comes before its extension. A sorted container using this operator
    // would take onlyA and onlyB for the same key.
    EXPECT_FALSE(onlyA < onlyB);
    EXPECT_FALSE(onlyB < onlyA);
    GraphAddress ab = onlyA;
    ab.append(GraphAddress::AddressNode{b, GraphAddress::NodeType});
    EXPECT_TRUE(onlyA < ab);
    EXPECT_NE(ab, two); // same ids, other type

    EXPECT_EQ(GraphAddress().memoryUsage(), 24);
    // Each element adds 36 bytes to the fixed 24, so two give 96.
    EXPECT_EQ(two.memoryUsage(), 24 + 72);
}

TEST(GraphAddressValue, StreamKeepsTypesAndSurvivesDamage)
{
    GraphAddress address(QUuid::createUuid(), GraphAddress::LibraryItemType);
    address.append(GraphAddress::parameterNode(7));
    address.append(GraphAddress::AddressNode{QUuid::createUuid(), GraphAddress::BoltType});
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << address;
    }
    // An int32 count, then per element 16 bytes of id and 4 of type: 4 + 60 = 64.
    EXPECT_EQ(bytes.size(), 4 + 3 * 20);
    {
        QDataStream in(bytes);
        GraphAddress back;
        in >> back;
        EXPECT_EQ(back, address);
    }
    // A cut stream and a hostile count read nothing past the damage.
    for (int cut : {0, 3, 10, 43}) {
        QDataStream in(bytes.left(cut));
        GraphAddress back;
        in >> back;
        // 0 and 3 end within the count, 10 within the first id, and 43 is one byte short of the
        // second element, which ends at 4 + 2 * 20 = 44. None of them may yield all three
        // elements.
        EXPECT_LT(back.size(), 3) << cut;
    }
    QByteArray hostile = bytes;
    // Makes the count 0x7FFFFFFF while the data still holds three elements, so reading has to stop
    // with an error when the bytes run out.
    hostile[0] = char(0x7F);
    hostile[1] = hostile[2] = hostile[3] = char(0xFF);
    QDataStream in(hostile);
    GraphAddress back;
    in >> back;
    EXPECT_NE(in.status(), QDataStream::Ok);
    QByteArray negative = bytes;
    // Turns the count 0x00000003 into 0xFF000003, which is -16777213 as an int32; the address must
    // stay empty.
    negative[0] = char(0xFF);
    QDataStream neg(negative);
    GraphAddress none;
    neg >> none;
    EXPECT_TRUE(none.isEmpty());
}

// Answers every question with a marker of its own, so a member that asked
// another one than its namesake shows.
class MarkingResolver : public GraphAddressResolver
{
public:
    // Makes a distinct pointer value per number, such as 0x1010 for 1 and 0x1020 for 2. There is
    // no object behind it, so it may be compared but not followed.
    static void* mark(int n) { return reinterpret_cast<void*>(std::uintptr_t(0x1000 + 0x10 * n)); }

    void* resolve(const GraphAddress&, bool* ok) const override
    {
        // ok is optional: one of the tests calls resolve() without it.
        if (ok)
            *ok = true;
        return mark(1);
    }
    Node* toNode(const GraphAddress&) const override { return static_cast<Node*>(mark(2)); }
    Parameter* toParameter(const GraphAddress&) const override { return static_cast<Parameter*>(mark(3)); }
    Node* bolt(const GraphAddress&) const override { return static_cast<Node*>(mark(4)); }
    LibraryItem* toLibraryItem(const GraphAddress&) const override { return static_cast<LibraryItem*>(mark(5)); }
    QList<Node*> toNodes(const GraphAddress&) const override { return {static_cast<Node*>(mark(6))}; }
    QString toHumanReadable(const GraphAddress& address) const override
    {
        // The size in the text shows that the resolver was given the caller's address.
        return QStringLiteral("marked ") + QString::number(address.size());
    }
    GraphAddress fromHumanReadable(const QString&) const override
    {
        return GraphAddress(QUuid(7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), GraphAddress::BoltType);
    }
};

// Puts the resolver the library installed back whatever the test did.
class KeepInstalledResolver
{
public:
    // Runs on a failed ASSERT too, so the tests that follow still find the library's resolver.
    ~KeepInstalledResolver() { GraphAddressResolver::install(m_installed); }

private:
    // Read when the object is constructed, so it has to be declared before the test installs
    // anything else.
    const GraphAddressResolver* m_installed = GraphAddressResolver::installed();
};

TEST(GraphAddressResolver, TheLibraryInstallsOne)
{
    EXPECT_NE(GraphAddressResolver::installed(), nullptr);
}

TEST(GraphAddressResolver, ReadingMembersAskTheInstalledResolver)
{
    KeepInstalledResolver keep;
    const MarkingResolver marking;
    GraphAddressResolver::install(&marking);
    const GraphAddress address(QUuid::createUuid(), GraphAddress::NodeType);
    GraphAddress parameterAddress = address;
    // A member asks the resolver only if the last element has a fitting type, so parameters and
    // bolts need addresses of their own.
    parameterAddress.append(GraphAddress::parameterNode(3));
    GraphAddress boltAddress = address;
    boltAddress.append(GraphAddress::AddressNode{QUuid::createUuid(), GraphAddress::BoltType});
    bool ok = false;
    EXPECT_EQ(address.resolve(&ok), MarkingResolver::mark(1));
    EXPECT_TRUE(ok);
    EXPECT_EQ(address.resolve(), MarkingResolver::mark(1));
    EXPECT_EQ(static_cast<void*>(address.toNode()), MarkingResolver::mark(2));
    EXPECT_EQ(static_cast<void*>(parameterAddress.toParameter()), MarkingResolver::mark(3));
    EXPECT_EQ(static_cast<void*>(boltAddress.bolt()), MarkingResolver::mark(4));
    EXPECT_EQ(static_cast<void*>(address.toLibraryItem()), MarkingResolver::mark(5));
    // An ASSERT, since first() below needs a list that is not empty.
    ASSERT_EQ(address.toNodes().size(), 1);
    EXPECT_EQ(static_cast<void*>(address.toNodes().first()), MarkingResolver::mark(6));
    EXPECT_EQ(address.toHumanReadable(), QStringLiteral("marked 1"));
    EXPECT_EQ(GraphAddress::fromHumanReadable(QStringLiteral("a/b")),
              GraphAddress(QUuid(7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), GraphAddress::BoltType));

    // What the elements settle is answered without asking: an empty
    // address, or a last element of another type.
    const GraphAddress empty;
    ok = true;
    EXPECT_EQ(empty.resolve(&ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(empty.toNode(), nullptr);
    EXPECT_EQ(empty.toLibraryItem(), nullptr);
    EXPECT_TRUE(empty.toNodes().isEmpty());
    EXPECT_EQ(empty.toHumanReadable(), QStringLiteral("Not a Valid Address"));
    // The marking resolver would have answered with a pointer, so null here shows that it was not
    // asked.
    EXPECT_EQ(parameterAddress.toNode(), nullptr);
    EXPECT_EQ(address.toParameter(), nullptr);
    EXPECT_EQ(parameterAddress.bolt(), nullptr);
    EXPECT_EQ(boltAddress.toNode(), nullptr);
}

TEST(GraphAddressResolver, ReadingMembersAnswerNothingWithoutOne)
{
    KeepInstalledResolver keep;
    // Null is a valid state that means no resolver; each reading member then falls back to null,
    // an empty result or the fixed text.
    GraphAddressResolver::install(nullptr);
    const GraphAddress address(QUuid::createUuid(), GraphAddress::NodeType);
    bool ok = true;
    EXPECT_EQ(address.resolve(&ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(address.toNode(), nullptr);
    // This and bolt() would give null in any case, because the address ends in a node; the other
    // members depend on the resolver being absent.
    EXPECT_EQ(address.toParameter(), nullptr);
    EXPECT_EQ(address.bolt(), nullptr);
    EXPECT_EQ(address.toLibraryItem(), nullptr);
    EXPECT_TRUE(address.toNodes().isEmpty());
    EXPECT_EQ(address.toHumanReadable(), QStringLiteral("Not a Valid Address"));
    EXPECT_TRUE(GraphAddress::fromHumanReadable(QStringLiteral("a")).isEmpty());
}

} // namespace graph_address_test
} // namespace krel::test
