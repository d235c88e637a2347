// The plug-in's kinds evaluated in graphs on the evaluation pool: each
// case sets a node's parameters, runs a pass and reads the result from the
// node's cache.

#include "calc_test_support.h"

#include "plugins/calc/nodes/absolute_value_node.h"
#include "plugins/calc/nodes/arithmetic_node.h"
#include "plugins/calc/nodes/blend_number_node.h"
#include "plugins/calc/nodes/clamp_number_node.h"
#include "plugins/calc/nodes/compare_node.h"
#include "plugins/calc/nodes/invert_bool_node.h"
#include "plugins/calc/nodes/math_constants_node.h"
#include "plugins/calc/nodes/negate_node.h"
#include "plugins/calc/nodes/number_to_text_node.h"
#include "plugins/calc/nodes/random_number_node.h"
#include "plugins/calc/nodes/remap_number_node.h"
#include "plugins/calc/nodes/round_number_node.h"
#include "plugins/calc/nodes/spacing_calculator_node.h"
#include "plugins/calc/nodes/trigonometry_node.h"
#include "kernel/geometry/primitives.h"

#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace krel {
namespace calc_nodes_test {

// Runs single calculation nodes and small chains of them, and compares what each pass leaves in
// the evaluation cache with known answers. Two tables drive most of it: one pairs parameter values
// with an expected result, the other puts a mode outside the list into the cache after a valid
// pass. Further tests cover random seeds and links between nodes. Parameters are addressed by
// number, so the tables depend on the ids each kind uses. A case builds its own graph, adds nodes,
// sets values, runs, and only then reads results, since changed values show up in the cache after
// a pass.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One row of the evaluation table. An id missing from the values keeps the default the node was
// initialised with, so a row can test a default by leaving it out.
struct KindCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    std::string name;
    // A factory and not a node: the table is built while tests are registered, and each test needs
    // a fresh node of its own.
    std::function<Node*()> make;
    std::vector<std::pair<unsigned int, QVariant>> values;
    unsigned int output;
    // Its type selects the comparison in expectSame: a double is compared within a tolerance,
    // anything else by equality. Write 5.0 and not 5 for a numeric result.
    QVariant expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase. Without it a failure would print the raw bytes of the row.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

// The returned function makes a new node on each call and hands back a bare pointer. The tests
// pass that pointer to the graph and never delete it themselves.
template <class Kind>
std::function<Node*()> kind()
{
    return [] { return new Kind(); };
}

using V = std::vector<std::pair<unsigned int, QVariant>>;

std::vector<KindCase> kindCases()
{
    // Mode is 2, the operands are 3 and 4, the result 5. Dividing by zero of either sign, or
    // taking the remainder, must give positive 0.0 and not infinity, while a not-a-number divisor
    // still comes through. The remainder takes the sign of the first operand: -7 by 3 leaves -1,
    // not 2.
    const auto arithmetic = kind<calc::ArithmeticNode>();
    // Mode is 5, the range 3 to 4, the input 2. With low 5 and high 2, limiting gives 2 for both 9
    // and -9. Looping up to 10 keeps 10 and sends 11 to 0; with low 4 and high 3 the length 3 - 4
    // + 1 is zero and the low end comes back. Ping-pong up to 10 repeats after 20: 15 is 5 past
    // the top and folds back to 5, and 25 is 5 into the next round.
    const auto clamp = kind<calc::ClampNumberNode>();
    // The step is 3, the mode 4, the offset 5. Halves go away from zero, so 2.5 gives 3 and -2.5
    // gives -3. Rounding 1.1 up in steps of 0.25 takes 4.4 steps to 5, hence 1.25. A step of zero
    // must give 0 instead of a division by zero.
    const auto round = kind<calc::RoundNumberNode>();
    // Modes 0 to 5 are less, less or equal, equal, unequal, greater or equal, greater. Equality is
    // exact: 0.1 + 0.2 differs from 0.3 in its last bits, so it counts as unequal. With
    // not-a-number on either side only "unequal" is true.
    const auto compare = kind<calc::CompareNode>();
    // Mode 0 floors, 1 rounds, 2 writes a decimal. The decimal rows leave id 4 at its default and
    // show three significant digits, which is why 1234.5 becomes 1.23e+03. The whole-number modes
    // must not pass through a 32-bit integer, or 1e20 and -3e10 would lose their digits, and they
    // have to spell out nan and inf.
    const auto text = kind<calc::NumberToTextNode>();
    // The default input range is 0 to 100 and the output 0 to 1, so 50 gives 0.5, and 150 is held
    // at 1. Turning either range round does not mirror the result: 25 still gives 0.25, not 0.75.
    // An input range of no length, 5 to 5, gives the start of the output range, here 2.
    const auto remap = kind<calc::RemapNumberNode>();
    // Each row reads name, factory, values, output id, expected result. Some lean on defaults:
    // blending 10 and 20 with no weight gives 15, and the constants node with nothing set gives
    // pi. The constant is scaled by id 3, so ln 10 with 2.0 gives about 4.605.
    return {
        {"add", arithmetic, V{{2, 0}, {3, 2.0}, {4, 3.0}}, 5, 5.0},
        {"subtract", arithmetic, V{{2, 1}, {3, 2.0}, {4, 3.0}}, 5, -1.0},
        {"multiply", arithmetic, V{{2, 2}, {3, 2.0}, {4, 3.0}}, 5, 6.0},
        {"divide", arithmetic, V{{2, 3}, {3, 7.0}, {4, 2.0}}, 5, 3.5},
        {"divide_by_zero", arithmetic, V{{2, 3}, {3, 7.0}, {4, 0.0}}, 5, 0.0},
        {"divide_by_negative_zero", arithmetic, V{{2, 3}, {3, 7.0}, {4, -0.0}}, 5, 0.0},
        {"remainder_by_zero", arithmetic, V{{2, 4}, {3, 7.0}, {4, 0.0}}, 5, 0.0},
        {"remainder_keeps_sign_of_a", arithmetic, V{{2, 4}, {3, -7.0}, {4, 3.0}}, 5, -1.0},
        {"divide_by_nan", arithmetic, V{{2, 3}, {3, 7.0}, {4, kNaN}}, 5, kNaN},
        {"negate_zero", kind<calc::NegateNode>(), V{{2, 0.0}}, 3, -0.0},
        {"negate", kind<calc::NegateNode>(), V{{2, -4.5}}, 3, 4.5},
        {"absolute_negative_zero", kind<calc::AbsoluteValueNode>(), V{{2, -0.0}}, 3, 0.0},
        {"absolute", kind<calc::AbsoluteValueNode>(), V{{2, -4.5}}, 3, 4.5},
        {"blend_default_is_mean", kind<calc::BlendNumberNode>(), V{{2, 10.0}, {3, 20.0}}, 5, 15.0},
        {"blend_zero_is_a", kind<calc::BlendNumberNode>(), V{{2, 10.0}, {3, 20.0}, {4, 0.0}}, 5, 10.0},
        {"blend_hundred_is_b", kind<calc::BlendNumberNode>(), V{{2, 10.0}, {3, 20.0}, {4, 100.0}}, 5, 20.0},
        {"limit_max_wins", clamp, V{{5, 0}, {3, 5.0}, {4, 2.0}, {2, 9.0}}, 6, 2.0},
        {"limit_max_wins_low", clamp, V{{5, 0}, {3, 5.0}, {4, 2.0}, {2, -9.0}}, 6, 2.0},
        {"loop_11", clamp, V{{5, 1}, {4, 10.0}, {2, 11.0}}, 6, 0.0},
        {"loop_10", clamp, V{{5, 1}, {4, 10.0}, {2, 10.0}}, 6, 10.0},
        {"loop_10_5", clamp, V{{5, 1}, {4, 10.0}, {2, 10.5}}, 6, 9.5},
        {"loop_below", clamp, V{{5, 1}, {4, 10.0}, {2, -1.0}}, 6, 10.0},
        {"loop_empty_modulus", clamp, V{{5, 1}, {3, 4.0}, {4, 3.0}, {2, 7.0}}, 6, 4.0},
        {"ping_pong_5", clamp, V{{5, 2}, {4, 10.0}, {2, 5.0}}, 6, 5.0},
        {"ping_pong_15", clamp, V{{5, 2}, {4, 10.0}, {2, 15.0}}, 6, 5.0},
        {"ping_pong_20", clamp, V{{5, 2}, {4, 10.0}, {2, 20.0}}, 6, 0.0},
        {"ping_pong_25", clamp, V{{5, 2}, {4, 10.0}, {2, 25.0}}, 6, 5.0},
        {"ping_pong_below", clamp, V{{5, 2}, {4, 10.0}, {2, -15.0}}, 6, 5.0},
        {"ping_pong_empty_range", clamp, V{{5, 2}, {3, 3.0}, {4, 3.0}, {2, 8.0}}, 6, 3.0},
        {"round_target_zero", round, V{{2, 7.3}, {3, 0.0}, {4, 1}}, 6, 0.0},
        {"round_half_up", round, V{{2, 2.5}}, 6, 3.0},
        {"round_half_down", round, V{{2, -2.5}}, 6, -3.0},
        {"round_up_quarter", round, V{{2, 1.1}, {3, 0.25}, {4, 1}}, 6, 1.25},
        {"round_down", round, V{{2, 1.9}, {4, 2}}, 6, 1.0},
        {"round_offset", round, V{{2, 1.2}, {5, 0.5}}, 6, 1.5},
        {"constant_ln10", kind<calc::MathConstantsNode>(), V{{2, 13}, {3, 2.0}}, 4, 4.605170185988092},
        {"constant_pi", kind<calc::MathConstantsNode>(), V{}, 4, 3.141592653589793},
        {"remap_middle", remap, V{{2, 50.0}}, 8, 0.5},
        {"remap_above", remap, V{{2, 150.0}}, 8, 1.0},
        {"remap_below", remap, V{{2, -10.0}}, 8, 0.0},
        {"remap_reversed_input", remap, V{{2, 25.0}, {3, 100.0}, {4, 0.0}}, 8, 0.25},
        {"remap_reversed_output", remap, V{{2, 25.0}, {5, 1.0}, {6, 0.0}}, 8, 0.25},
        {"remap_empty_input", remap, V{{2, 25.0}, {3, 5.0}, {4, 5.0}, {5, 2.0}, {6, 3.0}}, 8, 2.0},
        {"sine", kind<calc::TrigonometryNode>(), V{{3, kPi / 2}, {4, 2.0}}, 5, 2.0},
        {"cosine", kind<calc::TrigonometryNode>(), V{{2, 1}, {3, 0.0}, {4, 3.0}}, 5, 3.0},
        {"spacing", kind<calc::SpacingCalculatorNode>(), V{{2, 50.0}, {3, 20.0}, {4, QVariant::fromValue(point_d(3, 7))}},
         5, 30.0},
        {"compare_no_tolerance", compare, V{{2, 2}, {3, 0.1 + 0.2}, {4, 0.3}}, 5, false},
        {"compare_unequal", compare, V{{2, 3}, {3, 0.1 + 0.2}, {4, 0.3}}, 5, true},
        {"compare_nan_less", compare, V{{2, 0}, {3, kNaN}, {4, 1.0}}, 5, false},
        {"compare_nan_less_equal", compare, V{{2, 1}, {3, kNaN}, {4, 1.0}}, 5, false},
        {"compare_nan_equal", compare, V{{2, 2}, {3, kNaN}, {4, kNaN}}, 5, false},
        {"compare_nan_unequal", compare, V{{2, 3}, {3, kNaN}, {4, kNaN}}, 5, true},
        {"compare_nan_greater_equal", compare, V{{2, 4}, {3, 1.0}, {4, kNaN}}, 5, false},
        {"compare_nan_greater", compare, V{{2, 5}, {3, 1.0}, {4, kNaN}}, 5, false},
        {"invert_false", kind<calc::InvertBoolNode>(), V{{2, false}}, 3, true},
        {"invert_true", kind<calc::InvertBoolNode>(), V{{2, true}}, 3, false},
        {"floored_negative", text, V{{2, -2.5}, {3, 0}}, 5, QStringLiteral("-3")},
        {"rounded_negative", text, V{{2, -2.5}, {3, 1}}, 5, QStringLiteral("-3")},
        {"floored", text, V{{2, 2.5}, {3, 0}}, 5, QStringLiteral("2")},
        {"rounded", text, V{{2, 2.5}, {3, 1}}, 5, QStringLiteral("3")},
        {"rounded_below_half", text, V{{2, 2.4999}, {3, 1}}, 5, QStringLiteral("2")},
        {"decimal_pi", text, V{{2, 3.14159}, {3, 2}}, 5, QStringLiteral("3.14")},
        {"decimal_exponent", text, V{{2, 1234.5}, {3, 2}}, 5, QStringLiteral("1.23e+03")},
        {"decimal_half", text, V{{2, 0.5}, {3, 2}}, 5, QStringLiteral("0.5")},
        {"decimal_hundred", text, V{{2, 100.0}, {3, 2}}, 5, QStringLiteral("100")},
        {"decimal_small", text, V{{2, 0.00001}, {3, 2}}, 5, QStringLiteral("1e-05")},
        {"floored_beyond_32_bits", text, V{{2, 1e20}, {3, 0}}, 5, QStringLiteral("100000000000000000000")},
        {"rounded_beyond_32_bits", text, V{{2, -3e10}, {3, 1}}, 5, QStringLiteral("-30000000000")},
        {"floored_nan", text, V{{2, kNaN}, {3, 0}}, 5, QStringLiteral("nan")},
        {"rounded_infinity", text, V{{2, kInf}, {3, 1}}, 5, QStringLiteral("inf")},
        {"floored_negative_infinity", text, V{{2, -kInf}, {3, 0}}, 5, QStringLiteral("-inf")},
        {"decimal_nan", text, V{{2, kNaN}, {3, 2}}, 5, QStringLiteral("nan")},
    };
}

// Holds no state: graph and node are built inside the test, so no row can see values left by
// another.
class KindEvaluation : public ::testing::TestWithParam<KindCase>
{
};

// Doubles compare bit for bit where signs of zero or not-a-number matter.
void expectSame(const QVariant& actual, const QVariant& expected)
{
    if (expected.userType() == QMetaType::Double) {
        ASSERT_EQ(actual.userType(), QMetaType::Double) << actual.typeName();
        const double a = actual.toDouble();
        const double e = expected.toDouble();
        // Not-a-number is unequal to itself, so the near comparison below would fail even for the
        // right answer.
        if (std::isnan(e)) {
            EXPECT_TRUE(std::isnan(a)) << a;
            return;
        }
        EXPECT_NEAR(a, e, 1e-12);
        // Zero and negative zero are equal to the check above. Only the sign bit tells the
        // "negate_zero" result, -0.0, from a plain 0.0.
        EXPECT_EQ(std::signbit(a), std::signbit(e)) << a;
        return;
    }
    EXPECT_EQ(actual, expected);
}

TEST_P(KindEvaluation, WritesTheResultIntoTheCache)
{
    const KindCase& c = GetParam();
    test::CalcGraph g;
    Node* node = c.make();
    // The parameters come from init, so it has to run before any value is set.
    node->init();
    g.add(node);
    // Values no parameter takes as they are (not-a-number, infinities)
    // reach the cache as a stored or driven value would.
    auto finite = [](const QVariant& v) {
        // Only doubles can be non-finite; integers, booleans, texts and points pass straight
        // through to setParameterValue.
        return v.userType() != QMetaType::Double || std::isfinite(v.toDouble());
    };
    for (const auto& v : c.values)
        if (finite(v.second))
            node->setParameterValue(v.first, v.second);
    // In "compare_nan_less", 1.0 is set on the node by the loop above and the not-a-number goes
    // into the cache here, ahead of the pass that reads it.
    for (const auto& v : c.values)
        if (!finite(v.second))
            g.setCacheValue(node, v.first, v.second);
    ASSERT_TRUE(g.run());
    expectSame(g.result(node, c.output), c.expected);
    // The node's own output parameter keeps its default: results live in
    // the cache only.
    const QVariant own = node->parameterValue(c.output);
    // Boolean and text outputs are left out, as the 0.0 checked here is the default of the decimal
    // ones.
    if (own.userType() == QMetaType::Double) {
        EXPECT_EQ(own.toDouble(), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindEvaluation, ::testing::ValuesIn(kindCases()),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// A mode outside the list, reaching the cache through a driven or stored
// value, writes nothing (arithmetic, round, compare) or a neutral result.
struct StrayModeCase
{
    std::string name;
    std::function<Node*()> make;
    // Differs between kinds: 2 for arithmetic, 4 for rounding, 5 for clamping.
    unsigned int modeId;
    // Used for a first pass, which puts a real result into the cache for the stray mode to keep or
    // replace.
    int validMode;
    int strayMode;
    unsigned int output;
    // True if the earlier result must survive the stray mode, false if the neutral value must
    // replace it.
    bool keeps;
    // Read only when keeps is false; the other rows leave it empty.
    QVariant neutral;
};

class StrayMode : public ::testing::TestWithParam<StrayModeCase>
{
};

TEST_P(StrayMode, KeepsThePreviousResultOrGivesTheNeutralOne)
{
    const StrayModeCase& c = GetParam();
    test::CalcGraph g;
    Node* node = c.make();
    node->init();
    g.add(node);
    // Gives the decimal inputs a value so that the first result is not zero by chance: multiplying
    // gives 2 * 2 = 4. With a first result of 0, a kept value and a neutral one would look alike.
    // The mode itself and parameters of other types are skipped.
    for (unsigned int id : {2u, 3u, 4u})
        if (node->parameter(id) && id != c.modeId && node->parameter(id)->parameterType() == DataDecimal)
            node->setParameterValue(id, 2.0);
    node->setParameterValue(c.modeId, c.validMode);
    ASSERT_TRUE(g.run());
    const QVariant before = g.result(node, c.output);
    // Goes into the cache and not through setParameterValue, so the node's own mode stays valid
    // and only the evaluation meets the stray one.
    g.setCacheValue(node, c.modeId, QVariant(c.strayMode));
    ASSERT_TRUE(g.run());
    if (c.keeps)
        EXPECT_EQ(g.result(node, c.output), before);
    else
        EXPECT_EQ(g.result(node, c.output), c.neutral);
}

// The stray modes include numbers just outside the list: arithmetic uses 0 to 4, so 5 and -1 are
// tried. In "arithmetic_5" the valid pass multiplies 2 by 2, and the second pass must still show
// 4.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StrayMode,
    ::testing::Values(StrayModeCase{"arithmetic_5", kind<calc::ArithmeticNode>(), 2, 2, 5, 5, true, {}},
                      StrayModeCase{"arithmetic_minus_1", kind<calc::ArithmeticNode>(), 2, 2, -1, 5, true, {}},
                      StrayModeCase{"round_3", kind<calc::RoundNumberNode>(), 4, 0, 3, 6, true, {}},
                      StrayModeCase{"compare_7", kind<calc::CompareNode>(), 2, 4, 7, 5, true, {}},
                      StrayModeCase{"clamp_3", kind<calc::ClampNumberNode>(), 5, 0, 3, 6, false, QVariant(0.0)},
                      StrayModeCase{"constants_14", kind<calc::MathConstantsNode>(), 2, 0, 14, 4, false, QVariant(0.0)},
                      StrayModeCase{"constants_minus_1", kind<calc::MathConstantsNode>(), 2, 0, -1, 4, false,
                                    QVariant(0.0)},
                      StrayModeCase{"trigonometry_3", kind<calc::TrigonometryNode>(), 2, 0, 3, 5, false, QVariant(0.0)},
                      StrayModeCase{"text_3", kind<calc::NumberToTextNode>(), 3, 2, 3, 5, false, QVariant(QString())}),
    [](const ::testing::TestParamInfo<StrayModeCase>& info) { return info.param.name; });

TEST(RandomNumber, SameSeedsGiveTheSameNumberOnEveryPassAndFrame)
{
    test::CalcGraph g;
    auto* node = g.add<calc::RandomNumberNode>();
    auto* twin = g.add<calc::RandomNumberNode>();
    // Both seeds are fixed on both nodes, because a new node draws its own value for id 3 and the
    // two would otherwise differ.
    for (Node* n : {static_cast<Node*>(node), static_cast<Node*>(twin)}) {
        n->setParameterValue(2, 0);
        n->setParameterValue(3, 0);
    }
    ASSERT_TRUE(g.run());
    const double first = g.result(node, 7).toDouble();
    // The twin alone would not notice a new way of turning seeds into numbers, since both nodes
    // would change together. This literal does, so it must change only if existing seeds are meant
    // to give other numbers.
    EXPECT_NEAR(first, 32.0797000861741, 1e-12);
    EXPECT_EQ(g.result(twin, 7).toDouble(), first);

    // Another seed gives another number; going back gives the first again.
    node->setParameterValue(2, 1);
    ASSERT_TRUE(g.run());
    EXPECT_NE(g.result(node, 7).toDouble(), first);
    node->setParameterValue(2, 0);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.result(node, 7).toDouble(), first);
    EXPECT_FALSE(node->isTimeDependent());
}

TEST(RandomNumber, ReversedRangeStaysInsideItAndSeedsWrap)
{
    test::CalcGraph g;
    auto* node = g.add<calc::RandomNumberNode>();
    // The range runs from 10 down to 0, so its first end is the larger one.
    node->setParameterValue(4, 10.0);
    node->setParameterValue(5, 0.0);
    // The largest int is used for both seeds, where combining them in plain int arithmetic would
    // overflow.
    for (int seed : {0, 1, 17, 123456, std::numeric_limits<int>::max()}) {
        node->setParameterValue(2, seed);
        node->setParameterValue(3, std::numeric_limits<int>::max());
        ASSERT_TRUE(g.run());
        const double v = g.result(node, 7).toDouble();
        // The bounds are uneven on purpose of the range: its start, 10, may be drawn, but its far
        // end, 0, may not.
        EXPECT_GT(v, 0.0) << seed;
        EXPECT_LE(v, 10.0) << seed;
    }
}

TEST(RandomNumber, EachNewNodeDrawsItsGlobalSeed)
{
    // No CalcGraph is made in this test, so the kinds are set up by hand first.
    test::ensureCalcKinds();
    QSet<int> seen;
    for (int i = 0; i < 20; ++i) {
        calc::RandomNumberNode node;
        node.init();
        const int seed = node.parameterValue(3).toInt();
        EXPECT_GE(seed, 0);
        EXPECT_LE(seed, 9999999);
        seen.insert(seed);
    }
    // Asks for two different seeds and not twenty, because separate draws may coincide by chance.
    EXPECT_GT(seen.size(), 1);
}

// Counts its passes, to see when the framework re-evaluates it.
class CountingBlend : public calc::BlendNumberNode
{
public:
    // Counts first and then leaves the work to the base class, so the results stay those of an
    // ordinary blend.
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        ++evaluations;
        calc::BlendNumberNode::evaluate(cache, context);
    }
    // Mutable because evaluate is const, and atomic because evaluation runs on pool threads while
    // the test reads the count.
    mutable std::atomic<int> evaluations{0};
};

TEST(Propagation, ADrivenParameterIsClampedByItsReceiverAndReEvaluatesOnChangeOnly)
{
    test::CalcGraph g;
    auto* source = g.add<calc::BlendNumberNode>();
    auto* receiver = g.add<CountingBlend>();
    source->setParameterValue(2, 0.0);
    source->setParameterValue(3, 300.0);
    receiver->setParameterValue(2, 0.0);
    receiver->setParameterValue(3, 10.0);
    // Links the source's result, 5, to the receiver's weight, 4, a percentage from 0 to 100.
    ASSERT_TRUE(g.drive(source, 5, receiver, 4));

    ASSERT_TRUE(g.run());
    // The source has no weight set and uses the default of 50 percent: halfway from 0 to 300 is
    // 150.
    EXPECT_EQ(g.result(source, 5).toDouble(), 150.0);
    // 150 reaches the bounded "Blend" as 100.
    EXPECT_EQ(g.result(receiver, 4).toDouble(), 100.0);
    EXPECT_EQ(g.result(receiver, 5).toDouble(), 10.0);
    // The count is remembered instead of expected to be one; the later checks rest on the
    // difference alone.
    const int passes = receiver->evaluations.load();
    EXPECT_GE(passes, 1);

    // 200 is still clamped to 100: the receiver has nothing new to do.
    source->setParameterValue(3, 400.0);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.result(source, 5).toDouble(), 200.0);
    // The source did change, from 150 to 200, so this shows that the value after clamping decides
    // whether the receiver runs.
    EXPECT_EQ(receiver->evaluations.load(), passes);

