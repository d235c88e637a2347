// The noise kinds' records and parameter sheets: every kind's record
// reads back and writes the same bytes, records of files before 1.2.15
// carry the scale as a factor, the "Noise" group shows only the rows the
// mode uses, and the deformer's "Advanced" group holds its variable. The
// disabled case writes the kinds' seeds for the node-record fuzz corpus.

#include "tests/plugins/standard/noise_fixture.h"

#include "plugins/standard/plugin/krel_plugins.h"
#include "plugins/standard/plugin/registration_table.h"

#include "studio/core/program_version.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/variant_value.h"
#include "studio/plugins/plugin_factory.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace krel::test {
using namespace krel::standard;
namespace noise_records_test {

// A kind's id and the number its noise settings start at: a setting's parameter id is base plus
// its NoiseNodeFeatures offset.
struct KindRow {
    const char* id;
    unsigned int base;
};

// The settings start at 4 in the deformer and the parameter nodes and at 2 in the raster kinds, so
// the same setting has a different id in the two families.
const KindRow Kinds[] = {
    {"krel.plugin.node.noise_deformer", 4},
    {"krel.plugin.node.parameter.noise_2d", 4},
    {"krel.plugin.node.parameter.noise_1d", 4},
    {"krel.plugin.node.raster.noise_deform", 2},
    {"krel.plugin.node.raster.noise", 2},
};

// Writes the whole record as the stream operator for nodes does. The running version at the time
// of the call goes into it, which the tests of old records rely on.
QByteArray recordOf(Node* node)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << node;
    return bytes;
}

// Starts from a null pointer, so a record that yields no node comes back as an empty pointer.
// Otherwise the caller owns the node.
std::unique_ptr<Node> readRecord(const QByteArray& bytes)
{
    QDataStream in(bytes);
    Node* node = nullptr;
    in >> node;
    return std::unique_ptr<Node>(node);
}

// Every noise setting moved off its default.
void changeSettings(Node* node, unsigned int base)
{
    node->setParameterValue(base + NoiseNodeFeatures::Amount, 3.5);
    node->setParameterValue(base + NoiseNodeFeatures::Frequency, 420.0);
    node->setParameterValue(base + NoiseNodeFeatures::Octaves, 5);
    node->setParameterValue(base + NoiseNodeFeatures::Seed, 99);
    node->setParameterValue(base + NoiseNodeFeatures::Mode, 6);
    node->setParameterValue(base + NoiseNodeFeatures::CellularReturn, 3);
    node->setParameterValue(base + NoiseNodeFeatures::Offset, QVariant::fromValue(point_d(4, -2)));
    node->setParameterValue(base + NoiseNodeFeatures::Scale, QVariant::fromValue(point_d(50, 250)));
}

class NoiseRecords : public ::testing::TestWithParam<KindRow>
{
};

TEST_P(NoiseRecords, ARecordReadBackWritesTheSameBytes)
{
    ensureNoiseKinds();
    // A record of defaults and one with changed settings are both tried, since a setting left at
    // its default could be lost without any trace in the bytes.
    for (bool changed : {false, true}) {
        std::unique_ptr<Node> node(Node::makeKind(GetParam().id, true));
        ASSERT_NE(node, nullptr);
        if (changed)
            changeSettings(node.get(), GetParam().base);
        // The amount variable exists on the deformer only, so the other kinds skip it.
        if (changed && GetParam().base == 4 && QByteArray(GetParam().id) == NoiseDeformNode::IdType)
            node->setParameterValue(NoiseDeformNode::AmountVariableParameter, QStringLiteral("weight"));
        const QByteArray first = recordOf(node.get());
        std::unique_ptr<Node> back = readRecord(first);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->nodeType(), QByteArray(GetParam().id));
        EXPECT_EQ(recordOf(back.get()), first) << changed;
        // Equal bytes alone would not show a setting that is never written at all. The seed must
        // come back as 99 when changed and as 1 by default.
        EXPECT_EQ(back->parameterValue(GetParam().base + NoiseNodeFeatures::Seed).toInt(), changed ? 99 : 1);
    }
}

