// The raster clipboard and layer commands run by id through the command
// manager, on the offscreen platform's clipboard, in a raster scene of the
// real application.

#include "pixel_program_fixture.h"

#include "plugins/pixels/commands/paste_raster_command.h"
#include "plugins/pixels/nodes/extract_raster_node.h"
#include "plugins/pixels/nodes/invert_channel_node.h"
#include "plugins/pixels/nodes/null_raster.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/plugins/plugin_factory.h"

#include <QClipboard>
#include <QDataStream>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace krel::test {
namespace commands_test {

using namespace krel::pixels;

// The clipboard, mask and extract commands are run by id in a freshly opened scene and judged by
// what reaches the clipboard, the node graph and the undo list. Tests build layers, wait until
// they are rendered, set the node and pixel selections and the selection mode, and then run the
// command. Clipboard results are read back through the raster's own stream format. Undo checks
// take record(), and often structureOf(), before the command and expect the same again after
// undo() and settle().
const QByteArray kCopyMerged = QByteArrayLiteral("krel.plugin.command.graph.copy_merged_raster");
const QByteArray kCopyLayer = QByteArrayLiteral("krel.plugin.command.graph.copy_raster_layer");
const QByteArray kCut = QByteArrayLiteral("krel.plugin.command.graph.cut_raster_layer");
const QByteArray kPaste = QByteArrayLiteral("krel.plugin.command.graph.paste_raster");
const QByteArray kCreateMask = QByteArrayLiteral("krel.plugin.command.graph.create_mask");
const QByteArray kExtract = QByteArrayLiteral("krel.plugin.command.extract_raster_to_layer");

QClipboard* clipboard()
{
    return QGuiApplication::clipboard();
}

// Streams the raster with its own operator, giving the bytes that the paste tests put under
// Raster::RasterMime; clipboardRaster() reads the same form back.
QByteArray recordOf(const Raster& raster)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << raster;
    return bytes;
}

// The raster the clipboard holds under the raster type; null without one.
std::unique_ptr<Raster> clipboardRaster()
{
    const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasFormat(QString::fromLatin1(Raster::RasterMime)))
        return nullptr;
    auto raster = std::make_unique<Raster>();
    QDataStream in(data->data(QString::fromLatin1(Raster::RasterMime)));
    in >> *raster;
    // A read that failed counts as no raster. The move is needed because the conditional makes a
    // new unique_ptr from raster, which cannot be copied.
    return in.status() == QDataStream::Ok ? std::move(raster) : nullptr;
}

// The pixel bytes row by row, without the padding at the rows' ends.
QByteArray pixelsOf(const Raster* raster)
{
    QByteArray bytes;
    if (!raster || !raster->pixelData())
        return bytes;
    // Rows start scanWidth() apart, which may be more than width * pitch. The bytes between are
    // left out, as rasters with equal pixels may differ there.
    for (unsigned j = 0; j < raster->height(); ++j)
        bytes.append(reinterpret_cast<const char*>(raster->pixelData() + quint64(j) * raster->scanWidth()),
                     int(raster->width() * raster->pitch()));
    return bytes;
}

// A node of no scene: the copy commands take nothing from it.
class PlainNode : public Node
{
public:
    PlainNode() : Node(QByteArrayLiteral("krel.test.pixels.plain"), 0) {}
};

// Each test starts with a known text on the clipboard, so that a command which should copy nothing
// can be shown to have left it alone.
class Commands : public PixelProgramTest
{
protected:
    void SetUp() override
    {
        PixelProgramTest::SetUp();
        clipboard()->setText(QStringLiteral("keep"));
    }
    void TearDown() override
    {
        // Several tests change the mode through the shared core::selection(), so it is set back
        // here and does not carry over into the next test.
        core::selection()->setSelectionMode(Component(1));
        clipboard()->clear();
        PixelProgramTest::TearDown();
    }
    bool clipboardUntouched() const
    {
        const QMimeData* data = clipboard()->mimeData(QClipboard::Clipboard);
        // Checks for an image as well as the text, because a successful layer copy offers an image
        // too.
        return data && data->text() == QStringLiteral("keep") && !data->hasImage();
    }
    // A layer whose render node is an invert node on a held raster: a node
    // with a mask port.
    Layer* maskableLayer(const QString& name, Raster* content = nullptr)
    {
        Layer* layer = content ? rasterLayer(name, content) : solidLayer(name);
        Node* source = layer->renderNode(0);
        Node* invert = PluginFactory::installed()->createNode(InvertChannelNode::IdType, true);
        m_scene->insertNode(invert);
        invert->setLayer(layer);
        m_scene->connectPorts(source->defaultOutputPort(), invert->defaultInputPort());
        // The invert node takes over as render node while the old one goes on feeding it, so
        // renderNode(0) now answers with the node that has the mask port. Sorting comes last, when
        // the new connection is in place.
        layer->setRenderNode(static_cast<SceneNode*>(invert), 0);
        m_scene->sortForDependencies();
        return layer;
    }
    // Gives the first data input flagged as a mask, or null when the node has none.
    static Port* maskPort(Node* node)
    {
        for (Port* port : node->dataInputPorts())
            if (port->attributes() & Port::MaskInput)
                return port;
        return nullptr;
    }
};

