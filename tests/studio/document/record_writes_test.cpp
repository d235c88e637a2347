// Records write their small fields gathered (PackedWrites) and stored values
// without Qt's look-ups (writeStoredVariant); the bytes must be exactly
// those of QDataStream's own operators, which the generic route writes.
// Scenes, autosaves and project saves holding every value type parameters
// hold are written both ways and compared byte for byte.

#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/masks/component_mask.h"
#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/color.h"
#include "kernel/raster/raster.h"
#include "studio/core/scratch_manager.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/node_scratch_file.h"
#include "studio/graph/port.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/falloff_curve.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/multi_option_selection.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/stored_variant.h"
#include "studio/parameters/string_parameter.h"
#include "studio/plugins/value_types.h"
#include "tests/studio/graph/record_test_kinds.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QPointF>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>

namespace krel::test {
namespace record_writes_test {

// Holds every writer to QDataStream's own operators while it lives.
struct GenericRoute
{
    // Forces the mode through a static call that the destructor always ends with false, not with
    // whatever value was set before. Guards must therefore not overlap: the end of an inner one
    // would switch the generic route off for the outer one too.
    GenericRoute() { PackedWrites::forceGenericWrites(true); }
    ~GenericRoute() { PackedWrites::forceGenericWrites(false); }
};

// Each call starts a fresh stream with Qt's default version, byte order and precision, so a
// callback that needs another form has to set it itself. A gathering writer made inside the
// callback ends with it, before the status is checked and the bytes are returned.
QByteArray written(const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    write(stream);
    EXPECT_EQ(stream.status(), QDataStream::Ok);
    return bytes;
}

// A file that cannot be opened reads as an empty array, the same as an empty file, which is why
// the autosave test also expects a non-empty result.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- a seeded corpus of values -------------------------------------------

class Corpus
{
public:
    // The seed does not fix everything: addresses take their ids from QUuid::createUuid(), and C++
    // leaves open the order in which several draws in one argument list happen. The tests stay
    // sound because they write the same objects both ways and never compare with stored bytes.
    explicit Corpus(unsigned seed) : m_random(seed) {}

    double real()
    {
        // Now and then the doubles whose bits are easiest to get wrong.
        switch (pick(12)) {
        // Cases 0 to 3 of 12 make about a third of the draws special. -0.0 equals 0.0 under == and
        // NaN differs even from itself, so only comparing the written bytes shows whether their
        // bits survived.
        case 0: return -0.0;
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return std::numeric_limits<double>::quiet_NaN();
        case 3: return std::numeric_limits<double>::denorm_min();
        default: return std::uniform_real_distribution<double>(-1e6, 1e6)(m_random);
        }
    }
    // Narrowing keeps the sign of -0.0, infinity and NaN, but denorm_min() is far below the float
    // range and becomes 0.0f.
    float single() { return float(real()); }
    int whole() { return int(m_random()); }
    // The first draw fills the upper 32 bits and the casts allow negative results: draws of 1 and
    // 2 give 0x100000002, and a first draw of 0x80000000 or more gives a negative number.
    qint64 wide() { return qint64((quint64(m_random()) << 32) | m_random()); }
    // Gives 0 to n - 1. The argument must be positive, since n = 0 would divide by zero.
    int pick(int n) { return int(m_random() % unsigned(n)); }
    bool flag() { return pick(2) == 1; }

