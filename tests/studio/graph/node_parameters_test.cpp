/*
 * Exercises a node's parameters, ports, tracks, variables and addresses through its public calls,
 * checking both the resulting state and the events sent on the way. The fixture cases start from a
 * node that has been through init(), so ids 0 and 1 are taken and one output port exists before
 * the test body runs; the other cases build their own nodes to control that starting state.
 * Listeners are attached after the setup whose events are of no interest, so an expected list
 * covers only calls made since the attach or the last clear. A log lives on the test's stack and
 * is detached before the test ends, because the node keeps a pointer to it.
 */
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/graph/graph.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/graph/node.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/track.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <vector>

namespace krel {
namespace node_parameters_test {
// Position i in codes and position i in firsts describe the same event. A test that clears only
// codes breaks that pairing and must not read firsts afterwards.
struct EventLog : IEventListener
{
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(sender)
        Q_UNUSED(b)
        codes.push_back(code);
        firsts.push_back(a);
    }
    std::vector<int> codes;
    // Kept as bare addresses for identity checks. An entry can outlive its object, for instance a
    // destroyed track, so compare it but do not dereference it.
    std::vector<void*> firsts;
};

// Captures warning and debug messages.
struct MessageCapture
{
    // The Qt message handler is global to the process, so the one in place is remembered here and
    // put back by the destructor, also when an ASSERT leaves the test early.
    MessageCapture() { previous = qInstallMessageHandler(&MessageCapture::handler); }
    ~MessageCapture() { qInstallMessageHandler(previous); }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) { messages() << message; }
    // A function-local static outlives each capture object, so messages pile up from one capture
    // to the next. Clear the list before relying on what it contains.
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }
    QtMessageHandler previous;
};

// GoogleTest builds a new fixture object for each test, so user ids, ports and listeners do not
// carry over.
class NodeParameters : public ::testing::Test
{
protected:
    // Construction alone leaves the node without parameter ports, as the NoPortNode case shows
    // with its count of 0. Parameters 0 and 1 are there because of this call.
    void SetUp() override { node.init(); }
    Node node{"krel.test.node", 0};
};

TEST_F(NodeParameters, InitAddsSelfAndEnabled)
{
    // ASSERT rather than EXPECT, since the lines below dereference both pointers.
    ASSERT_NE(node.parameter(0), nullptr);
    ASSERT_NE(node.parameter(1), nullptr);
    EXPECT_NE(dynamic_cast<GraphAddressParameter*>(node.parameter(0)), nullptr);
    EXPECT_EQ(node.parameter(0)->model(), &node);
    EXPECT_EQ(node.parameterData(1, Parameter::NameRole).toString(), QStringLiteral("Enabled"));
    EXPECT_EQ(node.parameterData(0, Parameter::TextContextRole).toString(), QStringLiteral("krel.core.node"));
    // Parameter 0 answers with the core text context, while id 7, which this test never adds, gets
    // the node's own kind string.
    EXPECT_EQ(node.parameterData(7, Parameter::TextContextRole).toByteArray(), QByteArray("krel.test.node"));
    EXPECT_TRUE(node.isEnabled());

    // Parameter 0 is exposed with exactly one port, an independent output.
    EXPECT_EQ(node.exposedParameters(), QVector<Parameter*>{node.parameter(0)});
    ASSERT_EQ(node.parameterPortCount(), 1);
    Port* port = node.parameterPorts().first();
    EXPECT_EQ(port->direction(), OutputDirection);
    EXPECT_TRUE(port->isParameter());
    EXPECT_TRUE(port->isIndependent());
    EXPECT_EQ(port->data(), node.parameter(0));
    // The lookup needs id and direction to match: asking for an input gives null, not the output
    // port that parameter 0 does have.
    EXPECT_EQ(node.parameterPort(0, InputDirection), nullptr);
    EXPECT_EQ(node.parameterPort(0, OutputDirection), port);
}

TEST_F(NodeParameters, SettingEnabledSendsValueEventAndClearsTheFlag)
{
    EventLog log;
    node.addEventListener(&log, "log");
    // The return value tells whether anything changed. The node starts enabled, so writing true is
    // a no-op without events, and writing false is the first real change.
    EXPECT_FALSE(node.setParameterValue(1, true));
    EXPECT_TRUE(log.codes.empty());
    EXPECT_TRUE(node.setParameterValue(1, false));
    EXPECT_FALSE(node.isEnabled());
    EXPECT_EQ(log.codes, (std::vector<int>{ParameterValueChanged, Modified}));
    EXPECT_EQ(log.firsts.front(), node.parameter(1));
    // An id that no parameter has is reported as "not changed" through the return value.
    EXPECT_FALSE(node.setParameterValue(55, 1.0));
    node.removeEventListener(&log);
}

