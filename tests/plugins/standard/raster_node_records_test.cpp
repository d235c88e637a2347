// The records of the library-item, raster-from-file, raster-to-pattern and
// sample-pixel nodes: written, read and written again byte for byte, and
// raster-to-pattern records of before 1.1.3 completed with the parameters
// they lack. A disabled case writes the fuzz seeds of these kinds and of
// the image reader.

#include "raster_node_fixture.h"

#include "studio/graph/port.h"
#include "studio/parameters/variant_value.h"

#include "kernel/paint/pattern.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QVersionNumber>

namespace krel::test {
using namespace krel::standard;
namespace raster_node_records_test {

QByteArray recordOf(Node* node)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << node;
    return bytes;
}

std::unique_ptr<Node> readRecord(const QByteArray& bytes)
{
    QDataStream in(bytes);
    Node* node = nullptr;
    in >> node;
    std::unique_ptr<Node> owned(node);
    if (in.status() != QDataStream::Ok)
        owned.reset();
    return owned;
}

// Each kind with values a user might have set.
std::vector<std::unique_ptr<Node>> changedNodes()
{
    std::vector<std::unique_ptr<Node>> nodes;
    for (const NodeInformation& info : standardRasterKinds()) {
        std::unique_ptr<Node> node(info.factory());
        node->init();
        nodes.push_back(std::move(node));
    }
    nodes[0]->setParameterValue(2, QVariant::fromValue(GraphAddress(QUuid::createUuid(),
                                                                    GraphAddress::LibraryItemType)));
    nodes[1]->setParameterValue(2, QStringLiteral("/pictures/tiles.png"));
    nodes[1]->setParameterValue(3, 4);
    nodes[2]->setParameterValue(2, QVariant::fromValue(GraphAddress(QUuid::createUuid(),
                                                                    GraphAddress::LibraryItemType)));
    nodes[3]->setParameterValue(2, QVariant::fromValue(point_d(3.5, 7.25)));
    nodes[4]->setParameterValue(RasterToPatternNode::WrapModeParameter, 1);
    nodes[4]->setParameterValue(RasterToPatternNode::RotateParameter, 30.0);
    nodes[4]->setParameterValue(RasterToPatternNode::UseTintParameter, true);
    return nodes;
}

// The pattern node as a file of 1.1.0 held it: only the pattern (here one
// of half opacity) and a reflecting wrap mode.
QByteArray oldPatternRecord()
{
    RasterToPatternNode node;
    node.init();
    Pattern stored;
    stored.setAlpha(0.5);
    stored.setWrapMode(Pattern::Reflect);
    node.setParameterValue(RasterToPatternNode::PatternParameter, QVariant::fromValue(stored));
    node.setParameterValue(RasterToPatternNode::WrapModeParameter, 1);
    for (unsigned int id : {7u, 4u, 6u, 5u, 8u, 9u, 11u, 10u, 12u}) {
        std::unique_ptr<Parameter> parameter(node.parameter(id));
        node.removeParameter(parameter.get());
    }
    const QByteArray record = recordOf(&node);
    // The record opens with the version of the program that wrote it; its
    // header gained a time stamp in 1.1.7, after the ports, the sort index,
    // the attributes and the enabled flag.
    QDataStream in(record);
    QVersionNumber written;
    in >> written;
    const int versionEnd = int(in.device()->pos());
    QByteArray before;
    {
        QDataStream out(&before, QIODevice::WriteOnly);
        out << written << node.nodeType() << qint32(node.version()) << node.uniqueId() << node.name();
        for (const QVector<Port*>& ports : {node.dataInputPorts(), node.dataOutputPorts(), node.parameterPorts()}) {
            out << quint32(ports.size());
            for (Port* port : ports)
                out << port;
        }
        out << qint32(0) << qint32(0) << false;
    }
    const int stampStart = before.size();
    QDataStream stamp(record);
    stamp.skipRawData(stampStart);
    QDateTime time;
    stamp >> time;
    const int stampEnd = int(stamp.device()->pos());
    QByteArray old;
    QDataStream out(&old, QIODevice::WriteOnly);
    out << QVersionNumber(1, 1, 0);
    return old + record.mid(versionEnd, stampStart - versionEnd) + record.mid(stampEnd);
}

// The registration records: ids, menu categories, the data the kinds take
// and make, the create-node menus, and a factory that makes the kind.
TEST_F(StandardNodeTest, EachKindsRegistrationRecord)
{
    using C = NodeInformation::NodeCategoryIds;
    struct Case
    {
        const char* id;
        QVector<QByteArray> categories;
        qint32 input;
        qint32 output;
    };
    const Case cases[] = {
        {"krel.plugin.node.graphic_library_item", {C::Virudi, C::Generator}, 0, 2},
        {"krel.plugin.node.raster_from_file", {C::Raster, C::Generator}, 0, 1},
        {"krel.plugin.node.raster_library_item", {C::Raster, C::Generator}, 0, 1},
        {"krel.plugin.node.raster.sample_pixel", {C::Raster, C::Query}, 1, 1},
        {"krel.plugin.node.raster_to_pattern", {C::Raster, C::Modifier}, 1, 1},
    };
    const QVector<NodeInformation> kinds = standardRasterKinds();
    ASSERT_EQ(kinds.size(), int(std::size(cases)));
    for (int i = 0; i < kinds.size(); ++i) {
        const NodeInformation& info = kinds[i];
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(info.id, QByteArray(c.id));
        EXPECT_EQ(info.categories, c.categories);
        EXPECT_EQ(info.inputType, c.input);
        EXPECT_EQ(info.outputType, c.output);
        EXPECT_EQ(info.attributes, qint32(NodeInformation::CreateNodeMenus));
        EXPECT_EQ(info.components, 0);
        EXPECT_TRUE(info.commandId.isEmpty());
        EXPECT_FALSE(info.commandFactory);
        ASSERT_TRUE(info.factory);
        std::unique_ptr<Node> node(info.factory());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->nodeType(), info.id);
    }
}

