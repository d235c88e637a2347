// What each kind is made of: its parameters, their ports and the roles the
// node answers for them, and its node record, which must read back into a
// node that writes the same bytes.

#include "calc_test_support.h"

#include "studio/parameters/parameter.h"

#include <QDataStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace krel {
namespace calc_records_test {

// Compares each kind with a hand-written table of its parameters, then writes its node record,
// reads it back and writes it again, expecting the same bytes. The table rows feed two
// parameterised tests, one for ports and roles and one for records; a separate test with its own
// rows covers kinds that carry graphics. The kinds must be registered before a node can be made
// from its id, so the fixture and the separate test do that first. Truncated records are also
// read, to see that a partial read can be cleaned up.
enum PortKind { NoPort, InAndOut, OutOnly };

// One expected parameter; its port kind also decides which role checks apply and whether the
// record test sets a value for it.
struct ParameterRow
{
    unsigned int id;
    DataType type;
    // OutOnly marks a computed result. Such a parameter is expected to read as read-only unless
    // the row lists it among the undriven outputs.
    PortKind ports;
};

// One expected kind. The last list has a default, so most rows stop after the animatable outputs.
struct KindRow
{
    // The full id given to makeKind and expected back from nodeType; its last part also names the
    // test.
    const char* id;
    std::vector<ParameterRow> parameters; // in the order init creates them
    // Only output-only parameters are looked up here. For the others the expected answer follows
    // from their type.
    std::vector<unsigned int> animatableOutputs;
    // Outputs that count as driven only while their port is connected.
    std::vector<unsigned int> undrivenOutputs = {};
};

// Adding a parameter to a kind means adding it to its row here, because the ids are compared as a
// complete set.
std::vector<KindRow> kinds()
{
    // The lists after the parameters are the animatable and then the undriven outputs. For
    // "numbers_to_transform" both name 6, so that output can be animated and is not read-only
    // while nothing is connected; "query_segment" does the same with 2 and 3.
    return {
        {"krel.plugin.node.spacing_calculator",
         {{2, DataDecimal, InAndOut}, {3, DataDecimal, InAndOut}, {4, DataPoint, InAndOut}, {5, DataDecimal, OutOnly}},
         {}},
        {"krel.plugin.node.compare",
         {{2, DataOption, InAndOut}, {3, DataDecimal, InAndOut}, {4, DataDecimal, InAndOut}, {5, DataBool, OutOnly}},
         {}},
        {"krel.plugin.node.invert_bool", {{2, DataBool, InAndOut}, {3, DataBool, OutOnly}}, {3}},
        {"krel.plugin.node.math_constants",
         {{2, DataOption, NoPort}, {3, DataDecimal, NoPort}, {4, DataDecimal, OutOnly}},
         {4}},
        {"krel.plugin.node.arithmetic",
         {{2, DataOption, NoPort}, {3, DataDecimal, InAndOut}, {4, DataDecimal, InAndOut}, {5, DataDecimal, OutOnly}},
         {5}},
        {"krel.plugin.node.absolute", {{2, DataDecimal, InAndOut}, {3, DataDecimal, OutOnly}}, {3}},
        {"krel.plugin.node.negate", {{2, DataDecimal, InAndOut}, {3, DataDecimal, OutOnly}}, {3}},
        {"krel.plugin.node.random_number",
         {{2, DataInteger, InAndOut},
          {3, DataInteger, NoPort},
          {4, DataDecimal, NoPort},
          {5, DataDecimal, NoPort},
          {6, DataCurve, NoPort},
          {7, DataDecimal, OutOnly}},
         {}},
        {"krel.plugin.node.clamp_number",
         {{5, DataOption, NoPort},
          {3, DataDecimal, NoPort},
          {4, DataDecimal, NoPort},
          {2, DataDecimal, InAndOut},
          {6, DataDecimal, OutOnly}},
         {}},
        {"krel.plugin.node.blend_number",
         {{2, DataDecimal, InAndOut}, {3, DataDecimal, InAndOut}, {4, DataDecimal, InAndOut}, {5, DataDecimal, OutOnly}},
         {}},
        {"krel.plugin.node.remap_number",
         {{2, DataDecimal, InAndOut},
          {3, DataDecimal, NoPort},
          {4, DataDecimal, NoPort},
          {5, DataDecimal, NoPort},
          {6, DataDecimal, NoPort},
          {7, DataCurve, NoPort},
          {8, DataDecimal, OutOnly}},
         {}},
        {"krel.plugin.node.round_number",
         {{2, DataDecimal, InAndOut},
          {3, DataDecimal, NoPort},
          {5, DataDecimal, NoPort},
          {4, DataOption, NoPort},
          {6, DataDecimal, OutOnly}},
         {}},
        {"krel.plugin.node.trigonometry",
         {{2, DataOption, NoPort}, {4, DataDecimal, NoPort}, {3, DataDecimal, InAndOut}, {5, DataDecimal, OutOnly}},
         {}},
        {"krel.plugin.node.number_to_text",
         {{2, DataDecimal, InAndOut}, {3, DataOption, NoPort}, {4, DataInteger, NoPort}, {5, DataText, OutOnly}},
         {}},
        {"krel.plugin.node.gradient", {{2, DataGradient, InAndOut}, {3, DataDecimal, InAndOut}, {4, DataColor, OutOnly}}, {}},
        {"krel.plugin.node.color_variant",
         {{2, DataInteger, InAndOut},
          {3, DataColor, InAndOut},
          {4, DataDecimal, InAndOut},
          {5, DataDecimal, InAndOut},
          {6, DataDecimal, InAndOut},
          {7, DataDecimal, InAndOut},
          {8, DataColor, OutOnly}},
         {}},
        {"krel.plugin.node.color_from_hsv",
         {{2, DataDecimal, InAndOut},
          {3, DataDecimal, InAndOut},
          {4, DataDecimal, InAndOut},
          {5, DataDecimal, InAndOut},
          {6, DataColor, OutOnly}},
         {}},
        {"krel.plugin.node.color_to_hsv",
         {{6, DataColor, InAndOut},
          {2, DataDecimal, OutOnly},
          {3, DataDecimal, OutOnly},
          {4, DataDecimal, OutOnly},
          {5, DataDecimal, OutOnly}},
         {}},
        {"krel.plugin.node.blend_color",
         {{2, DataColor, InAndOut}, {3, DataColor, InAndOut}, {4, DataDecimal, InAndOut}, {5, DataColor, OutOnly}},
         {}},
        {"krel.plugin.node.numbers_to_point",
         {{2, DataDecimal, InAndOut}, {3, DataDecimal, InAndOut}, {4, DataPoint, OutOnly}},
         {}},
        {"krel.plugin.node.numbers_to_transform",
         {{2, DataPoint, InAndOut},
          {3, DataPoint, InAndOut},
          {5, DataPoint, InAndOut},
          {4, DataDecimal, InAndOut},
          {6, DataTransform, OutOnly}},
         {6},
         {6}},
        {"krel.plugin.node.point_arithmetic",
         {{2, DataOption, InAndOut}, {3, DataPoint, InAndOut}, {4, DataPoint, InAndOut}, {5, DataPoint, OutOnly}},
         {}},
        {"krel.plugin.node.distance", {{2, DataPoint, InAndOut}, {3, DataPoint, InAndOut}, {4, DataDecimal, OutOnly}}, {}},
        {"krel.plugin.node.look_at", {{2, DataPoint, InAndOut}, {3, DataPoint, InAndOut}, {4, DataDecimal, OutOnly}}, {}},
        {"krel.plugin.node.point_to_numbers",
         {{2, DataPoint, InAndOut}, {3, DataDecimal, OutOnly}, {4, DataDecimal, OutOnly}},
         {}},
        {"krel.plugin.node.offset_point",
         {{2, DataPoint, InAndOut}, {3, DataDecimal, InAndOut}, {4, DataDecimal, InAndOut}, {5, DataPoint, OutOnly}},
         {}},
        {"krel.plugin.node.query_segment",
         {{2, DataDecimal, OutOnly}, {3, DataInteger, OutOnly}, {5, DataInteger, NoPort}},
         {2, 3},
         {2, 3}},
    };
}

// The rows hold plain data and no nodes, so the table can be built before the kinds are
// registered.
class Kind : public ::testing::TestWithParam<KindRow>
{
protected:
    void SetUp() override { test::ensureCalcKinds(); }
};

// GoogleTest allows no dots in a test name, so only the part after the last one is used:
// "krel.plugin.node.negate" becomes "negate". Two ids with the same last part would clash within
// this suite. An id without a dot is kept whole, since npos + 1 wraps to 0.
std::string rowName(const ::testing::TestParamInfo<KindRow>& info)
{
    std::string name = info.param.id;
    name = name.substr(name.rfind('.') + 1);
    return name;
}

TEST_P(Kind, ParametersPortsAndRoles)
{
    const KindRow& row = GetParam();
    // makeKind returns a bare pointer; the unique_ptr takes it at once, so a failing assertion
    // further down does not leak the node.
    std::unique_ptr<Node> node(Node::makeKind(row.id, true));
    ASSERT_NE(node, nullptr);
    // Masked, so that only this one bit is required and other attributes may differ between kinds.
    EXPECT_EQ(node->attributes() & 0x8000, 0x8000);
    EXPECT_FALSE(node->isTimeDependent());
    EXPECT_EQ(node->parameterPort(Node::SelfParameter, OutputDirection), nullptr);
    EXPECT_TRUE(node->variable("krel.diagram.node.showParams").toBool());

    std::vector<unsigned int> ids;
    // Ids below 2 are not listed in the table and are left out, so the rows describe only what
    // starts at 2.
    for (Parameter* p : node->parameters())
        if (p->id() >= 2)
            ids.push_back(p->id());
    std::vector<unsigned int> expectedIds;
    for (const ParameterRow& p : row.parameters)
        expectedIds.push_back(p.id);
    // Both lists are sorted because only the set of ids is compared. For "clamp_number" the row
    // runs 5, 3, 4, 2, 6 and becomes 2 to 6. A missing, extra or repeated id still fails.
    std::sort(ids.begin(), ids.end());
    std::sort(expectedIds.begin(), expectedIds.end());
    EXPECT_EQ(ids, expectedIds);

    for (const ParameterRow& p : row.parameters) {
        // Adds the parameter id to any failure inside the loop, where the checks would otherwise
        // look alike for each parameter.
        SCOPED_TRACE(p.id);
        Parameter* parameter = node->parameter(p.id);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->parameterType(), p.type);
        // The whole value is compared and not a single bit, so an additional flag set during
        // creation fails too.
        EXPECT_EQ(parameter->dirty(), 0x82u);
        const bool in = node->parameterPort(p.id, InputDirection) != nullptr;
        const bool out = node->parameterPort(p.id, OutputDirection) != nullptr;
        // Comparing booleans checks both directions: a missing port fails, and so does an
        // unexpected one. The table has no entry for an input without an output.
        EXPECT_EQ(in, p.ports == InAndOut);
        EXPECT_EQ(out, p.ports != NoPort);
        // The node stands alone with nothing connected, so this is the answer without any link.
        const bool driven = node->parameterData(p.id, Parameter::ReadOnlyRole).toBool();
        const bool undriven = std::find(row.undrivenOutputs.begin(), row.undrivenOutputs.end(), p.id)
                              != row.undrivenOutputs.end();
        // For example, 5 of "arithmetic" must be read-only, while 6 of "numbers_to_transform" is
        // output-only as well but must not be.
        EXPECT_EQ(driven, p.ports == OutOnly && !undriven);
        EXPECT_FALSE(node->parameterData(p.id, Parameter::NameRole).toString().isEmpty());
        if (p.ports == OutOnly) {
            const bool animatable = node->parameterData(p.id, Parameter::AnimatableRole).toBool();
            const bool expected = std::find(row.animatableOutputs.begin(), row.animatableOutputs.end(), p.id)
                                  != row.animatableOutputs.end();
            EXPECT_EQ(animatable, expected);
        } else {
            // Curves and gradients have no channels to key.
            EXPECT_EQ(node->parameterData(p.id, Parameter::AnimatableRole).toBool(),
                      p.type != DataCurve && p.type != DataGradient);
        }
    }
}

