// The variable noise node in graphs: numbers and palette colours from the
// noise generator at the selected components, the 256-step palette, the
// mask it walks, global positions for the colours of paths, and records of
// older files.

#include "shapes_fixture.h"

#include "plugins/shapes/variables/variable_noise_node.h"

#include "studio/evaluation/node_cache.h"
#include "studio/nodes/noise_node_features.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/mask_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/noise/noise_generator.h"
#include "kernel/paint/gradient.h"

#include <gtest/gtest.h>

#include <QVersionNumber>

#include <cmath>
#include <memory>

namespace krel::test {
using namespace krel::shapes;
namespace variable_noise_test {

using N = VariableNoiseNode;

// A grid of points with a closed square path in the middle.
Graphic field()
{
    // The graphic ends up with 40 points: 36 from the 6 by 6 grid, 37 apart across and 23 apart
    // down, then the four corners of the square. The size check in the first test depends on that
    // total.
    Graphic g;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            g.points.emplace_back(i * 37.0, j * 23.0);
    // Taken before the corners are appended, so it is 36 and the spans below refer to points 36 to
    // 39. Taken after the insert it would be 40, one past the last point.
    const std::uint32_t first = std::uint32_t(g.points.size());
    g.points.insert(g.points.end(), {{300, 300}, {340, 300}, {340, 340}, {300, 340}});
    std::vector<Span> spans;
    // The modulo closes the path: for k = 3 the span runs from point 39 back to point 36.
    for (std::uint32_t k = 0; k < 4; ++k)
        spans.emplace_back(k, first + k, first + (k + 1) % 4, g.points[first + k], g.points[first + (k + 1) % 4]);
    g.createSegment(std::move(spans));
    g.recalculate();
    return g;
}

// Holds one graph with a source feeding a noise node. The constructor only configures, so a test
// can change parameters on the node before it calls run(). Variables looked up in the result are
// read while the NoiseRun is still alive.
struct NoiseRun
{
    ShapesGraph graph;
    Node* node = nullptr;