TEST_F(NodeParameters, SetIsEnabledSendsItsEventsOnce)
{
    EventLog log;
    node.addEventListener(&log, "log");
    node.setIsEnabled(false);
    // The setter gives five events where setParameterValue(1, false) gives two. The vectors are
    // compared element by element, so order, repetition and the numeric codes themselves are all
    // fixed here.
    EXPECT_EQ(log.codes, (std::vector<int>{6, 4, 20, 29, 4}));
    log.codes.clear();
    node.setIsEnabled(false);
    EXPECT_TRUE(log.codes.empty());
    node.removeEventListener(&log);
}

TEST_F(NodeParameters, UserParameterIds)
{
    // The id 0 given to the constructor is not the one used: addUserParameter hands out the id and
    // returns it.
    auto* a = new DoubleParameter(0, QVariant(1.0), 2);
    auto* b = new DoubleParameter(0, QVariant(1.0), 2);
    EXPECT_EQ(node.addUserParameter(a), 1000u);
    // Adding the same object again returns its existing id and makes no second entry, so the count
    // stays at 1.
    EXPECT_EQ(node.addUserParameter(a), 1000u);
    EXPECT_EQ(node.userParameterCount(), 1);
    EXPECT_EQ(node.addUserParameter(b), 1001u);
    EXPECT_FALSE(node.parameterData(1000, Parameter::ExposedRole).toBool());
    EXPECT_FALSE(node.parameterData(1000, Parameter::UnitRole).isValid());
    EXPECT_EQ(node.parameterData(1000, Parameter::NameRole).toString(), QStringLiteral("Unnamed"));
    // 4095 is 0xFFF, the twelve lowest bits set, and is the answer for an entry on which nobody
    // has set a mask.
    EXPECT_EQ(node.parameterData(1000, Parameter::UnitMaskRole).toInt(), 4095);

    node.removeUserParameter(a);
    // Removal gives the object back to the caller, who has to delete it.
    delete a;
    auto* c = new DoubleParameter(0, QVariant(1.0), 2);
    // Id 1000 is free again, but b still holds 1001, so c gets 1002 and the gap is not filled.
    EXPECT_EQ(node.addUserParameter(c), 1002u);

    node.removeUserParameter(b);
    node.removeUserParameter(c);
    delete b;
    delete c;
    EXPECT_EQ(node.userParameterCount(), 0);
    auto* d = new DoubleParameter(0, QVariant(1.0), 2);
    // With the last user parameter gone, numbering starts over at 1000.
    EXPECT_EQ(node.addUserParameter(d), 1000u);
    EXPECT_EQ(node.userParameterAtIndex(0), d);
    // An index past the end gives null; only index 0 is in use here.
    EXPECT_EQ(node.userParameterAtIndex(1), nullptr);
}

TEST_F(NodeParameters, UserParameterDataIsStoredPerEntry)
{
    auto* p = new DoubleParameter(0, QVariant(1.0), 2);
    const unsigned int id = node.addUserParameter(p);
    EventLog log;
    node.addEventListener(&log, "log");
    node.setParameterData(id, Parameter::NameRole, QStringLiteral("Width"));
    EXPECT_EQ(node.parameterData(id, Parameter::NameRole).toString(), QStringLiteral("Width"));
    EXPECT_EQ(node.parameterData(id, Parameter::TooltipRole).toString(), QString());
    // Modified comes first here, the reverse of a value change, where ParameterValueChanged
    // precedes Modified.
    EXPECT_EQ(log.codes, (std::vector<int>{Modified, ParameterDataChanged}));
    node.setParameterData(id, Parameter::PortModeRole, 1);
    EXPECT_EQ(node.parameterData(id, Parameter::PortModeRole).toInt(), 1);
    node.removeEventListener(&log);
}