// An empty selection and a first node that is no scene node both stop the command. The rendered
// layer stands second in the selection, so a command that searched past the first node would copy
// it and change the clipboard.
TEST_F(Commands, CopyLayerWithoutASceneNodeFirstReturnsZeroAndLeavesTheClipboard)
{
    openScene();
    Layer* layer = solidLayer(QStringLiteral("Pixels"));
    ASSERT_TRUE(rendered(layer));
    core::selection()->clearSelection();
    EXPECT_EQ(runCommand(kCopyLayer), Command::Stopped);
    EXPECT_EQ(runCommand(kCut), Command::Stopped);
    EXPECT_TRUE(clipboardUntouched());

    auto* plain = new PlainNode();
    plain->init();
    m_scene->insertNode(plain);
    select({plain, layer});
    ASSERT_EQ(core::selection()->firstNode(), plain);
    EXPECT_EQ(runCommand(kCopyLayer), Command::Stopped);
    EXPECT_TRUE(clipboardUntouched());
}

// Without a pixel selection the whole 100 by 80 layer is copied. Then 10 by 12 pixels at (20, 30)
// are selected while the mode is Component(1), and the copy is still cut to them; copy merged,
// tested below, ignores the selection in that mode.
TEST_F(Commands, CopyLayerCopiesOnlyTheSelectedPixelsWhateverTheMode)
{
    openScene();
    Layer* layer = solidLayer(QStringLiteral("Pixels"));
    ASSERT_TRUE(rendered(layer));
    select({layer});
    EXPECT_EQ(runCommand(kCopyLayer), Command::Acted);
    std::unique_ptr<Raster> whole = clipboardRaster();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width(), 100u);
    EXPECT_EQ(whole->height(), 80u);
    EXPECT_TRUE(clipboard()->mimeData()->hasImage());

    selectPixels(20, 30, 10, 12);
    core::selection()->setSelectionMode(Component(1));
    EXPECT_EQ(runCommand(kCopyLayer), Command::Acted);
    std::unique_ptr<Raster> part = clipboardRaster();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->width(), 10u);
    EXPECT_EQ(part->height(), 12u);
    EXPECT_EQ(part->position, point_d(20, 30));
    const QImage image = qvariant_cast<QImage>(clipboard()->mimeData()->imageData());
    EXPECT_EQ(image.size(), QSize(10, 12));
    // The middle of the 10 by 12 image: its alpha shows that the pixels came along and not only
    // the size.
    EXPECT_EQ(qAlpha(image.pixel(5, 6)), 255);
}

TEST_F(Commands, CopyMergedNeedsARasterSceneAndMasksOnlyInPixelMode)
{
    openScene(200, 100, false);
    EXPECT_EQ(runCommand(kCopyMerged), Command::Stopped);
    EXPECT_TRUE(clipboardUntouched());
    core().closeProject(false);

    openScene(200, 100);
    Layer* layer = solidLayer(QStringLiteral("Pixels"));
    ASSERT_TRUE(rendered(layer));
    // Waits for the output of the whole project and not just the layer's: the cache must exist, be
    // up to date and hold data before the merged copy is tried.
    ASSERT_TRUE(spinUntil([&] {
        settle();
        NodeCache* c = core().cache();
        return c && !c->isDirty() && c->defaultOutputData();
    }));
    selectPixels(20, 30, 10, 12);
    core::selection()->setSelectionMode(Component(1));
    EXPECT_EQ(runCommand(kCopyMerged), Command::Acted);
    std::unique_ptr<Raster> merged = clipboardRaster();
    ASSERT_TRUE(merged);
    // The selection exists but the mode is Component(1), so more than its 10 columns must be
    // copied. With Component(64) the same selection cuts the copy to 10 by 12.
    EXPECT_GT(merged->width(), 10u);

    core::selection()->setSelectionMode(Component(64));
    EXPECT_EQ(runCommand(kCopyMerged), Command::Acted);
    std::unique_ptr<Raster> masked = clipboardRaster();
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->width(), 10u);
    EXPECT_EQ(masked->height(), 12u);
}