    QString text()
    {
        // A null and an empty QString compare equal, yet QDataStream writes them with different
        // length words, so each gets a case of its own.
        switch (pick(5)) {
        case 0: return QString();
        case 1: return QStringLiteral("");
        default: break;
        }
        // Longer than the gathering buffer now and then, with characters
        // outside Latin-1 and surrogate pairs.
        const int length = pick(4) == 0 ? 300 + pick(600) : pick(40);
        QString s;
        for (int i = 0; i < length; ++i) {
            switch (pick(4)) {
            // Covers 0x20 to 0x7e, the printable ASCII characters.
            case 0: s += QChar(ushort(0x20 + pick(0x5f))); break;
            // Reaches 0xd0ff at most, which stays below the surrogates that start at 0xd800.
            case 1: s += QChar(ushort(0x100 + pick(0xd000))); break;
            case 2: {
                // A code point from 0x1f600 to 0x1f63f takes two UTF-16 units, so the finished
                // string can be longer than length.
                const uint code = uint(0x1f600 + pick(64));
                s += QString::fromUcs4(&code, 1);
                break;
            }
            // Covers 0xe000 to 0xefff, just above the surrogates. With the other cases this means
            // a surrogate only occurs as half of a valid pair.
            default: s += QChar(ushort(0xe000 + pick(0x1000))); break;
            }
        }
        return s;
    }
    QByteArray bytes()
    {
        // As with text(), null and empty arrays are equal to == but differ in the stream, so both
        // must turn up.
        switch (pick(5)) {
        case 0: return QByteArray();
        case 1: return QByteArray("");
        default: break;
        }
        QByteArray b(pick(4) == 0 ? 600 + pick(2000) : pick(64), '\0');
        // Keeps the low byte of each draw, so zero bytes and bytes above 0x7f occur inside the
        // array and a writer that stopped at a terminator would be caught.
        for (char& c : b)
            c = char(m_random());
        return b;
    }
    Color color()
    {
        // The components come from real(), so they go far outside 0 to 1 and may be NaN or
        // infinite. The format is one of the enum values 0 to 3.
        Color c(real(), real(), real(), real(), real(), Color::ColorFormat(pick(4)), flag());
        return c;
    }
    Gradient gradient()
    {
        Gradient g;
        // Zero to three stops, so a gradient without colours is covered too. Positions use their
        // own distribution from 0 to 1 instead of real(), which keeps them finite and in range,
        // but they are added in random order.
        const int stops = pick(4);
        for (int i = 0; i < stops; ++i)
            g.addColor(color(), std::uniform_real_distribution<double>(0, 1)(m_random), 0.5);
        g.steps = whole();
        g.factor = real();
        g.rotation = real();
        g.dither = flag();
        return g;
    }
    Raster raster()
    {
        if (flag())
            return Raster();
        Raster r(unsigned(1 + pick(6)), unsigned(1 + pick(6)), RGBA8, color());
        r.position = point_d(real(), real());
        return r;
    }
    Pattern pattern()
    {
        Pattern p;
        // raster() itself returns an empty raster half of the time, so only about one pattern in
        // four is given one with pixels.
        if (flag())
            p.setRaster(raster());
        p.setTranslation(point_d(real(), real()));
        return p;
    }
    Material material()
    {
        Material m;
        m.setFillColor(color());
        m.setStrokeColor(color());
        // Gradient and pattern are drawn independently, so materials with both, either or neither
        // occur.
        if (flag())
            m.setFillGradient(gradient());
        if (flag())
            m.setStrokePattern(pattern());
        m.setInherit(flag());
        return m;
    }
    GraphAddress address()
    {
        GraphAddress a;
        // Zero nodes gives an empty address. The type of each node is 1 + pick(3), that is 1 to 3,
        // so the value 0 is not produced.
        const int nodes = pick(4);
        for (int i = 0; i < nodes; ++i)
            a.append(GraphAddress::AddressNode {QUuid::createUuid(), GraphAddress::AddressType(1 + pick(3))});
        return a;
    }