    // 60 arrives as it is and is used.
    source->setParameterValue(3, 120.0);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.result(receiver, 4).toDouble(), 60.0);
    EXPECT_EQ(g.result(receiver, 5).toDouble(), 6.0);
    // Exactly one more pass: 60 percent of the way from 0 to 10 gives the 6 above.
    EXPECT_EQ(receiver->evaluations.load(), passes + 1);
}

// Unlinked, a parameter is its node's own value again, not the last one
// it was handed: the picture and the editor show what is saved.
TEST(Propagation, AnUnlinkedParameterTakesItsNodesOwnValueAgain)
{
    test::CalcGraph g;
    auto* source = g.add<calc::BlendNumberNode>();
    auto* receiver = g.add<CountingBlend>();
    source->setParameterValue(2, 0.0);
    source->setParameterValue(3, 60.0);
    receiver->setParameterValue(2, 0.0);
    receiver->setParameterValue(3, 10.0);
    // The node's own weight. While the link exists the cache holds the driven 30 instead, and this
    // 20 must survive underneath.
    receiver->setParameterValue(4, 20.0);
    ASSERT_TRUE(g.drive(source, 5, receiver, 4));
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.result(receiver, 4).toDouble(), 30.0);
    EXPECT_EQ(g.result(receiver, 5).toDouble(), 3.0);

    g.graph.disconnectPort(receiver->parameterPort(4, InputDirection));
    // The cache takes the node's own value back during a pass, so one is needed before reading it.
    ASSERT_TRUE(g.run());
    EXPECT_EQ(receiver->parameterValue(4).toDouble(), 20.0);
    EXPECT_EQ(g.result(receiver, 4).toDouble(), 20.0);
    // 20 percent of the way from 0 to 10, which shows that the receiver was evaluated again and
    // not just its input restored.
    EXPECT_EQ(g.result(receiver, 5).toDouble(), 2.0);

    // Linked again, the source drives it as before.
    ASSERT_TRUE(g.drive(source, 5, receiver, 4));
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.result(receiver, 4).toDouble(), 30.0);
}