// The clipboard carries a grey record and a red image that does not match it, so the pasted width
// tells which was used: 7 from the record, 2 from the image.
TEST_F(Commands, PasteTakesTheRecordsPixelsFormatAndPositionOverTheImage)
{
    openScene();
    Raster gray(7, 5, Gray8, Color());
    // Every pixel gets its own level, up to 4 * 40 + 6 = 166, so shifted or swapped rows show and
    // no value overflows a byte.
    for (unsigned j = 0; j < 5; ++j)
        for (unsigned i = 0; i < 7; ++i)
            gray.pixelData()[j * gray.scanWidth() + i] = uchar(j * 40 + i);
    gray.position = point_d(3.5, -2);
    auto* data = new QMimeData();
    QImage other(2, 2, QImage::Format_ARGB32);
    other.fill(Qt::red);
    data->setImageData(other);
    data->setData(QString::fromLatin1(Raster::RasterMime), recordOf(gray));
    // The clipboard takes ownership of the mime data, so the test does not delete it.
    clipboard()->setMimeData(data);
    EXPECT_TRUE(command(kPaste)->isEnabled());

    const QByteArray before = record();
    EXPECT_EQ(runCommand(kPaste), Command::Acted);
    QList<Node*> pasted = nodesOfKind(StaticRasterNode::IdType);
    ASSERT_EQ(pasted.size(), 1);
    auto* node = static_cast<StaticRasterNode*>(pasted.first());
    EXPECT_EQ(node->name(), QStringLiteral("Pasted Raster"));
    ASSERT_TRUE(node->raster());
    EXPECT_EQ(node->raster()->format(), Gray8);
    EXPECT_EQ(node->raster()->width(), 7u);
    EXPECT_EQ(node->raster()->position, point_d(3.5, -2));
    EXPECT_EQ(pixelsOf(node->raster().get()), pixelsOf(&gray));
    ASSERT_TRUE(node->layer());

    // Besides testing the undo, this removes the first pasted node, so the second paste is again
    // the only one of its kind.
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before);

    // Only an image: the raster is made from it.
    clipboard()->setImage(other);
    EXPECT_EQ(runCommand(kPaste), Command::Acted);
    pasted = nodesOfKind(StaticRasterNode::IdType);
    ASSERT_EQ(pasted.size(), 1);
    ASSERT_TRUE(static_cast<StaticRasterNode*>(pasted.first())->raster());
    EXPECT_EQ(static_cast<StaticRasterNode*>(pasted.first())->raster()->width(), 2u);
}

// Records under our type that are not sound rasters.
QByteArray oversizedRecord()
{
    // The width is one past the limit, both in the image and in the first number after it. A
    // height of 1 keeps the record small.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint16(3) << QImage(int(Raster::MaxDimension) + 1, 1, QImage::Format_Grayscale8);
    out << qint32(Raster::MaxDimension + 1) << qint32(1) << qint32(1) << qint32(1) << qint32(8);
    out << 0.0 << 0.0 << false << qint32(Gray8) << false << QColorSpace() << Color() << qint32(0);
    return bytes;
}

// Keeps the first 60 bytes of a sound 40 by 30 record, so a reader runs out of data on the way.
QByteArray truncatedRecord()
{
    Raster raster(40, 30, RGBA8, Color(0.5, 0.5, 0.5, 1.0, 1.0));
    return recordOf(raster).left(60);
}

// Written whole, but from a default raster, so it offers nothing to paste.
QByteArray nullRecord()
{
    return recordOf(Raster());
}

// The name becomes part of the test's name. The bytes come from a function called in the test
// body, so a record is built only when its test runs.
struct BadRecord
{
    const char* name;
    QByteArray (*bytes)();
};

// Commands is already a fixture, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class BrokenRecords : public Commands, public ::testing::WithParamInterface<BadRecord>
{
};