    // One value of every type a parameter or a node variable may hold,
    // each kind of variant Qt writes differently (null flags, meta-types,
    // types only the generic route writes).
    QVector<QVariant> values()
    {
        QVector<QVariant> v;
        v << QVariant() << QVariant(flag()) << QVariant(whole()) << QVariant(uint(m_random()))
          << QVariant(qlonglong(wide())) << QVariant(qulonglong(wide())) << QVariant(real())
          << QVariant(single()) << QVariant(text()) << QVariant(bytes());
        // These carry a type but no value. The type and the null state must still come out as Qt
        // writes them, for built-in types as well as for registered ones.
        v << QVariant(QVariant::Double) << QVariant(QVariant::String) << QVariant(qMetaTypeId<point_d>(), nullptr)
          << QVariant(qMetaTypeId<Color>(), nullptr);
        v << QVariant::fromValue(point_d(real(), real())) << QVariant::fromValue(point_i(whole(), whole()))
          << QVariant::fromValue(point_f(single(), single()))
          << QVariant::fromValue(bounds_d(real(), real(), real(), real()))
          << QVariant::fromValue(bounds_i(whole(), whole(), whole(), whole()))
          << QVariant::fromValue(bounds_f(single(), single(), single(), single()))
          << QVariant::fromValue(rect_d(real(), real(), real(), real()))
          << QVariant::fromValue(rect_i(whole(), whole(), whole(), whole()))
          << QVariant::fromValue(rect_f(single(), single(), single(), single()))
          << QVariant::fromValue(size_d(real(), real())) << QVariant::fromValue(size_i(whole(), whole()))
          << QVariant::fromValue(size_f(single(), single()))
          << QVariant::fromValue(margin_d(real(), real(), real(), real()))
          << QVariant::fromValue(margin_i(whole(), whole(), whole(), whole()))
          << QVariant::fromValue(margin_f(single(), single(), single(), single()));
        trans_affine affine(real(), real(), real(), real(), real(), real());
        LayerTransform transform;
        transform.tx = real();
        transform.rot = real();
        transform.py = real();
        // The two selected options come from 0 to 8 and from 9 to 17, so they are always distinct
        // and in ascending order.
        v << QVariant::fromValue(color()) << QVariant::fromValue(affine) << QVariant::fromValue(transform)
          << QVariant::fromValue(address()) << QVariant::fromValue(material()) << QVariant::fromValue(gradient())
          << QVariant::fromValue(pattern()) << QVariant::fromValue(raster())
          << QVariant::fromValue(ComponentMask(flag())) << QVariant::fromValue(GraphicMask())
          << QVariant::fromValue(FalloffCurve())
          << QVariant::fromValue(MultiOptionSelection({quint32(pick(9)), quint32(9 + pick(9))}));
        VariableInfo info;
        info.name = text();
        v << QVariant::fromValue(info) << QVariant(QColor(pick(256), pick(256), pick(256)))
          << QVariant(QPointF(real(), real()));
        return v;
    }

private:
    // All draws share this one engine, so adding, removing or moving a draw changes every later
    // value of the same seed.
    std::mt19937 m_random;
};

// ---- stored values -----------------------------------------------------------

class RecordWritesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QVariant can stream a custom type only once its stream operators are registered, so this
        // has to come before any corpus value is written. It runs again for each test of the
        // fixture and must bear repetition.
        registerValueTypes();
        registerRecordKinds();
    }
};

TEST_F(RecordWritesTest, StoredValuesGiveQtsBytes)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Corpus corpus(seed);
        const QVector<QVariant> values = corpus.values();
        for (const QVariant& value : values) {
            const QByteArray expected = written([&](QDataStream& s) { s << value; });
            const QByteArray actual = written([&](QDataStream& s) { writeStoredVariant(s, value); });
            // Hex text keeps a mismatch readable in the failure message. The invalid QVariant has
            // a null typeName(), which gtest prints as (null).
            EXPECT_EQ(actual.toHex().toStdString(), expected.toHex().toStdString()) << "seed " << seed << ", " << value.typeName();
        }
        // All of them in one stream, behind an odd prefix: the gathered
        // bytes cross the buffer's edge at every place.
        const QByteArray expected = written([&](QDataStream& s) {
            s << qint8(1);
            for (const QVariant& value : values)
                s << value;
        });
        const QByteArray actual = written([&](QDataStream& s) {
            // One writer spans the whole loop and is handed to writeStoredVariant in place of the
            // stream, so the values are gathered together instead of one at a time as above.
            PackedWrites out(s);
            out << qint8(1);
            for (const QVariant& value : values)
                writeStoredVariant(out, value);
        });
        EXPECT_EQ(actual, expected) << "seed " << seed;
    }
}

// A stream in another form than the records' gets Qt's own bytes for it.
TEST_F(RecordWritesTest, StreamsOfAnotherFormAreWrittenByQt)
{
    Corpus corpus(7);
    const QVector<QVariant> values = corpus.values();
    // Each form changes a single setting from the defaults, so a failure points to the byte order,
    // the precision or the version check.
    const std::function<void(QDataStream&)> forms[] = {
        [](QDataStream& s) { s.setByteOrder(QDataStream::LittleEndian); },
        [](QDataStream& s) { s.setFloatingPointPrecision(QDataStream::SinglePrecision); },
        [](QDataStream& s) { s.setVersion(QDataStream::Qt_5_6); },
    };
    for (const auto& form : forms) {
        const QByteArray expected = written([&](QDataStream& s) {
            form(s);
            for (const QVariant& value : values)
                s << value;
        });
        const QByteArray actual = written([&](QDataStream& s) {
            form(s);
            for (const QVariant& value : values)
                writeStoredVariant(s, value);
        });
        EXPECT_EQ(actual, expected);
    }
}