    explicit NoiseRun(const Graphic& input, Component kind = PointComponent)
    {
        Node* source = graph.addSource(input);
        node = graph.add(N::IdType);
        graph.connect(source, node);
        // A name is required for the node to write anything, and the tests look their results up
        // under this one.
        node->setParameterValue(N::NameParameter, QStringLiteral("n"));
        // The parameter takes an index from VariableSnippet and not the component enum value
        // itself.
        node->setParameterValue(N::ComponentParameter, VariableSnippet::componentIndex(kind));
        static_cast<N*>(node)->maskParameter()->setMaskMode(MaskParameter::All);
    }
    // Evaluates the graph and returns the noise node's output. If there is no output, an empty
    // static graphic is returned, so a caller's lookup gives null and its ASSERT_NE reports that
    // instead of the test crashing here.
    const Graphic& run()
    {
        EXPECT_TRUE(graph.run());
        static const Graphic none;
        const Graphic* out = graph.output(node);
        return out ? *out : none;
    }
};

TEST(VariableNoise, TheDefaultsGiveDoublesWithinZeroAndOne)
{
    NoiseRun run(field());
    const auto* v = run.run().variableIfExists<double, VariableDouble>("n", PointComponent);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->items.size(), 40u);
    // Each bound starts at the opposite end of the range, so the first value moves both. If all
    // values were 0.5, low and high would both end at 0.5 and the last check would fail.
    double low = 1.0, high = 0.0;
    for (double x : v->items) {
        EXPECT_GE(x, 0.0);
        EXPECT_LE(x, 1.0);
        low = std::min(low, x);
        high = std::max(high, x);
    }
    EXPECT_LT(low, high); // noise, not a constant
}

TEST(VariableNoise, IntegersAreTheNoiseTruncatedTowardZero)
{
    NoiseRun numbers(field());
    // The range must span both signs and reach well past one. With the default range of 0 to 1,
    // truncation would turn nearly every value into 0 and the comparison would say little.
    numbers.node->setParameterValue(N::NoiseBase + NoiseNodeFeatures::Minimum, -50.0);
    numbers.node->setParameterValue(N::NoiseBase + NoiseNodeFeatures::Maximum, 50.0);
    const auto* doubles = numbers.run().variableIfExists<double, VariableDouble>("n", PointComponent);
    ASSERT_NE(doubles, nullptr);
    NoiseRun integers(field());
    integers.node->setParameterValue(N::NoiseBase + NoiseNodeFeatures::Minimum, -50.0);
    integers.node->setParameterValue(N::NoiseBase + NoiseNodeFeatures::Maximum, 50.0);
    // The variable type is chosen by number: 0 writes doubles, 1 integers and 2 colours.
    // Everything else matches the first run, so both runs draw the same noise.
    integers.node->setParameterValue(N::VariableTypeParameter, 1);
    const auto* ints = integers.run().variableIfExists<int, VariableInt>("n", PointComponent);
    ASSERT_NE(ints, nullptr);
    ASSERT_EQ(ints->items.size(), doubles->items.size());
    bool negative = false;
    for (std::size_t i = 0; i < ints->items.size(); ++i) {
        // Truncation and rounding down differ only below zero: -3.7 must give -3, not -4. The
        // negative flag makes sure such values occurred.
        EXPECT_EQ(ints->items[i], int(std::trunc(doubles->items[i]))) << i;
        negative = negative || doubles->items[i] < 0.0;
    }
    EXPECT_TRUE(negative);
}

TEST(VariableNoise, ColoursComeFromAPaletteOfExactly256Steps)
{
    Gradient gradient(Color(0, 0, 0, 0, 1), Color(1, 1, 1, 0, 1));
    gradient.steps = 0;
    const N::Palette palette = N::palette(gradient);
    ASSERT_EQ(palette.size(), 256u);
    // Entry i sits at position i / 255, so entry 0 is the start of the gradient and entry 255 is
    // exactly its end. Dividing by 256 would leave the end colour out.
    for (int i : {0, 100, 254, 255})
        EXPECT_EQ(palette[std::size_t(i)], gradient.colorAtPosition(i / 255.0)) << i;
    // The fraction is dropped, not rounded, so 254.9 still gives 254. Values beyond either end are
    // held at 0 or 255 and a NaN gives 0, which keeps the result usable as an index into the 256
    // entries.
    EXPECT_EQ(N::paletteIndex(254.2), N::paletteIndex(254.9));
    EXPECT_EQ(N::paletteIndex(254.9), 254);
    EXPECT_EQ(N::paletteIndex(255.7), 255);
    EXPECT_EQ(N::paletteIndex(-3.0), 0);
    EXPECT_EQ(N::paletteIndex(std::nan("")), 0);

    // Every colour written is a palette entry, whatever the minimum and
    // maximum parameters say.
    NoiseRun run(field());
    run.node->setParameterValue(N::VariableTypeParameter, 2);
    run.node->setParameterValue(N::GradientParameterId, QVariant::fromValue(gradient));
    // If this maximum scaled the palette lookup, the largest index would come from 0.001 * 255 =
    // 0.255, and every point would get entry 0. The count of changes below would then stay at one
    // or less.
    run.node->setParameterValue(N::NoiseBase + NoiseNodeFeatures::Maximum, 0.001);
    const auto* colors = run.run().variableIfExists<Color, VariableColor>("n", PointComponent);
    ASSERT_NE(colors, nullptr);
    int distinct = 0;
    Color previous(false);
    for (const Color& c : colors->items) {
        bool found = false;
        // Comparing red and alpha is enough, because both ends of this gradient have equal red,
        // green and blue.
        for (const Color& entry : palette)
            found = found || (entry.red() == c.red() && entry.alpha() == c.alpha());
        EXPECT_TRUE(found);
        // Counts changes between neighbouring points, not different colours. The first point may
        // count merely because it differs from the starting value, so more than one is needed to
        // prove variation.
        distinct += c.red() != previous.red();
        previous = c;
    }
    EXPECT_GT(distinct, 1);
}

TEST(VariableNoise, AnEmptyNameLeavesTheGraphicUnchanged)
{
    NoiseRun run(field());
    run.node->setParameterValue(N::NameParameter, QString());
    EXPECT_TRUE(run.run().variables.empty());
}

TEST(VariableNoise, AMaskOfAnotherKindVisitsNothing)
{
    NoiseRun run(field(), SpanComponent);
    // The node writes span values while the mask now selects paths. The result is no variable at
    // all, not one filled with defaults.
    static_cast<N*>(run.node)->maskParameter()->setType(PathComponent);
    EXPECT_TRUE(run.run().variables.empty());
}

TEST(VariableNoise, OnlySelectedComponentsGetNoiseAndNewEntriesTheirDefault)
{
    const Graphic input = field();
    NoiseRun run(input);
    static_cast<N*>(run.node)->maskParameter()->setMaskMode(MaskParameter::Custom);
    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::CustomMask;
    // Picked before the graphic had the source node's id: the entry names
    // no graphic and so is the top graphic's.
    mask.maskForGraphicId(GraphicId()).setRange(3, 5, true);
    run.node->setParameterValue(N::MaskParameterId, QVariant::fromValue(mask));
    run.node->setParameterValue(N::VariableTypeParameter, 2);
    const auto* colors = run.run().variableIfExists<Color, VariableColor>("n", PointComponent);
    ASSERT_NE(colors, nullptr);
    const Color black(0, 0, 0, 0, 1.0);
    for (std::size_t i = 0; i < colors->items.size(); ++i) {
        // Points 3, 4 and 5 are skipped because their colours come from the noise. The others must
        // hold opaque black, the value a new colour entry starts with.
        if (i < 3 || i > 5) {
            EXPECT_EQ(colors->items[i], black) << i;
        }
    }
}

TEST(VariableNoise, PathColoursFollowGlobalPositionsAndNumbersLocalOnes)
{
    // Child 0 holds the square moved 700 to the right, child 1 the same
    // square unmoved, and the root the square drawn where child 0 shows it.
    const Graphic square = [] {
        Graphic g;
        g.points = {{300, 300}, {340, 300}, {340, 340}, {300, 340}};
        std::vector<Span> spans;
        for (std::uint32_t k = 0; k < 4; ++k)
            spans.emplace_back(k, k, (k + 1) % 4, g.points[k], g.points[(k + 1) % 4]);
        g.createSegment(std::move(spans));
        g.recalculate();
        return g;
    }();
    Graphic shown = square;
    shown.transform(trans_affine::translation(700, 0));
    shown.recalculate();
    Graphic input = shown;
    input.addChild(square, trans_affine::translation(700, 0));
    input.addChild(square, trans_affine());
    input.recalculate();

    // Runs a fresh graph for one variable type and returns the first path's value from the root,
    // then from each child. A missing value becomes -1, which neither noise nor a colour channel
    // can produce here.
    auto pathValues = [&input](int type) {
        NoiseRun run(input, PathComponent);
        run.node->setParameterValue(N::VariableTypeParameter, type);
        Gradient gradient(Color(0, 0, 0, 0, 1), Color(1, 1, 1, 0, 1));
        gradient.steps = 0;
        run.node->setParameterValue(N::GradientParameterId, QVariant::fromValue(gradient));
        const Graphic& out = run.run();
        std::vector<double> values;
        std::vector<const Graphic*> graphics {&out};
        for (const Graphic& child : out.children)
            graphics.push_back(&child);
        for (const Graphic* g : graphics) {
            if (type == 2) {
                const auto* v = g->variableIfExists<Color, VariableColor>("n", PathComponent);
                values.push_back(v && !v->items.empty() ? v->items[0].red() : -1.0);
            } else {
                const auto* v = g->variableIfExists<double, VariableDouble>("n", PathComponent);
                values.push_back(v && !v->items.empty() ? v->items[0] : -1.0);
            }
        }
        return values;
    };
    // Children are listed after the root in the order they were added.
    const std::vector<double> colours = pathValues(2);
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[1], colours[0]); // the moved child samples where it is shown
    EXPECT_NE(colours[2], colours[0]);
    // Without the child transforms, both children sample from x = 300 and agree, while the root's
    // own points start at 1000.
    const std::vector<double> numbers = pathValues(0);
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[1], numbers[2]); // numbers sample the child's own coordinates
    EXPECT_NE(numbers[1], numbers[0]);
}