TEST_F(NodeParameters, ExposureByRoleAndPortMode)
{
    auto* p = new DoubleParameter(5, QVariant(1.0), 2);
    node.addParameter(p);
    EventLog log;
    node.addEventListener(&log, "log");
    // Writing the role does the work of exposing: it creates an input and an output port, whereas
    // parameter 0 has an output only.
    node.setParameterData(5, Parameter::ExposedRole, true);
    EXPECT_TRUE(node.parameterData(5, Parameter::ExposedRole).toBool());
    ASSERT_NE(node.parameterPort(5, InputDirection), nullptr);
    ASSERT_NE(node.parameterPort(5, OutputDirection), nullptr);
    EXPECT_FALSE(node.parameterPort(5, InputDirection)->isIndependent());

    // Exposing again adds nothing but still reports the data change, and
    // sends no metadata event.
    log.codes.clear();
    node.setParameterData(5, Parameter::ExposedRole, true);
    EXPECT_EQ(log.codes, (std::vector<int>{ParameterDataChanged}));

    // Setting the value through the data role sends no data event.
    log.codes.clear();
    node.setParameterData(5, Parameter::ValueRole, 2.0);
    EXPECT_EQ(log.codes, (std::vector<int>{ParameterValueChanged, Modified}));

    node.toggleParameterExposure(5);
    EXPECT_FALSE(node.parameterData(5, Parameter::ExposedRole).toBool());
    EXPECT_EQ(node.parameterPort(5, InputDirection), nullptr);
    EXPECT_EQ(node.parameterPort(5, OutputDirection), nullptr);
    // The one port left is the output of parameter 0 that init() made.
    EXPECT_EQ(node.parameterPortCount(), 1);
    node.removeEventListener(&log);
}

// A node kind whose parameter 5 has port mode 0.
struct NoPortNode : Node
{
    NoPortNode() : Node("krel.test.noport", 0) {}
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        // Just this id and role are answered here. Other requests go to the base class, so the
        // rest of the parameter's data behaves as on a plain node.
        if (id == 5 && role == Parameter::PortModeRole)
            return 0;
        return Node::parameterData(id, role);
    }
};

TEST(NodeExposure, PortModeZeroExposesWithoutPorts)
{
    NoPortNode node;
    auto* p = new DoubleParameter(5, QVariant(1.0), 2);
    node.addParameter(p);
    EventLog log;
    node.addEventListener(&log, "log");
    node.exposeParameter(p);
    // Being exposed and having ports are separate things: the event is sent though no port is
    // made. The listener was attached after addParameter, so that call leaves no trace in the
    // list.
    EXPECT_EQ(log.codes, (std::vector<int>{ParameterExposed}));
    EXPECT_EQ(node.parameterPortCount(), 0);
    node.concealParameter(p);
    EXPECT_EQ(log.codes, (std::vector<int>{ParameterExposed, ParameterConcealed}));
    node.removeEventListener(&log);
}

TEST(NodeExposure, ConcealingAConnectedParameterRemovesBothPorts)
{
    Node a("krel.test.a", 0);
    Node b("krel.test.b", 0);
    auto* p = new DoubleParameter(5, QVariant(1.0), 2);
    a.addExposedParameter(p);
    auto* q = new DoubleParameter(5, QVariant(1.0), 2);
    b.addExposedParameter(q);
    Port* in = a.parameterPort(5, InputDirection);
    Port* out = b.parameterPort(5, OutputDirection);
    ASSERT_TRUE(in && out);
    // Each end keeps its own list of connections, so a link takes two calls, one from each side.
    in->addConnection(out);
    out->addConnection(in);
    // The connected input makes the parameter read-only: port mode 2.
    EXPECT_TRUE(a.parameterData(5, Parameter::ReadOnlyRole).toBool());
    EXPECT_EQ(a.parameterData(5, Parameter::PortModeRole).toInt(), 2);
    EXPECT_FALSE(a.parameterData(5, Parameter::AnimatableRole).toBool());
    // The link is cut from b's side first, so that b's port does not go on referring to a port
    // that a is about to drop.
    out->removeConnection(in);
    a.concealParameter(p);
    EXPECT_EQ(a.parameterPortCount(), 0);
}

TEST_F(NodeParameters, TracksAreMadeOnceAndForwardKeyEvents)
{
    auto* p = new DoubleParameter(5, QVariant(1.0), 2);
    node.addParameter(p);
    EventLog log;
    node.addEventListener(&log, "log");
    Track* t = node.createParameterTrack(5);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(node.createParameterTrack(5), t);
    // Creating a track may send other events too, so only this code is counted. It stays at 1
    // because the second call returned the existing track.
    EXPECT_EQ(std::count(log.codes.begin(), log.codes.end(), int(TrackCreated)), 1);

    log.codes.clear();
    // Both vectors are emptied, so firsts.front() below belongs to the key event.
    log.firsts.clear();
    // The listener sits on the node, not on the track, so it sees this event only because the node
    // passes it on, with the track as first argument.
    t->insertKeyAtFrame(2.0, 3, SplinePoint::Linear);
    EXPECT_EQ(log.codes, (std::vector<int>{TrackKeysChanged}));
    EXPECT_EQ(log.firsts.front(), t);

    log.codes.clear();
    EXPECT_TRUE(node.destroyParameterTrack(5));
    // The order matters to listeners: the first event arrives ahead of the removal, the chance to
    // let go of the track.
    EXPECT_EQ(log.codes, (std::vector<int>{TrackWillBeDestroyed, TrackRemoved, Modified}));
    EXPECT_FALSE(node.destroyParameterTrack(5));
    EXPECT_FALSE(node.parameterHasTrack(5));
    node.removeEventListener(&log);
}

