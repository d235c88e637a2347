// The shared noise parameter set: layout per mode, names, the generator it
// configures, and old files' scale.

#include "node_test_support.h"

#include "studio/nodes/noise_node_features.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/integer_parameter.h"
#include "support/test_support.h"

#include "kernel/noise/noise_generator.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace noise_node_features_test {

// A node carrying the noise set from id 4.
class NoiseNode : public SceneNode
{
public:
    static const QByteArray IdType;
    NoiseNode() : SceneNode(IdType, 0) {}
    void init() override
    {
        // The noise set is added after the base class's own setup and starts at id 4, so an id
        // here is always 4 plus the offset within the set: the mode, offset 6, is id 10.
        SceneNode::init();
        NoiseNodeFeatures::init(4, this);
    }
    void readFromStream(QDataStream& stream, const ReadInfo& info) override
    {
        // The record has to be read first. readData gets no stream, only the version in info, so
        // it works on values the node already holds.
        SceneNode::readFromStream(stream, info);
        NoiseNodeFeatures::readData(4, this, info);
    }
};
const QByteArray NoiseNode::IdType = QByteArrayLiteral("krel.test.noise_node");

// Lays the set out for this cache and turns the ids of the one group back into offsets, keeping
// row order so that a swapped row fails too. With no group or several it returns an empty list,
// which no case expects, and first() is not reached on an empty list.
std::vector<unsigned int> offsetsShown(NodeCache* cache)
{
    ParameterLayout layout(QByteArrayLiteral("test"));
    NoiseNodeFeatures::layoutParameters(4, cache, &layout);
    std::vector<unsigned int> offsets;
    if (layout.groups().size() != 1)
        return offsets;
    EXPECT_EQ(layout.groups().first()->title(), QStringLiteral("Noise"));
    for (unsigned int id : layout.groups().first()->parameterIds())
        offsets.push_back(id - 4);
    return offsets;
}

TEST(NoiseFeatures, BaseFourGivesParametersFourToEighteen)
{
    NoiseNode node;
    node.init();
    for (unsigned int id = 4; id <= 18; ++id)
        ASSERT_NE(node.parameter(id), nullptr) << id;
    // Fifteen parameters at offsets 0 to 14 end at id 18, so 19 must still be free for the node's
    // own use.
    EXPECT_EQ(node.parameter(19), nullptr);
    auto* octaves = dynamic_cast<IntegerParameter*>(node.parameter(6));
    ASSERT_NE(octaves, nullptr);
    EXPECT_EQ(octaves->minimum(), 0);
    EXPECT_EQ(octaves->maximum(), 7);
    EXPECT_EQ(node.parameterValue(5).toInt(), 200);
    EXPECT_EQ(node.parameterValue(15).value<point_d>(), point_d(100, 100));
    EXPECT_EQ(node.parameterValue(11).toInt(), 1);
    EXPECT_EQ(node.parameterValue(17).toDouble(), -1.0);
    // 0x40082 is 0x82 plus the bit 0x40000: the mode carries one flag more than parameter 4 does.
    EXPECT_EQ(node.parameter(10)->dirty(), 0x40082u);
    EXPECT_EQ(node.parameter(4)->dirty(), 0x82u);
}

// The mode is a value for parameter 10; the offsets are the rows it should show, from top to
// bottom.
struct LayoutCase
{
    int mode;
    std::vector<unsigned int> offsets;
};

class NoiseLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(NoiseLayout, ShowsTheRowsOfTheMode)
{
    NoiseNode node;
    node.init();
    NodeCache cache(&node, nullptr);
    // The mode is set on the cache alone, so the layout has to read it there and not from the
    // node, which keeps its default.
    cache.setValue(10, GetParam().mode);
    EXPECT_EQ(offsetsShown(&cache), GetParam().offsets);
}

// Nine rows are common to the four modes. Modes 3 and 9 add offsets 4, 3, 2 and 8 after the mode
// row, mode 6 adds 9 and 10 there, and mode 0 adds nothing.
INSTANTIATE_TEST_SUITE_P(Modes, NoiseLayout,
                         ::testing::Values(LayoutCase{3, {0, 1, 6, 4, 3, 2, 8, 7, 12, 11, 5, 13, 14}},
                                           LayoutCase{6, {0, 1, 6, 9, 10, 7, 12, 11, 5, 13, 14}},
                                           LayoutCase{0, {0, 1, 6, 7, 12, 11, 5, 13, 14}},
                                           LayoutCase{9, {0, 1, 6, 4, 3, 2, 8, 7, 12, 11, 5, 13, 14}}));

