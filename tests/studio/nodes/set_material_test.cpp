// The set-material node: which graphics get the material, where it comes
// from, the root's transforms, and finding or appending the node.

#include "node_test_support.h"

#include "studio/commands/graph_utils.h"
#include "studio/commands/undo_manager.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/nodes/node_library_item.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/mask_parameter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

namespace krel::test {
namespace set_material_test {

// With the RGB model the first three components are red, green and blue, the fourth stays 0 and
// the fifth is the opacity. The tests tell a parameter's material from a library one by comparing
// fill colours with blue() and green().
Material blue()
{
    Material m;
    m.setFillColor(Color(0, 0, 1, 0, 1.0, Color::RGB));
    return m;
}

Material green()
{
    Material m;
    m.setFillColor(Color(0, 1, 0, 0, 1.0, Color::RGB));
    return m;
}

// A root with two children, the second holding a grandchild.
Graphic family()
{
    Graphic root = polyline(1);
    root.addChild(polyline(1), trans_affine());
    Graphic middle = polyline(2);
    middle.addChild(polyline(1), trans_affine());
    root.addChild(middle, trans_affine());
    return root;
}

// Tests the flag and not the material's value, because a graphic has a material member whether or
// not one was assigned to it.
bool hasMaterial(const Graphic& g)
{
    return g.flags & MaterialSet;
}

// A source holding family() feeds the node under test. Parameters are set on node first, then
// g.run() evaluates, and out() gives the result of that pass.
struct MaterialGraph
{
    MaterialGraph()
    {
        source = addSource(g, family());
        node = g.add(made<SetMaterialNode>());
        g.connect(source, node);
    }
    const Graphic* out() const { return g.graphicOut(node); }
    NodeGraph g;
    StaticVirudiNode* source = nullptr;
    SetMaterialNode* node = nullptr;
};

TEST(SetMaterial, KindAndParameters)
{
    auto* node = made<SetMaterialNode>();
    // The node joins no graph here, so the test has to delete it itself.
    std::unique_ptr<Node> owner(node);
    EXPECT_EQ(node->nodeType(), QByteArrayLiteral("krel.core.node.set_material"));
    // Comparing with the whole mask requires all three bits; a plain truth test would pass with
    // just one of them set.
    EXPECT_EQ(node->attributes() & 0x7000, 0x7000);
    EXPECT_EQ(node->maskParameter()->type(), GraphicComponent);
    // Parameters are addressed by id: 4 is the material, 5 the address of a library material and 6
    // the fill transform.
    EXPECT_EQ(node->parameterData(4, Parameter::ViewFlagsRole).toInt(), 1);
    EXPECT_EQ(node->parameterData(5, Parameter::NameRole).toString(), QStringLiteral("Library Material"));
    EXPECT_EQ(node->parameterValue(6).value<LayerTransform>(), LayerTransform());
    EXPECT_TRUE(node->prerequisites().isEmpty());
}

TEST(SetMaterial, AllGivesEveryGraphicBelowTheRootANonInheritingMaterial)
{
    MaterialGraph m;
    Material inheriting = blue();
    // The input material inherits on purpose, so that the check on first.material.inherit() below
    // proves the node clears the setting.
    inheriting.setInherit(true);
    m.node->setParameterValue(4, QVariant::fromValue(inheriting));
    m.g.run();
    const Graphic* out = m.out();
    ASSERT_NE(out, nullptr);
    // The default mask covers the children at every depth of this family, but the root stays
    // without a material.
    EXPECT_FALSE(hasMaterial(*out));
    ASSERT_EQ(out->children.size(), 2u);
    const Graphic& first = out->children.front();
    const Graphic& second = out->children.back();
    EXPECT_TRUE(hasMaterial(first));
    EXPECT_TRUE(hasMaterial(second));
    EXPECT_TRUE(hasMaterial(second.children.front()));
    EXPECT_FALSE(first.material.inherit());
    EXPECT_EQ(first.material.fillColor(), blue().fillColor());
    // Default transforms leave the root at the identity.
    EXPECT_TRUE(out->fillTransform.is_identity());
    EXPECT_TRUE(out->strokeTransform.is_identity());
}

TEST(SetMaterial, ACustomMaskPicksChildrenByIndex)
{
    MaterialGraph m;
    GraphicMask picked(GraphicComponent);
    // A source's output carries its node's id, so this entry addresses the root graphic, and its
    // indices count the root's children: index 1 is the second child.
    ComponentMask entry(GraphicId(m.source->uniqueId()));
    entry.setIndex(1, true);
    entry.setIndex(40, true); // past the child count: skipped
    picked.appendMask(entry);
    // Without the custom mode the default mask would apply, and the first child would get the
    // material as well.
    m.node->maskParameter()->setMaskMode(MaskParameter::Custom);
    m.node->maskParameter()->setCustomMask(picked);
    m.node->setParameterValue(4, QVariant::fromValue(blue()));
    m.g.run();
    const Graphic* out = m.out();
    EXPECT_FALSE(hasMaterial(out->children.front()));
    EXPECT_TRUE(hasMaterial(out->children.back()));
    // Picking a child does not reach down to its own children; the grandchild would need an entry
    // of its own.
    EXPECT_FALSE(hasMaterial(out->children.back().children.front()));
}

TEST(SetMaterial, TheTransformsGoOnTheRoot)
{
    MaterialGraph m;
    LayerTransform t;
    t.tx = 5;
    t.sx = 2;
    m.node->setParameterValue(6, QVariant::fromValue(t));
    m.g.run();
    // Scaling comes before translation: x = 1 * 2 + 5 = 7, while y keeps its 1. The opposite order
    // would give (1 + 5) * 2 = 12.
    const point_d p = m.out()->fillTransform.map(point_d(1, 1));
    EXPECT_EQ(p, point_d(7, 1));
    EXPECT_TRUE(m.out()->strokeTransform.is_identity());
}

TEST(SetMaterial, ALibraryMaterialWinsUntilItsAddressIsRemoved)
{
    auto project = std::make_unique<Project>();
    // The address in parameter 5 is looked up in the current project, so the project is made
    // current before the graph runs.
    Project::setCurrent(project.get());
    auto* item = new MaterialItem(green(), QStringLiteral("Green"));
    project->library()->addItem(item, project->library()->rootFolder());
    {
        // The inner block destroys the graph while the project and its library item still exist.
        MaterialGraph m;
        m.node->setParameterValue(4, QVariant::fromValue(blue()));
        // Both parameters are set at once, so the green result shows that the address takes
        // precedence over the material in parameter 4.
        m.node->setParameterValue(5, QVariant::fromValue(item->address()));
        m.g.run();
        EXPECT_EQ(m.out()->children.front().material.fillColor(), green().fillColor());
        // A default address names no item, and the next pass falls back to the blue material that
        // parameter 4 has held all along.
        m.node->setParameterValue(5, QVariant::fromValue(GraphAddress()));
        m.g.run();
        EXPECT_EQ(m.out()->children.front().material.fillColor(), blue().fillColor());
    }
    // The current project is cleared before the unique_ptr deletes it at the end of the test, so
    // no dangling pointer stays behind.
    Project::setCurrent(nullptr);
}

// Appending works on the active graph: a project whose library item holds
// the test's graph, opened in an active graph session that the undo
// manager follows. Made before the graph it takes, so that the graph's
// cache goes before the graph.
struct ActiveGraph
{
    ActiveGraph()
    {
        // The editing operations make nodes through the registry.
        NodeInformation info([] { return new SetMaterialNode(); });
        // The kind is the key under which the factory finds the creator function, so it has to
        // match the one that getMaterialNode asks for.
        info.id = SetMaterialNode::IdType;
        PluginFactory::current()->registerPluginNode(info);
        project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        undo.init(&sessions, nullptr, nullptr);
        // The graph-editing operations place appended nodes, as the
        // application object installs them.
        NodeServices services = Node::services();
        // Only appendNode is replaced. Starting from the installed services keeps the other
        // entries as they were.
        services.appendNode = [](const QByteArray& kind, Node* after) {
            return GraphUtils::appendNodeToScene(kind, after);
        };
        Node::installServices(services);
    }
    ~ActiveGraph()
    {
        // The services are shared by all nodes and outlive this fixture, so the hook is taken out
        // again for the tests that follow.
        NodeServices services = Node::services();
        services.appendNode = nullptr;
        Node::installServices(services);
        sessions.projectWillCloseSlot(project.get());
        caches.clearAll();
        Project::setCurrent(nullptr);
        // Resetting here destroys the project while the sessions, caches and undo manager still
        // exist. Left to member destruction it would go last, being declared first.
        project.reset();
        // Objects released with deleteLater normally wait for an event loop. Sending the deferred
        // deletes by hand, with a null receiver for all objects, destroys them before the fixture
        // is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Hands the graph over from g to a library item and opens that item for editing. Afterwards g
    // reaches the graph through g.graph but no longer owns it.
    void open(NodeGraph& g)
    {
        auto* item = new NodeLibraryItem(g.owned.release(), NodeLibraryItem::TypeId, QStringLiteral("Graph"));
        project->library()->addItem(item, project->library()->rootFolder());
        sessions.editLibraryItem(item);
    }
    std::unique_ptr<Project> project;
    CacheManager caches;
    GraphSessionManager sessions;
    // Declared after sessions, whose address init() receives, so it is destroyed before them.
    UndoManager undo;
};

TEST(SetMaterial, GetMaterialNodeFindsAppendsOrRefuses)
{
    ActiveGraph active;
    NodeGraph g;
    active.open(g);
    ASSERT_EQ(active.sessions.activeSession()->graph(), &g.graph);
    auto* raster = g.add(made<EmptyRasterNode>());
    const int before = g.graph.nodes().size();
    // A raster node has no graphic to paint, so the call refuses with null, and the unchanged node
    // count shows that nothing was appended.
    EXPECT_EQ(SetMaterialNode::getMaterialNode(raster), nullptr);
    EXPECT_EQ(g.graph.nodes().size(), before);

    auto* source = addSource(g, polyline(2));
    auto* follower = g.add(made<TransformPointsNode>());
    // The existing connection lets the test see an insertion: source to follower must become
    // source to added to follower, not a second branch.
    g.connect(source, follower);
    source->setIsSelected(true);
    SetMaterialNode* added = SetMaterialNode::getMaterialNode(source);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->graph(), &g.graph);
    EXPECT_TRUE(added->isSelected());
    EXPECT_EQ(added->defaultInputPort()->firstConnection(), source->defaultOutputPort());
    EXPECT_EQ(follower->defaultInputPort()->firstConnection(), added->defaultOutputPort());
    // Asked for a node that already sets a material, the call returns that node and does not stack
    // another one behind it.
    EXPECT_EQ(SetMaterialNode::getMaterialNode(added), added);
}

TEST(SetMaterial, GetMaterialNodeOfACacheTakesTheOutputsMaterial)
{
    ActiveGraph active;
    NodeGraph g;
    active.open(g);
    Graphic painted = polyline(2);
    painted.material = green();
    auto* source = addSource(g, painted);
    // The pass fills the source's cache, since the overload used below reads the material from the
    // cached output and copies it into parameter 4 of the new node.
    g.run();
    SetMaterialNode* added = SetMaterialNode::getMaterialNode(g.cacheOf(source));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parameterValue(4).value<Material>().fillColor(), green().fillColor());
}

} // namespace set_material_test
} // namespace krel::test