TEST_F(NodeParameters, TrackCreationFailures)
{
    MessageCapture capture;
    MessageCapture::messages().clear();
    // Two different failures: parameter 0 exists but has no channels to animate, while id 77 below
    // does not exist. Both give null, and only the message tells them apart.
    EXPECT_EQ(node.createParameterTrack(0), nullptr);
    EXPECT_TRUE(MessageCapture::messages().contains(
        QStringLiteral("Cannot create track for a parameter with zero channels: 0")));
    EXPECT_EQ(node.createParameterTrack(77), nullptr);
    EXPECT_TRUE(MessageCapture::messages().contains(
        QStringLiteral("Could not add Track for parameter that does not exist: 77")));
}

TEST_F(NodeParameters, RemovingAParameterHandsItBack)
{
    auto* p = new DoubleParameter(5, QVariant(1.0), 2);
    node.addExposedParameter(p);
    EventLog log;
    node.addEventListener(&log, "log");
    // Shares id 5 with p but is another object. Removal goes by object identity; matching on the
    // id alone would take p out here.
    DoubleParameter stranger(5, QVariant(1.0), 2);
    node.removeParameter(&stranger);
    EXPECT_TRUE(log.codes.empty());
    node.removeParameter(p);
    EXPECT_EQ(node.parameterValue(5), QVariant());
    EXPECT_EQ(node.parameterPort(5, InputDirection), nullptr);
    EXPECT_EQ(log.codes.back(), int(Modified));
    // ParameterErased may stand anywhere before the end; only the closing Modified has a fixed
    // place.
    EXPECT_NE(std::find(log.codes.begin(), log.codes.end(), int(ParameterErased)), log.codes.end());
    // The node no longer owns p after the removal, so the test deletes it.
    delete p;
    node.removeEventListener(&log);
}

TEST(NodeCopy, CopyTakesTheIdAndKeepsVersionAndPrerequisites)
{
    Node source("krel.test.node", 0);
    source.init();
    source.setName(QStringLiteral("Source"));
    auto* p = new PointDParameter(5, point_d(1, 2), 2);
    p->setCanLinkValues(true);
    source.addExposedParameter(p);
    source.createParameterTrack(5)->insertKeyAtFrame(QVariant::fromValue(point_d(3, 4)), 2, SplinePoint::Linear);
    source.setVariable("k", 3);
    source.addPrerequisite(GraphAddress(QUuid::createUuid(), GraphAddress::NodeType));
    source.setVersion(4);

    Node copy("krel.test.node", 0);
    // The copy gets a prerequisite and a version of its own that differ from the source's, so the
    // checks can tell "kept" from "taken over".
    const GraphAddress own(QUuid::createUuid(), GraphAddress::NodeType);
    copy.addPrerequisite(own);
    copy.setVersion(2);
    copy.copyFrom(source);
    EXPECT_EQ(copy.uniqueId(), source.uniqueId());
    EXPECT_EQ(copy.version(), 2u);
    EXPECT_EQ(copy.prerequisites(), QVector<GraphAddress>{own});
    EXPECT_EQ(copy.name(), QStringLiteral("Source"));
    EXPECT_EQ(copy.variable("k").toInt(), 3);
    auto* q = dynamic_cast<PointDParameter*>(copy.parameter(5));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_TRUE(q->canLinkValues());
    EXPECT_EQ(q->model(), &copy);
    // Parameters 0 and 5. The copy never ran init(), so its parameter 0 and that exposure come
    // from the source.
    EXPECT_EQ(copy.exposedParameters().size(), 2);
    ASSERT_NE(copy.parameterPort(5, InputDirection), nullptr);
    // Port and track must point at the copy's own parameter q. A pointer left on p would tie the
    // copy to the source's lifetime.
    EXPECT_EQ(copy.parameterPort(5, InputDirection)->data(), q);
    ASSERT_NE(copy.parameterTrack(5), nullptr);
    EXPECT_EQ(copy.parameterTrack(5)->parameter(), q);
    EXPECT_EQ(copy.parameterTrack(5)->keyCount(), 2);
}