TEST(NoiseFeatures, NamesAndUnitKinds)
{
    bool handled = false;
    EXPECT_EQ(NoiseNodeFeatures::parameterData(4, 15, Parameter::UnitMaskRole, &handled).toInt(), 3072);
    EXPECT_TRUE(handled);
    EXPECT_EQ(NoiseNodeFeatures::parameterData(4, 16, Parameter::UnitMaskRole, &handled).toInt(), 255);
    EXPECT_EQ(NoiseNodeFeatures::parameterData(4, 17, Parameter::NameRole, &handled).toString(),
              QStringLiteral("Minimum"));
    EXPECT_EQ(NoiseNodeFeatures::parameterData(4, 18, Parameter::NameRole, &handled).toString(),
              QStringLiteral("Maximum"));
    NoiseNodeFeatures::parameterData(4, 4, Parameter::UnitMaskRole, &handled);
    EXPECT_FALSE(handled);
    // Ids on both sides of the set. Ids are unsigned, so 0 - 4 would wrap to a huge offset instead
    // of going negative.
    for (unsigned int outside : {0u, 3u, 19u, 400u}) {
        // Starts as true so that the call must clear the flag itself; a flag merely left alone
        // would fail.
        handled = true;
        EXPECT_FALSE(NoiseNodeFeatures::parameterData(4, outside, Parameter::NameRole, &handled).isValid());
        EXPECT_FALSE(handled) << outside;
    }
    handled = true;
    NoiseNodeFeatures::parameterData(4, 5, Parameter::TooltipRole, &handled);
    EXPECT_FALSE(handled);
}

TEST(NoiseFeatures, ConfiguresTheGenerator)
{
    NoiseNode node;
    node.init();
    // The scale is held in percent, so (50, 200) becomes the factors 0.5 and 2.0. Frequency,
    // octaves and range are not set here and are checked at what the defaults give.
    node.setParameterValue(15, QVariant::fromValue(point_d(50, 200)));
    node.setParameterValue(9, 7);
    node.setParameterValue(10, 6);
    node.setParameterValue(14, 2);
    NodeCache cache(&node, nullptr);
    NoiseGenerator generator(NoiseGenerator::NodeMode);
    NoiseNodeFeatures::initGenerator(4, &cache, &generator);
    EXPECT_NEAR(generator.frequency(), 0.02, 1e-6);
    EXPECT_EQ(generator.scale(), point_d(0.5, 2.0));
    EXPECT_EQ(generator.seed(), 7);
    EXPECT_EQ(generator.noiseType(), NoiseGenerator::Cellular);
    EXPECT_EQ(generator.fractalOctaves(), 3);
    EXPECT_EQ(generator.min(), -1.0);
    EXPECT_EQ(generator.max(), 1.0);
    EXPECT_EQ(generator.cellularReturn(), 3); // 2 in the kit's numbering

    // A cellular return of 1 leaves the generator's own.
    cache.setValue(14, 1);
    // The same generator is used again, so the 3 expected below is what the first call left there
    // from the value 2.
    NoiseNodeFeatures::initGenerator(4, &cache, &generator);
    EXPECT_EQ(generator.cellularReturn(), 3);
}

class NoiseRecords : public ::testing::TestWithParam<std::pair<QVersionNumber, point_d>>
{
};

TEST_P(NoiseRecords, OldFilesStoredTheScaleAsAFactor)
{
    ensureNodeKinds();
    NoiseNode node;
    node.init();
    node.setParameterValue(15, QVariant::fromValue(point_d(1, 1)));
    Node::ReadInfo info;
    info.applicationVersion = GetParam().first;
    // Called directly, without a record: the value set above plays the part of the one just read,
    // and only the version decides whether it is changed.
    NoiseNodeFeatures::readData(4, &node, info);
    EXPECT_EQ(node.parameterValue(15).value<point_d>(), GetParam().second);
}

// The change falls between 1.2.14 and 1.2.15. Before it a factor of 1 becomes 100 percent; from
// 1.2.15 on, a stored 1 already means 1 percent and stays.
INSTANTIATE_TEST_SUITE_P(Versions, NoiseRecords,
                         ::testing::Values(std::make_pair(QVersionNumber(1, 2, 14), point_d(100, 100)),
                                           std::make_pair(QVersionNumber(1, 0), point_d(100, 100)),
                                           std::make_pair(QVersionNumber(1, 2, 15), point_d(1, 1)),
                                           std::make_pair(QVersionNumber(2, 0), point_d(1, 1))));

} // namespace noise_node_features_test
} // namespace krel::test