TEST(VariableNoise, DefaultsLabelsAndLayout)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(N::IdType, true));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parameterValue(N::NoiseBase + NoiseNodeFeatures::Minimum).toDouble(), 0.0);
    EXPECT_EQ(node->parameterValue(N::NoiseBase + NoiseNodeFeatures::Maximum).toDouble(), 1.0);
    EXPECT_EQ(node->parameterData(N::GradientParameterId, Parameter::NameRole).toString(), QStringLiteral("Gradient"));
    EXPECT_EQ(node->parameterData(N::NoiseBase + NoiseNodeFeatures::Minimum, Parameter::NameRole).toString(),
              QStringLiteral("Minimum"));
    // Builds a new layout on each call, so the titles reflect the parameter values at that moment.
    // The gradient group is present only while the type is colour, and then comes last.
    auto titles = [&node] {
        NodeCache cache(node.get(), nullptr);
        ParameterLayout layout(QByteArrayLiteral("test"));
        node->layoutParameters(&cache, &layout);
        QStringList list;
        for (const ParameterViewGroup* group : layout.groups())
            list.append(group->title());
        return list;
    };
    EXPECT_FALSE(titles().contains(QStringLiteral("Color Gradient")));
    node->setParameterValue(N::VariableTypeParameter, 2);
    const QStringList withGradient = titles();
    ASSERT_FALSE(withGradient.isEmpty());
    EXPECT_EQ(withGradient.last(), QStringLiteral("Color Gradient"));
}