TEST_F(StandardNodeTest, EachKindsRecordReadsBackToTheSameBytes)
{
    for (const std::unique_ptr<Node>& node : changedNodes()) {
        SCOPED_TRACE(node->nodeType().constData());
        const QByteArray first = recordOf(node.get());
        std::unique_ptr<Node> copy = readRecord(first);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->nodeType(), node->nodeType());
        EXPECT_EQ(recordOf(copy.get()), first);
        EXPECT_EQ(copy->parameterValue(2), node->parameterValue(2));
    }
}

TEST_F(StandardNodeTest, AnOldPatternRecordGainsTheLaterParametersWithTheirDefaults)
{
    std::unique_ptr<Node> read = readRecord(oldPatternRecord());
    ASSERT_TRUE(read);
    RasterToPatternNode fresh;
    fresh.init();
    for (unsigned int id : {7u, 4u, 6u, 5u, 8u, 9u, 11u, 10u, 12u}) {
        SCOPED_TRACE(id);
        Parameter* parameter = read->parameter(id);
        ASSERT_TRUE(parameter);
        EXPECT_EQ(parameter->value(), fresh.parameterValue(id));
        EXPECT_EQ(parameter->dirty(), fresh.parameter(id)->dirty());
    }
    EXPECT_EQ(variantAs(read->parameterValue(6), point_d()), point_d(100.0, 100.0));
    EXPECT_DOUBLE_EQ(read->parameterValue(8).toDouble(), 100.0);
    // What the old file held stays.
    EXPECT_EQ(read->parameterValue(3).toInt(), 1);
    const Pattern pattern = variantAs(read->parameterValue(2), Pattern());
    EXPECT_DOUBLE_EQ(pattern.alpha(), 0.5);
    EXPECT_EQ(pattern.wrapMode(), Pattern::Reflect);

    // A record of this version that lacks them is taken as it is.
    RasterToPatternNode current;
    current.init();
    std::unique_ptr<Parameter> scale(current.parameter(6));
    current.removeParameter(scale.get());
    std::unique_ptr<Node> again = readRecord(recordOf(&current));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->parameterValue(6).isValid());
}

void writeSeed(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Run with --gtest_also_run_disabled_tests and KREL_STANDARD_SEED_DIR
// naming the fuzz/corpus folder after changing these kinds or the reader.
TEST_F(StandardNodeTest, DISABLED_WriteTheSeedsOfTheRasterKindsAndTheImageReader)
{
    const QString root = qEnvironmentVariable("KREL_STANDARD_SEED_DIR");
    ASSERT_FALSE(root.isEmpty());
    const QStringList names {QStringLiteral("standard_graphic_library_item"), QStringLiteral("standard_raster_from_file"),
                             QStringLiteral("standard_raster_library_item"), QStringLiteral("standard_sample_pixel"),
                             QStringLiteral("standard_raster_to_pattern")};
    std::vector<std::unique_ptr<Node>> nodes = changedNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        writeSeed(root + QStringLiteral("/node_record/") + names[int(i)], recordOf(nodes[i].get()));
    writeSeed(root + QStringLiteral("/node_record/standard_raster_to_pattern_1_1_0"), oldPatternRecord());

    QDir().mkpath(root + QStringLiteral("/image_reader"));
    auto encoded = [](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        numberedImage(6, 4).save(&buffer, format);
        return bytes;
    };
    const QByteArray png = encoded("PNG");
    writeSeed(root + QStringLiteral("/image_reader/png"), png);
    writeSeed(root + QStringLiteral("/image_reader/png_truncated"), png.left(png.size() - 20));
    const QByteArray jpg = encoded("JPG");
    writeSeed(root + QStringLiteral("/image_reader/jpg"), jpg);
    writeSeed(root + QStringLiteral("/image_reader/jpg_truncated"), jpg.left(jpg.size() / 2));
    writeSeed(root + QStringLiteral("/image_reader/gif_two_frames"), twoFrameGif());
}

} // namespace raster_node_records_test
} // namespace krel::test