// ---- scenes --------------------------------------------------------------------

// A graph of a few members, each with parameters of the common kinds, one
// generic parameter and one node variable per corpus value, and ports.
Graph* makeScene(unsigned seed)
{
    // The caller receives the graph as a raw pointer and has to give it an owner, either a smart
    // pointer or the item or scratch file it is passed to.
    Corpus corpus(seed);
    auto* graph = new Graph(GraphKind, 0);
    graph->setName(corpus.text());
    for (int m = 0; m < 3; ++m) {
        auto* member = new Node(PlainKind, 0);
        member->setName(corpus.text());
        member->addParameter(new DoubleParameter(1, QVariant(corpus.real()), 0));
        member->addParameter(new IntegerParameter(2, QVariant(corpus.whole()), 0));
        member->addParameter(new ColorParameter(3, corpus.color(), 0));
        member->addParameter(new StringParameter(4, corpus.text(), 0));
        member->addParameter(new OptionParameter(5, {corpus.text(), corpus.text()}, 1, 0));
        // Starts well above the fixed ids 1 to 5 so that none collide. Each value is stored twice
        // under its number: the first as parameter 100 and as variable "100", the next under 101.
        unsigned id = 100;
        for (const QVariant& value : corpus.values()) {
            member->addParameter(new Parameter(id, value, 0, 1, DataUnknown, corpus.bytes()));
            member->setVariable(QByteArray::number(id), value);
            ++id;
        }
        member->addDataPort(new Port(nullptr, DataGraphic, 0, corpus.text(), InputDirection));
        member->addDataPort(new Port(nullptr, DataGraphic, 1, corpus.text(), OutputDirection));
        graph->insertNode(member);
    }
    return graph;
}

TEST_F(RecordWritesTest, SceneRecordsGiveTheGenericRoutesBytes)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::unique_ptr<Graph> scene(makeScene(seed));
        const QByteArray packed = written([&](QDataStream& s) { s << static_cast<Node*>(scene.get()); });
        // Declared after the packed write and destroyed at the end of the loop body, so the next
        // seed starts on the packed route again.
        GenericRoute generic;
        const QByteArray expected = written([&](QDataStream& s) { s << static_cast<Node*>(scene.get()); });
        EXPECT_EQ(packed, expected) << "seed " << seed;
    }
}

// The autosave of a scene and the project's save, written through a file's
// gathered writes, give the generic route's files.
TEST_F(RecordWritesTest, AutosavesAndSavesGiveTheGenericRoutesFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("corpus.brv"));
    auto project = std::make_unique<Project>();
    Project::setCurrent(project.get());
    project->scratchManager()->init();
    // Seed 11 goes into the library and is covered by the project save, while seed 12 below
    // belongs to the scratch file alone.
    Graph* scene = makeScene(11);
    auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QStringLiteral("Corpus"));
    project->library()->addItem(item, project->library()->rootFolder());

    NodeScratchFile file(makeScene(12));
    ASSERT_TRUE(file.saveToDisk());
    // The bytes are read into memory at once because the second round saves to the same project
    // path and overwrites the first result.
    const QByteArray autosaved = fileBytes(file.path());
    ASSERT_TRUE(project->saveProjectAs(path));
    const QByteArray saved = fileBytes(path);
    {
        // The extra scope switches the generic route off again as soon as both saves are done.
        GenericRoute generic;
        ASSERT_TRUE(file.saveToDisk());
        ASSERT_TRUE(project->saveProjectAs(path));
    }
    EXPECT_FALSE(autosaved.isEmpty());
    EXPECT_EQ(fileBytes(file.path()), autosaved);
    EXPECT_EQ(fileBytes(path), saved);
    // The current project is cleared while the object still exists; the unique_ptr destroys it
    // when the test returns, and the static pointer must not outlive it.
    Project::setCurrent(nullptr);
}

} // namespace record_writes_test
} // namespace krel::test