TEST(NodeStructure, PortsTraversalAndAttributes)
{
    Node a("krel.test.a", 0);
    Node b("krel.test.b", 0);
    a.addDataPort(new Port(nullptr, DataRaster, 3, QStringLiteral("Input"), InputDirection));
    a.addDataPort(new Port(nullptr, DataGraphic, 4, QStringLiteral("Input 2"), InputDirection));
    EXPECT_TRUE(a.attributes() & Node::RasterInput);
    EXPECT_FALSE(a.attributes() & Node::VectorInput);
    // Without an output port the id is the largest 32-bit value, so 0 remains usable as a real
    // port id.
    EXPECT_EQ(a.defaultOutputPortId(), 0xFFFFFFFFu);
    EXPECT_EQ(a.defaultOutputDataType(), DataUnknown);
    EXPECT_FALSE(a.canEvaluate());
    b.addDataPort(new Port(nullptr, DataRaster, 1, QStringLiteral("Output"), OutputDirection));
    Port* out = b.defaultOutputPort();
    Port* in = a.defaultInputPort();
    out->addConnection(in);
    in->addConnection(out);
    EXPECT_EQ(b.nextCount(), 1u);
    EXPECT_EQ(b.nextNode(0), &a);
    EXPECT_EQ(b.nextNode(1), nullptr);
    EXPECT_EQ(a.previousNode(0), &b);
    EXPECT_EQ(a.connectedNodes(), QList<Node*>{&b});
    // dataPort() takes a port id, here 4, while the list is indexed by position, here 1.
    EXPECT_EQ(a.dataPort(4), a.dataInputPorts().at(1));
    EXPECT_EQ(a.findPortByUniqueId(out->uniqueId()), nullptr);
    EXPECT_EQ(b.findPortByUniqueId(out->uniqueId()), out);
    // Both nodes are on the stack and die one after the other, so the links are dropped while both
    // still exist.
    a.removeAllConnections();
    b.removeAllConnections();
}

TEST(NodeStructure, AddressesFollowGraphOrParent)
{
    auto* graph = new Graph("krel.test.graph", 0);
    // Takes ownership at once, so the graph is freed even when an ASSERT ends the test early.
    std::unique_ptr<Graph> owner(graph);
    auto* node = new Node("krel.test.node", 0);
    graph->insertNode(node);
    EXPECT_EQ(node->graph(), graph);
    EXPECT_EQ(node->topGraph(), graph);
    EXPECT_EQ(graph->topGraph(), graph);
    const GraphAddress a = node->address();
    ASSERT_EQ(a.size(), 2);
    // Addresses run from the outside in: the graph first, then the node.
    EXPECT_EQ(a.nodes()[0].id, graph->uniqueId());
    EXPECT_EQ(a.nodes()[1].id, node->uniqueId());
    EXPECT_EQ(graph->findNodeByUniqueId(node->uniqueId()), node);
    EXPECT_EQ(graph->findNodeByUniqueId(graph->uniqueId()), graph);

    Node loose("krel.test.node", 0);
    EXPECT_EQ(loose.topGraph(), nullptr);
    // A node without a graph still has an address, made of itself alone.
    EXPECT_EQ(loose.address().size(), 1);
}

TEST(NodeStructure, VariablesSelectionAndDebugForm)
{
    Node node("krel.test.node", 0);
    EventLog log;
    node.addEventListener(&log, "log");
    node.setVariable("v", 4);
    EXPECT_EQ(node.variable("v").toInt(), 4);
    EXPECT_EQ(node.variable("w", 9).toInt(), 9);
    node.removeVariable("v");
    EXPECT_FALSE(node.hasVariable("v"));
    node.setIsSelected(true);
    node.setIsSelected(true);
    node.setIsSelected(false);
    // Setting and removing "v" give a single VariableChanged between them, and selecting an
    // already selected node sends nothing.
    EXPECT_EQ(log.codes, (std::vector<int>{VariableChanged, NodeSelected, NodeDeselected}));
    node.removeEventListener(&log);

    node.setName(QStringLiteral("Star"));
    QString text;
    // The temporary QDebug writes its text out when destroyed at the end of this statement, so
    // text is complete on the next line. Only outer blanks are trimmed; the inner spacing must
    // match exactly.
    QDebug(&text) << node;
    EXPECT_EQ(text.trimmed(), QStringLiteral("( Node name: \"Star\"   type: \"krel.test.node\" )"));
}

} // namespace node_parameters_test

} // namespace krel