TEST(Propagation, AChainCarriesResultsFromNodeToNode)
{
    test::CalcGraph g;
    auto* constant = g.add<calc::MathConstantsNode>();
    auto* sine = g.add<calc::TrigonometryNode>();
    auto* compare = g.add<calc::CompareNode>();
    auto* invert = g.add<calc::InvertBoolNode>();
    auto* text = g.add<calc::NumberToTextNode>();
    constant->setParameterValue(3, 0.5); // pi / 2
    compare->setParameterValue(2, 2);    // A == B
    compare->setParameterValue(4, 1.0);
    text->setParameterValue(3, 2);
    // The sine feeds both the comparison and the text, so one result has to reach two receivers.
    ASSERT_TRUE(g.drive(constant, 4, sine, 3));
    ASSERT_TRUE(g.drive(sine, 5, compare, 3));
    ASSERT_TRUE(g.drive(compare, 5, invert, 2));
    ASSERT_TRUE(g.drive(sine, 5, text, 2));
    ASSERT_TRUE(g.run());
    // Exact equality is needed here, as the comparison with 1.0 downstream has no tolerance.
    EXPECT_EQ(g.result(sine, 5).toDouble(), 1.0);
    EXPECT_TRUE(g.result(compare, 5).toBool());
    EXPECT_FALSE(g.result(invert, 3).toBool());
    EXPECT_EQ(g.result(text, 5).toString(), QStringLiteral("1"));

    constant->setParameterValue(2, 1); // 2pi: the sine of pi is about 0
    // Only the first node was changed; the new value has to travel through the sine and the
    // comparison to the inverted result.
    ASSERT_TRUE(g.run());
    EXPECT_FALSE(g.result(compare, 5).toBool());
    EXPECT_TRUE(g.result(invert, 3).toBool());
}

} // namespace calc_nodes_test
} // namespace krel