// The node's record as a file of the given program version holds it.
QByteArray recordFromVersion(Node* node, const QVersionNumber& version)
{
    // The record starts with the version. Reading it back moves the stream to the first byte after
    // it, and everything from there is kept unchanged. The length is measured because a serialized
    // version number varies in size with its segments.
    const QByteArray current = recordOf(node);
    QDataStream in(current);
    QVersionNumber written;
    in >> written;
    QByteArray bytes;
    {
        // The inner scope ends the stream before the bytes are joined with the rest of the record.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << version;
    }
    return bytes + current.mid(int(in.device()->pos()));
}

TEST(VariableNoise, OlderRecordsHaveTheirScaleConverted)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(N::IdType, true));
    const unsigned int scale = N::NoiseBase + NoiseNodeFeatures::Scale;
    node->setParameterValue(scale, QVariant::fromValue(point_d(2, 3)));
    // The two versions lie on either side of the format change. A scale of 2, 3 read from a 1.2.14
    // record is multiplied by 100 to 200, 300, while from 1.2.15 on it is taken as it stands.
    for (const auto& [version, expected] : {std::make_pair(QVersionNumber(1, 2, 14), point_d(200, 300)),
                                            std::make_pair(QVersionNumber(1, 2, 15), point_d(2, 3))}) {
        const QByteArray bytes = recordFromVersion(node.get(), version);
        QDataStream in(bytes);
        Node* read = nullptr;
        in >> read;
        // Takes ownership before the null check, so the node is freed even if the assertion leaves
        // the test early.
        std::unique_ptr<Node> owned(read);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->parameterValue(scale).value<point_d>(), expected) << version.toString().toStdString();
    }
}

TEST(VariableNoise, RecordsReadBackByteForByte)
{
    ensureShapesKinds();
    expectRecordRoundTrip(N::IdType, [](Node* node) {
        // Colour is not the default type, so a record that lost this value would not read back the
        // same.
        node->setParameterValue(N::VariableTypeParameter, 2);
        node->setParameterValue(N::ComponentParameter, 3);
        node->setParameterValue(N::NameParameter, QStringLiteral("color"));
        node->setParameterValue(N::NoiseBase + NoiseNodeFeatures::Seed, 9);
        node->setParameterValue(N::NoiseBase + NoiseNodeFeatures::Mode, 6);
        node->setParameterValue(N::GradientParameterId,
                                QVariant::fromValue(Gradient(Color(1, 0, 0, 0, 1), Color(0, 0, 1, 0, 1))));
    });
}

} // namespace variable_noise_test
} // namespace krel::test