// Streams the node through its pointer, the same form the reading side uses. Both sides keep the
// default stream version, so the bytes of two calls can be compared directly.
QByteArray recordOf(Node* node)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << node;
    return bytes;
}

TEST_P(Kind, RecordReadsBackToTheSameBytes)
{
    const KindRow& row = GetParam();
    std::unique_ptr<Node> node(Node::makeKind(row.id, true));
    ASSERT_NE(node, nullptr);
    // Values away from the defaults, so that reading must restore them.
    for (const ParameterRow& p : row.parameters) {
        // Outputs are results and not settings, so no value is stored in them.
        if (p.ports == OutOnly)
            continue;
        // Adding the id gives each decimal its own value, such as 5.25 for 2 and 6.25 for 3, so
        // two fields swapped on reading would show. Points, colours, curves and gradients keep
        // their defaults.
        if (p.type == DataDecimal)
            node->setParameterValue(p.id, 3.25 + p.id);
        else if (p.type == DataInteger || p.type == DataOption)
            node->setParameterValue(p.id, 2);
        else if (p.type == DataBool)
            node->setParameterValue(p.id, true);
    }
    const QByteArray bytes = recordOf(node.get());
    // Stops here if nothing was written, as the truncation loop below would then have no lengths
    // to try.
    ASSERT_FALSE(bytes.isEmpty());

    QDataStream in(bytes);
    // Starts as null so that the assertion below can tell a node that was read from none at all.
    Node* read = nullptr;
    in >> read;
    // Ownership is taken before the status is checked, so a failed read that still produced a node
    // does not leak it.
    std::unique_ptr<Node> copy(read);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->nodeType(), QByteArray(row.id));
    // Writing the copy again compares everything in the record, including parts the table does not
    // list.
    EXPECT_EQ(recordOf(copy.get()), bytes);
    for (const ParameterRow& p : row.parameters) {
        // Needed besides the bytes, which show only what the record contains: a value never
        // written would leave them equal. The comparison is with the first node and not with the
        // number set above, so a value the parameter adjusted on setting does not matter.
        EXPECT_EQ(copy->parameterValue(p.id), node->parameterValue(p.id)) << p.id;
        const bool in = copy->parameterPort(p.id, InputDirection) != nullptr;
        const bool out = copy->parameterPort(p.id, OutputDirection) != nullptr;
        EXPECT_EQ(in, p.ports == InAndOut) << p.id;
        EXPECT_EQ(out, p.ports != NoPort) << p.id;
    }

    // Every shorter record fails cleanly.
    for (int size = 0; size < bytes.size(); size += 7) {
        // Takes lengths 0, 7, 14 and so on, always short of the full record. Nothing is asserted
        // about the result; the test relies on the read returning and the delete working.
        QDataStream cut(bytes.left(size));
        // Has to start as null: if the read stores nothing, the delete below then does nothing.
        Node* partial = nullptr;
        cut >> partial;
        delete partial;
    }
}