// A bad record must not spoil the image beside it, so the 3 by 4 image is pasted. On its own the
// same record stops the command, and the scene's record and the undo count stay as they were.
TEST_P(BrokenRecords, FallBackToTheImageAndWithoutOnePasteNothing)
{
    openScene();
    const QByteArray bytes = GetParam().bytes();
    auto* withImage = new QMimeData();
    QImage image(3, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    withImage->setImageData(image);
    withImage->setData(QString::fromLatin1(Raster::RasterMime), bytes);
    clipboard()->setMimeData(withImage);
    EXPECT_EQ(runCommand(kPaste), Command::Acted);
    QList<Node*> pasted = nodesOfKind(StaticRasterNode::IdType);
    ASSERT_EQ(pasted.size(), 1);
    auto* node = static_cast<StaticRasterNode*>(pasted.first());
    ASSERT_TRUE(node->raster());
    EXPECT_EQ(node->raster()->width(), 3u);
    EXPECT_EQ(node->raster()->height(), 4u);
    // Takes the pasted node out again, since the second half expects to find none.
    UndoManager::current()->undo();
    settle();

    auto* recordOnly = new QMimeData();
    recordOnly->setData(QString::fromLatin1(Raster::RasterMime), bytes);
    clipboard()->setMimeData(recordOnly);
    const QByteArray before = record();
    const int undos = undoSize();
    EXPECT_EQ(runCommand(kPaste), Command::Stopped);
    EXPECT_TRUE(nodesOfKind(StaticRasterNode::IdType).isEmpty());
    EXPECT_EQ(record(), before);
    EXPECT_EQ(undoSize(), undos);
}

// The names end up in test names, so they must be unique and free of spaces and punctuation. The
// lambda captures nothing and therefore converts to the function pointer.
INSTANTIATE_TEST_SUITE_P(Records, BrokenRecords,
                         ::testing::Values(BadRecord{"oversized", &oversizedRecord},
                                           BadRecord{"truncated", &truncatedRecord}, BadRecord{"null", &nullRecord},
                                           BadRecord{"foreign", [] { return QByteArray("not a raster at all"); }}),
                         [](const ::testing::TestParamInfo<BadRecord>& info) { return info.param.name; });

// Paste is enabled only when two things hold: the state last given to changeEnabledState() is
// true, and the main clipboard has something to paste. changed() is called directly for the other
// two clipboards to show that news from them does not switch the command off.
TEST_F(Commands, PasteFollowsTheMainClipboardWhicheverClipboardChanged)
{
    openScene();
    auto* paste = qobject_cast<PasteRasterCommand*>(command(kPaste));
    ASSERT_TRUE(paste);
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::green);
    clipboard()->setImage(image);
    EXPECT_TRUE(paste->isEnabled());
    // A text selection elsewhere changes the selection clipboard.
    paste->changed(QClipboard::Selection);
    EXPECT_TRUE(paste->isEnabled());
    paste->changed(QClipboard::FindBuffer);
    EXPECT_TRUE(paste->isEnabled());

    clipboard()->setText(QStringLiteral("words"));
    EXPECT_FALSE(paste->isEnabled());
    paste->changeEnabledState(true);
    EXPECT_FALSE(paste->isEnabled());
    clipboard()->setImage(image);
    paste->changeEnabledState(false);
    EXPECT_FALSE(paste->isEnabled());
    paste->changeEnabledState(true);
    EXPECT_TRUE(paste->isEnabled());
}

TEST_F(Commands, CutCopiesAppendsADeleteNodeAndUndoesByteForByte)
{
    openScene();
    Layer* layer = solidLayer(QStringLiteral("Pixels"));
    ASSERT_TRUE(rendered(layer));
    Node* content = layer->renderNode(0);
    selectPixels(20, 30, 10, 12);
    core::selection()->setSelectionMode(Component(64));
    select({layer});
    const QByteArray before = record();
    const QByteArray beforeText = structureOf(m_scene);
    EXPECT_EQ(runCommand(kCut), Command::Acted);
    std::unique_ptr<Raster> cut = clipboardRaster();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->width(), 10u);
    const QList<Node*> deleting = nodesOfKind(DeletePixelsNode::IdType);
    ASSERT_EQ(deleting.size(), 1);
    // The delete node reads the former render node and takes its place on the layer, so the cut
    // adds to the graph and does not replace the content node.
    EXPECT_EQ(deleting.first()->defaultInputPort()->firstConnection()->node(), content);
    EXPECT_EQ(layer->renderNode(0), deleting.first());

    UndoManager::current()->undo();
    settle();
    // Compared as std::string so that a difference is printed as readable text before the bytes
    // are compared.
    EXPECT_EQ(structureOf(m_scene).toStdString(), beforeText.toStdString());
    EXPECT_EQ(record(), before);
}