TEST_P(NoiseRecords, RecordsBeforePercentScalesCarryAFactor)
{
    ensureNoiseKinds();
    const unsigned int scale = GetParam().base + NoiseNodeFeatures::Scale;
    std::unique_ptr<Node> node(Node::makeKind(GetParam().id, true));
    ASSERT_NE(node, nullptr);
    // As a factor, 1.5 and 2 mean 150 and 200 percent. The same stored numbers are read both ways
    // below.
    node->setParameterValue(scale, QVariant::fromValue(point_d(1.5, 2)));
    // The body as a file before 1.2.15 held it: its parameter records carry
    // that version, and the deformer's mask parameter then stored nothing
    // after its port.
    QByteArray body;
    {
        // The running version is shared by the whole program, so it is kept here and put back as
        // soon as the body is written.
        const QVersionNumber running = runningVersion();
        setRunningVersion(QVersionNumber(1, 2, 14));
        QDataStream out(&body, QIODevice::WriteOnly);
        // Writes the node's body only, without what the stream operator puts around it, so the
        // version can be handed to readFromStream through ReadInfo.
        node->writeToStream(out, Node::WriteInfo());
        setRunningVersion(running);
    }
    if (auto* masked = dynamic_cast<NoiseDeformNode*>(node.get())) {
        // Rebuilds the bytes of the mask parameter in two pieces: its type and port, which the old
        // form keeps, and the fields after them, which it lacks.
        MaskParameter* mask = masked->maskParameter();
        QByteArray head;
        QByteArray tail;
        {
            QDataStream out(&head, QIODevice::WriteOnly);
            out << qint32(mask->type()) << qint32(mask->portId());
        }
        {
            QDataStream out(&tail, QIODevice::WriteOnly);
            out << mask->customMask() << mask->isInvert() << mask->name() << qint32(mask->maskMode());
        }
        // Both pieces are searched for together, so the place found is the mask parameter itself
        // and not a chance match of one piece. Only the tail is then cut out, right behind the
        // head.
        const int at = body.indexOf(head + tail);
        ASSERT_GE(at, 0);
        body.remove(at + head.size(), tail.size());
    }
    // The same bytes are read under each version: 1.2.14 multiplies by 100 and gives (150, 200),
    // while 1.2.15 takes (1.5, 2) as percentages and leaves them alone.
    for (const auto& version : {std::make_pair(QVersionNumber(1, 2, 14), point_d(150, 200)),
                                std::make_pair(QVersionNumber(1, 2, 15), point_d(1.5, 2))}) {
        // The deformer's body has lost its mask fields above, so it has the old form only and
        // cannot be read as a 1.2.15 one.
        if (version.first >= QVersionNumber(1, 2, 15) && dynamic_cast<NoiseDeformNode*>(node.get()))
            continue;
        // A fresh node for each version, so nothing read in one round can pass for a result of the
        // next.
        std::unique_ptr<Node> fresh(Node::makeKind(GetParam().id, true));
        Node::ReadInfo info;
        info.applicationVersion = version.first;
        QDataStream in(body);
        fresh->readFromStream(in, info);
        // Reading past the end of the body would show here, for instance if the mask fields were
        // expected where the old form has none.
        EXPECT_EQ(in.status(), QDataStream::Ok);
        EXPECT_EQ(variantAs(fresh->parameterValue(scale), point_d()), version.second) << version.first.toString().toStdString();
    }
}

TEST(NoiseRecords, AWholeRecordOfAnOldFileReadsItsScaleAsAFactor)
{
    ensureNoiseKinds();
    std::unique_ptr<Node> node(Node::makeKind(RasterNoiseNode::IdType, true));
    // Parameter 13 is the scale of the raster kind: its base of 2 plus the Scale offset. The
    // factors 0.5 and 3 must come back as 50 and 300 percent.
    node->setParameterValue(13, QVariant::fromValue(point_d(0.5, 3)));
    const QVersionNumber running = runningVersion();
    setRunningVersion(QVersionNumber(1, 2, 14));
    const QByteArray old = recordOf(node.get());
    // The current version is back before the record is read, so the reader can learn the old one
    // only from the record itself.
    setRunningVersion(running);
    std::unique_ptr<Node> back = readRecord(old);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(variantAs(back->parameterValue(13), point_d()), point_d(50, 300));
}