// Runs both tests of the fixture for each row, so a new row gets the role checks and the record
// check together.
INSTANTIATE_TEST_SUITE_P(Kinds, Kind, ::testing::ValuesIn(kinds()), rowName);

} // namespace calc_records_test
} // namespace krel

namespace krel {
namespace calc_records_test {

// The kinds that work on graphics: their data ports, the output-only ports
// of their results, and records that read back byte for byte, settings and
// long patterns included.
TEST(VectorKinds, PortsAndRecordsReadBack)
{
    // This test has no fixture to register the kinds for it.
    test::ensureCalcKinds();
    struct Row
    {
        const char* id;
        // May be empty, in which case the port loop below checks nothing, as for "query_point".
        std::vector<unsigned int> outputOnly;
        // Set on the node before writing and expected back unchanged from the copy, so a row may
        // only use values its parameters accept as they are.
        std::vector<std::pair<unsigned int, QVariant>> values;
    };
    // The pattern row includes a range up to the largest 32-bit int and a descending range, "9-5".
    // Both must come back as the text that was entered, neither expanded nor put in order.
    const Row rows[] = {
        {"krel.plugin.node.query_point", {}, {}},
        {"krel.plugin.node.point_on_path", {4, 5, 6}, {{7, 3}, {8, 62.5}}},
        {"krel.plugin.node.query_segment", {2, 3}, {{5, 4}}},
        {"krel.plugin.param.node.mask_pattern",
         {},
         {{5, QStringLiteral("0-2147483647 3 9-5")}, {6, 3}, {3, true}, {4, QStringLiteral("picked")}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        std::unique_ptr<Node> node(Node::makeKind(row.id, true));
        ASSERT_NE(node, nullptr);
        // These two assert instead of expect because the ports are dereferenced right after.
        ASSERT_NE(node->dataPort(0), nullptr);
        ASSERT_NE(node->dataPort(1), nullptr);
        EXPECT_EQ(node->dataPort(0)->dataType(), DataGraphic);
        EXPECT_EQ(node->dataPort(1)->dataType(), DataGraphic);
        for (unsigned int id : row.outputOnly) {
            // Both directions are checked, since an output-only parameter must offer its result
            // and accept no link.
            EXPECT_NE(node->parameterPort(id, OutputDirection), nullptr) << id;
            EXPECT_EQ(node->parameterPort(id, InputDirection), nullptr) << id;
        }
        for (const Parameter* p : node->parameters()) {
            // Leaves out the ids below 2, as the parameter test above does.
            if (p->id() >= 2) {
                EXPECT_FALSE(node->parameterData(p->id(), Parameter::NameRole).toString().isEmpty()) << p->id();
            }
        }
        for (const auto& v : row.values)
            node->setParameterValue(v.first, v.second);
        const QByteArray bytes = recordOf(node.get());
        QDataStream in(bytes);
        Node* read = nullptr;
        in >> read;
        std::unique_ptr<Node> copy(read);
        ASSERT_EQ(in.status(), QDataStream::Ok);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(recordOf(copy.get()), bytes);
        // Compares with the row's literal and not with the first node, so a value changed on
        // setting would fail here even though the bytes agree.
        for (const auto& v : row.values)
            EXPECT_EQ(copy->parameterValue(v.first), v.second) << v.first;
        // A step of 5 cuts these records at other places than the step of 7 used above.
        for (int size = 0; size < bytes.size(); size += 5) {
            QDataStream cut(bytes.left(size));
            Node* partial = nullptr;
            cut >> partial;
            delete partial;
        }
    }
}

} // namespace calc_records_test
} // namespace krel