// Takes one mask port through three states: no pixel selection, a selection with the port free,
// and the port taken. Only the middle one makes a node and an undo step. In the other two the
// command is disabled, yet running it by id still returns Acted.
TEST_F(Commands, CreateMaskCopiesTheSelectionIntoFreeMaskPortsAsOneUndoStep)
{
    openScene();
    Layer* layer = maskableLayer(QStringLiteral("Pixels"));
    ASSERT_TRUE(rendered(layer));
    Node* invert = layer->renderNode(0);
    Port* port = maskPort(invert);
    ASSERT_TRUE(port);
    select({layer});
    auto* create = command(kCreateMask);
    ASSERT_TRUE(create);

    // No pixel selection: disabled, and running it makes nothing.
    create->changeEnabledState(true);
    EXPECT_FALSE(create->isEnabled());
    const int undos = undoSize();
    EXPECT_EQ(runCommand(kCreateMask), Command::Acted);
    EXPECT_TRUE(nodesOfKind(RasterMaskGeneratorNode::IdType).isEmpty());
    EXPECT_EQ(undoSize(), undos);

    selectPixels(20, 30, 10, 12);
    core::selection()->setSelectionMode(Component(1));
    create->changeEnabledState(true);
    EXPECT_TRUE(create->isEnabled());
    const QByteArray beforeText = structureOf(m_scene);
    EXPECT_EQ(runCommand(kCreateMask), Command::Acted);
    QList<Node*> masks = nodesOfKind(RasterMaskGeneratorNode::IdType);
    ASSERT_EQ(masks.size(), 1);
    auto* mask = static_cast<RasterMaskGeneratorNode*>(masks.first());
    EXPECT_EQ(mask->name(), QStringLiteral("Mask"));
    EXPECT_EQ(mask->layer(), layer);
    EXPECT_EQ(port->firstConnection(), mask->dataPort(RasterMaskGeneratorNode::OutputPort));
    ASSERT_TRUE(mask->raster());
    // This layer was not moved, so the mask must equal the selection as it stands, by the raster's
    // own comparison and by its pixel bytes.
    EXPECT_EQ(*mask->raster(), *m_scene->pixelSelection());
    EXPECT_EQ(pixelsOf(mask->raster()), pixelsOf(m_scene->pixelSelection()));
    EXPECT_EQ(undoSize(), undos + 1);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Create Mask"));

    // The port is taken now: nothing more to do.
    create->changeEnabledState(true);
    EXPECT_FALSE(create->isEnabled());
    EXPECT_EQ(runCommand(kCreateMask), Command::Acted);
    EXPECT_EQ(nodesOfKind(RasterMaskGeneratorNode::IdType).size(), 1);

    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(structureOf(m_scene).toStdString(), beforeText.toStdString());
    EXPECT_FALSE(port->isConnected());
    EXPECT_TRUE(nodesOfKind(RasterMaskGeneratorNode::IdType).isEmpty());
}

TEST_F(Commands, CreateMaskSeesTheSelectionThroughAMovedLayersPlacement)
{
    openScene();
    Layer* layer = maskableLayer(QStringLiteral("Moved"));
    layer->setPosition(point_d(12, 7));
    ASSERT_TRUE(rendered(layer));
    auto* cache = dynamic_cast<SceneNodeCache*>(cacheOf(layer->renderNode(0)));
    ASSERT_TRUE(cache);
    // With an identity placement the mask would come out right even if the selection were never
    // mapped, so the test insists on a real one.
    ASSERT_FALSE(cache->globalTransform().is_identity(1e-14));
    selectPixels(20, 30, 10, 12);
    select({layer});
    EXPECT_EQ(runCommand(kCreateMask), Command::Acted);
    const QList<Node*> masks = nodesOfKind(RasterMaskGeneratorNode::IdType);
    ASSERT_EQ(masks.size(), 1);
    const Raster* mask = static_cast<RasterMaskGeneratorNode*>(masks.first())->raster();
    ASSERT_TRUE(mask);
    // The node's own size, the selection moved back by the placement.
    const bounds_d local = cache->localBounds(1);
    EXPECT_EQ(mask->width(), unsigned(local.x2 - local.x1));
    EXPECT_EQ(mask->height(), unsigned(local.y2 - local.y1));
    // (25, 36) is the middle of the selection. Taking the placement as a plain shift by (12, 7),
    // it maps back to (13, 29), which must be selected, while (1, 1) in the node is (13, 8) in the
    // scene, outside the selection.
    const point_d inside = cache->globalTransform().inverted().map(point_d(25, 36));
    EXPECT_EQ(greyAt(mask, int(inside.x), int(inside.y)), 255);
    EXPECT_EQ(greyAt(mask, 1, 1), 0);
}