TEST_P(NoiseRecords, DamagedRecordsFailWithoutANode)
{
    ensureNoiseKinds();
    std::unique_ptr<Node> node(Node::makeKind(GetParam().id, true));
    const QByteArray record = recordOf(node.get());
    // The cuts fall near the start, a little further in, at the middle and one byte before the
    // end, so even a record that is almost whole must give no node.
    for (int cut : {4, 20, record.size() / 2, record.size() - 1}) {
        std::unique_ptr<Node> back = readRecord(record.left(cut));
        EXPECT_EQ(back, nullptr) << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoiseRecords, ::testing::ValuesIn(Kinds));

// The ids of the sheet's group titled `title`.
QVector<unsigned int> groupIds(const ParameterLayout& layout, const QString& title)
{
    // Takes the first group with the title. A missing group gives an empty list, the same as a
    // group without rows.
    for (ParameterViewGroup* group : layout.groups())
        if (group->title() == title)
            return group->parameterIds();
    return {};
}

class NoiseLayout : public ::testing::TestWithParam<int>
{
};

TEST_P(NoiseLayout, FractalAndCellularRowsFollowTheMode)
{
    const int mode = GetParam();
    // Modes 1, 3, 5 and 9 use the fractal rows and mode 6 the cellular ones; 0, 2, 4, 7 and 8 use
    // neither. No mode shows both sets.
    const bool fractal = mode == 1 || mode == 3 || mode == 5 || mode == 9;
    const bool cellular = mode == 6;
    for (const KindRow& kind : Kinds) {
        NoiseGraph g;
        Node* node = g.add(kind.id);
        node->setParameterValue(kind.base + NoiseNodeFeatures::Mode, mode);
        // A pass has to come before the layout, because the node's cache does not exist until the
        // first run.
        g.run();
        ParameterLayout layout("krel.test.noise_layout");
        node->layoutParameters(g.cacheOf(node), &layout);
        const QVector<unsigned int> ids = groupIds(layout, QStringLiteral("Noise"));
        ASSERT_FALSE(ids.isEmpty()) << kind.id;
        // Compared with the flag instead of just expected: the rows must be present in the fractal
        // modes and absent in the others.
        for (unsigned int offset : {NoiseNodeFeatures::Gain, NoiseNodeFeatures::Lacunarity, NoiseNodeFeatures::Octaves,
                                    NoiseNodeFeatures::FractalType})
            EXPECT_EQ(ids.contains(kind.base + offset), fractal) << kind.id << " " << offset;
        for (unsigned int offset : {NoiseNodeFeatures::CellularFunction, NoiseNodeFeatures::CellularReturn})
            EXPECT_EQ(ids.contains(kind.base + offset), cellular) << kind.id << " " << offset;
        // These rows do not depend on the mode and have to be there in each of them.
        for (unsigned int offset : {NoiseNodeFeatures::Amount, NoiseNodeFeatures::Seed, NoiseNodeFeatures::Minimum})
            EXPECT_TRUE(ids.contains(kind.base + offset)) << kind.id << " " << offset;
    }
}

// Range leaves out its end, so the modes run from 0 to 9.
INSTANTIATE_TEST_SUITE_P(Modes, NoiseLayout, ::testing::Range(0, 10));

TEST(NoiseLayout, TheDeformerAndParameterNodesAddTheirOwnGroups)
{
    NoiseGraph g;
    Node* deformer = g.add(NoiseDeformNode::IdType);
    Node* one = g.add(ParameterNoiseNode1D::IdType);
    g.run();
    ParameterLayout sheet("krel.test.noise_layout");
    deformer->layoutParameters(g.cacheOf(deformer), &sheet);
    // Holds parameter 19, the amount variable, and nothing else.
    EXPECT_EQ(groupIds(sheet, QStringLiteral("Advanced")), QVector<unsigned int>{19});
    QStringList titles;
    for (ParameterViewGroup* group : sheet.groups())
        titles << group->title();
    EXPECT_LT(titles.indexOf(QStringLiteral("Noise")), titles.indexOf(QStringLiteral("Advanced")));

    ParameterLayout values("krel.test.noise_layout");
    one->layoutParameters(g.cacheOf(one), &values);
    ASSERT_EQ(values.groups().size(), 2);
    EXPECT_EQ(values.groups()[0]->title(), QStringLiteral("Noise"));
    // The second group pairs the sample location, 2, with the output, 3, in that order.
    EXPECT_EQ(values.groups()[1]->parameterIds(), (QVector<unsigned int>{2, 3}));
}

TEST(NoiseKinds, ThePlugInRegistersEveryKindUnderItsOwnId)
{
    // A registry of its own takes the place of the installed one while the plug-in registers, so
    // kinds added by ensureNoiseKinds cannot stand in for a missing row. The former registry is
    // put back before the checks, as this one is gone when the test ends.
    PluginFactory* previous = PluginFactory::installed();
    PluginFactory registry;
    PluginFactory::install(&registry);
    registerStandardRows(*std::make_unique<KrelPlugins>());
    PluginFactory::install(previous);
    for (const KindRow& kind : Kinds) {
        // Asks the local registry directly, since it is no longer the installed one.
        const NodeInformation info = registry.infoForNode(kind.id);
        EXPECT_EQ(info.id, QByteArray(kind.id));
        EXPECT_EQ(info.pluginId, QByteArray("krel.core.plugins")) << kind.id;
        std::unique_ptr<Node> node(registry.createNode(kind.id, true));
        ASSERT_NE(node, nullptr) << kind.id;
        EXPECT_EQ(node->nodeType(), QByteArray(kind.id));
    }
}

// The option lists are exactly as long as the choices the generator
// understands, and every kind and shared parameter has its text.
TEST(NoiseTexts, TheLanguageFileNamesTheKindsAndListsEveryChoice)
{
    // Reads the file from the source tree, so the test needs no installed resources.
    QFile file(QStringLiteral(KREL_SOURCE_DIR "/plugins/standard/resources/lang/en.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Steps down through strings, krel, plugin and node. A missing key gives an empty object, so a
    // wrong path shows as failed checks below and not as a crash.
    const QJsonObject node =
        QJsonDocument::fromJson(file.readAll()).object()["strings"].toObject()["krel"].toObject()["plugin"].toObject()["node"].toObject();
    // The texts of the shared settings are kept under the deformer's key; the other kinds are
    // checked only for their names.
    const QJsonObject shared = node["noise_deformer"].toObject();
    // Each number is the count of choices: ten modes, for example, match the values 0 to 9 that
    // the layout test runs through.
    const QPair<const char*, int> lists[] = {{"modes", 10}, {"interps", 3}, {"fractal_types", 3}, {"cell_funcs", 3}, {"cell_returns", 7}};
    for (const auto& list : lists)
        EXPECT_EQ(shared[QLatin1String(list.first)].toArray().size(), list.second) << list.first;
    for (const char* key : {"_", "amount", "frequency", "octaves", "lacunarity", "gain", "seed", "mode", "interp",
                            "fractal_type", "cell_func", "cell_return", "offset"})
        EXPECT_FALSE(shared[QLatin1String(key)].toString().isEmpty()) << key;
    EXPECT_FALSE(node["parameter"].toObject()["noise_1d"].toString().isEmpty());
    EXPECT_FALSE(node["parameter"].toObject()["noise_2d"].toString().isEmpty());
    EXPECT_FALSE(node["raster"].toObject()["noise"].toString().isEmpty());
    EXPECT_FALSE(node["raster"].toObject()["noise_deform"].toString().isEmpty());
}

// A failed ASSERT leaves only this function, so the caller goes on with its next seed while the
// test is still marked as failed.
void writeSeed(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Run with --gtest_also_run_disabled_tests and KREL_STANDARD_SEED_DIR naming
// the fuzz/corpus folder: each kind's record with its defaults, with every
// setting changed, and as a file before 1.2.15 wrote it.
TEST(NoiseSeeds, DISABLED_WriteTheNodeRecordSeeds)
{
    ensureNoiseKinds();
    const QString root = qEnvironmentVariable("KREL_STANDARD_SEED_DIR");
    // Without the variable the path is empty, and the test stops here before it writes anything.
    ASSERT_FALSE(root.isEmpty());
    QDir().mkpath(root + QStringLiteral("/node_record"));
    for (const KindRow& kind : Kinds) {
        const QByteArray id(kind.id);
        // Keeps what follows ".node." in the id and turns dots into underscores:
        // krel.plugin.node.raster.noise becomes standard_raster_noise.
        const QString name = QStringLiteral("standard_") + QString::fromLatin1(id.mid(id.indexOf(".node.") + 6)).replace('.', '_');
        std::unique_ptr<Node> node(Node::makeKind(id, true));
        writeSeed(root + QStringLiteral("/node_record/") + name, recordOf(node.get()));
        // Changes the node in place, so the defaults must be written before this line, and the old
        // record below carries the changed settings too.
        changeSettings(node.get(), kind.base);
        writeSeed(root + QStringLiteral("/node_record/") + name + QStringLiteral("_changed"), recordOf(node.get()));
        const QVersionNumber running = runningVersion();
        setRunningVersion(QVersionNumber(1, 2, 0));
        writeSeed(root + QStringLiteral("/node_record/") + name + QStringLiteral("_old"), recordOf(node.get()));
        // Put back within each round; otherwise the next kind's first two seeds would be written
        // with the old version.
        setRunningVersion(running);
    }
}

} // namespace noise_records_test
} // namespace krel::test