TEST_F(Commands, CreateMaskSkipsANodeWithEmptyLocalBounds)
{
    openScene();
    Layer* empty = maskableLayer(QStringLiteral("Empty"), new Raster(0, 0, RGBA8, Color()));
    Layer* full = maskableLayer(QStringLiteral("Full"));
    ASSERT_TRUE(rendered(empty));
    ASSERT_TRUE(rendered(full));
    auto* cache = dynamic_cast<SceneNodeCache*>(cacheOf(empty->renderNode(0)));
    ASSERT_TRUE(cache);
    const bounds_d local = cache->localBounds(1);
    // Written as a negation so that it also holds for bounds whose sides are negative or not
    // numbers. One side below 1 is enough.
    ASSERT_FALSE(local.x2 - local.x1 >= 1.0 && local.y2 - local.y1 >= 1.0);
    selectPixels(20, 30, 10, 12);
    // The empty layer is selected first, so passing over it must not end the command: the full one
    // still gets its mask.
    select({empty, full});
    EXPECT_EQ(runCommand(kCreateMask), Command::Acted);
    const QList<Node*> masks = nodesOfKind(RasterMaskGeneratorNode::IdType);
    ASSERT_EQ(masks.size(), 1);
    EXPECT_EQ(masks.first()->layer(), full);
    EXPECT_FALSE(maskPort(empty->renderNode(0))->isConnected());
}

TEST_F(Commands, ExtractMakesOneNullRasterLayerPerLayerInOneStep)
{
    openScene();
    Layer* a = solidLayer(QStringLiteral("A"));
    Layer* b = solidLayer(QStringLiteral("B"));
    a->setPosition(point_d(12, 7));
    ASSERT_TRUE(rendered(a));
    ASSERT_TRUE(rendered(b));
    selectPixels(20, 30, 10, 12);
    core::selection()->setSelectionMode(Component(64));
    select({a, b});
    const QByteArray before = record();
    const QByteArray beforeText = structureOf(m_scene);
    const int undos = undoSize();
    EXPECT_EQ(runCommand(kExtract), Command::Acted);
    const QList<Node*> nulls = nodesOfKind(NullRaster::IdType);
    ASSERT_EQ(nulls.size(), 2);
    EXPECT_EQ(nodesOfKind(ExtractRasterNode::IdType).size(), 2);
    QList<Node*> chosen = core::selection()->currentNodeSelection();
    // Both lists are sorted by pointer, so the test does not depend on the order in which the
    // selection lists the nodes.
    std::sort(chosen.begin(), chosen.end());
    QList<Node*> expected = nulls;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(chosen, expected);
    // Each null raster must stand on a new layer, neither A nor B, and read the extracted output
    // of an extract node rather than another of its ports.
    for (Node* null : nulls) {
        ASSERT_TRUE(null->layer());
        EXPECT_NE(null->layer(), a);
        EXPECT_NE(null->layer(), b);
        Port* in = null->dataPort(NullRaster::InputPort);
        ASSERT_TRUE(in && in->firstConnection());
        EXPECT_EQ(in->firstConnection()->node()->nodeType(), ExtractRasterNode::IdType);
        EXPECT_EQ(in->firstConnection()->id(), unsigned(ExtractRasterNode::ExtractedPort));
    }
    // The layer made from A stands where A stands.
    bool placed = false;
    // The list does not tell which node came from A, so one layer at A's position is enough.
    for (Node* null : nulls)
        placed = placed || null->layer()->position() == point_d(12, 7);
    EXPECT_TRUE(placed);
    // Two layers were extracted but the undo list grows by one, so the single undo below has to
    // take back both.
    EXPECT_EQ(undoSize(), undos + 1);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Extract"));

    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(structureOf(m_scene).toStdString(), beforeText.toStdString());
    EXPECT_EQ(record(), before);
}

} // namespace commands_test
} // namespace krel::test
