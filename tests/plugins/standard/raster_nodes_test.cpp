// The library-item, raster-from-file, raster-to-pattern and sample-pixel
// nodes as a person meets them: added to a scene, given an item, a file or
// a raster, evaluated by the application, their outputs and published
// values read from the caches.

#include "raster_node_fixture.h"

#include "support/log_capture.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/document/value_items.h"
#include "studio/nodes/node_library_item.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/geometry/primitives.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/gradient.h"
#include "kernel/paint/pattern.h"
#include "studio/commands/command_manager.h"
#include "studio/document/project.h"

#include <cmath>

namespace krel::test {
using namespace krel::standard;
namespace raster_nodes_test {

// Lays the node's parameters out in a throwaway layout and reads back the last group, so groups
// placed before it don't affect the result. The ids come in display order, and the QVector
// comparisons in the tests check that order too. With no groups the result is empty and the title
// is left as it was.
QVector<unsigned int> lastGroupRows(Node* node, NodeCache* cache, QString* title = nullptr)
{
    ParameterLayout layout("krel.test.standard.nodes");
    node->layoutParameters(cache, &layout);
    const QList<ParameterViewGroup*> groups = layout.groups();
    if (groups.isEmpty())
        return {};
    if (title)
        *title = groups.last()->title();
    return groups.last()->parameterIds();
}

// ---- library-item nodes --------------------------------------------------------

TEST_F(StandardNodeTest, ARasterLibraryItemNodeOutputsACopyOfTheChosenItemsRaster)
{
    openRasterScene();
    auto* node = addRendered(new RasterLibraryItemNode());
    EXPECT_TRUE(variantAs(node->parameterValue(RasterLibraryItemNode::ItemParameter), GraphAddress()).isEmpty());
    EXPECT_TRUE(node->prerequisites().isEmpty());
    // Checks two things: the pointer shows that the cache holds a raster object for port 0, and
    // isNull that this raster has no pixels. A node without an item still publishes an object, so
    // what reads the port gets an empty RGBA8 raster and no null pointer.
    const Raster* output = rasterOutput(node, 0);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->isNull());
    EXPECT_EQ(output->format(), RGBA8);

    QString title;
    EXPECT_EQ(lastGroupRows(node, cacheOf(node), &title), QVector<unsigned int>({2}));
    EXPECT_EQ(title, translateString(RasterLibraryItemNode::IdType));
    EXPECT_EQ(node->parameterData(2, Parameter::NameRole).toString(), QStringLiteral("Item"));

    Library* library = Project::current()->library();
    // The seed 33 goes into the red byte. Pixel (4, 3), the last one, holds B = 4, G = 3, R = 33,
    // A = 248.
    auto* item = new InternalRasterItem(numberedRaster(5, 4, 33), QStringLiteral("Bricks"));
    library->addItem(item, library->rootFolder());
    ASSERT_TRUE(node->setParameterValue(RasterLibraryItemNode::ItemParameter, QVariant::fromValue(item->address())));
    EXPECT_EQ(node->prerequisites(), QVector<GraphAddress>({item->address()}));
    output = rasterOutput(node, 0);
    ASSERT_TRUE(output);
    // A different address with equal bytes proves a copy. pixelBytes leaves out row padding, so
    // the two rasters may differ in scan width and still compare equal.
    EXPECT_NE(output, item->raster());
    EXPECT_EQ(output->width(), 5u);
    EXPECT_EQ(pixelBytes(output), pixelBytes(item->raster()));

    // A deleted item leaves no prerequisite and an empty output.
    item->deleteItem();
    settle();
    EXPECT_TRUE(node->prerequisites().isEmpty());
    // evaluated() is content with any cache that is not dirty. Marking the node dirty here makes
    // the wait cover a new evaluation, whether or not the deletion itself dirtied the node. The
    // item pointer must not be used from here on.
    node->markDirty();
    output = rasterOutput(node, 0);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->isNull());
}

TEST_F(StandardNodeTest, ARasterLibraryItemNodeGivesNothingForOtherItems)
{
    openRasterScene();
    auto* node = addRendered(new RasterLibraryItemNode());
    Library* library = Project::current()->library();
    auto* graphicItem = new InternalGraphicItem(new Graphic(), QStringLiteral("Shape"));
    library->addItem(graphicItem, library->rootFolder());
    // The parameter accepts the address of an item of the wrong kind. The mismatch shows up only
    // at evaluation, as an empty raster.
    ASSERT_TRUE(node->setParameterValue(2, QVariant::fromValue(graphicItem->address())));
    // Any existing item is a prerequisite; only raster items give pixels.
    EXPECT_EQ(node->prerequisites(), QVector<GraphAddress>({graphicItem->address()}));
    const Raster* output = rasterOutput(node, 0);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->isNull());
    // An address of an item that was never in the library.
    ASSERT_TRUE(node->setParameterValue(2, QVariant::fromValue(GraphAddress(QUuid::createUuid(),
                                                                            GraphAddress::LibraryItemType))));
    EXPECT_TRUE(node->prerequisites().isEmpty());
}

// Takes a vector item through the same stages as the raster test: nothing chosen, an item chosen,
// the item deleted. After the deletion only the prerequisites are checked, not the output.
TEST_F(StandardNodeTest, AVectorLibraryItemNodeOutputsACopyOfTheItemsGraphic)
{
    openRasterScene();
    // Set up by hand and not with addRendered, which would make a layer render the node. This
    // output is a Graphic, not a raster, and the cache is evaluated without a layer. init,
    // insertNode and sortForDependencies keep the order addRendered uses.
    auto* node = new VirudiLibraryItemNode();
    node->init();
    m_scene->insertNode(node);
    m_scene->sortForDependencies();
    NodeCache* cache = evaluated(node);
    ASSERT_TRUE(cache);
    // The cast checks nothing at run time, so it has to match what the node puts on port 0.
    // rasterOutput would be wrong here, because it casts the same data to Raster.
    const auto* empty = static_cast<const Graphic*>(cache->data(0, 0));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->points.empty());
    EXPECT_TRUE(node->prerequisites().isEmpty());
    QString title;
    EXPECT_EQ(lastGroupRows(node, cache, &title), QVector<unsigned int>({2}));
    EXPECT_EQ(title, translateString(VirudiLibraryItemNode::IdType));
    EXPECT_EQ(node->parameterData(2, Parameter::NameRole).toString(), QStringLiteral("Item"));

    auto* shape = new Graphic();
    {
        // The inner scope destroys the builder before the item is given the shape, so nothing is
        // still building on the graphic when the node copies it.
        GraphicBuilder builder(shape);
        builder.startGraphic();
        builder.drawRect(0, 0, 40, 30, 2, 5.0);
        builder.endGraphic();
    }
    Library* library = Project::current()->library();
    auto* item = new InternalGraphicItem(shape, QStringLiteral("Rounded"));
    library->addItem(item, library->rootFolder());
    ASSERT_TRUE(node->setParameterValue(2, QVariant::fromValue(item->address())));
    EXPECT_EQ(node->prerequisites(), QVector<GraphAddress>({item->address()}));
    cache = evaluated(node);
    ASSERT_TRUE(cache);
    const auto* output = static_cast<const Graphic*>(cache->data(0, 0));
    ASSERT_TRUE(output);
    EXPECT_NE(output, item->graphic());
    // Has to come before the comparison: two empty point lists would also be equal and would prove
    // nothing about the copy.
    ASSERT_FALSE(output->points.empty());
    EXPECT_EQ(output->points, item->graphic()->points);

    item->deleteItem();
    settle();
    EXPECT_TRUE(node->prerequisites().isEmpty());
}

// ---- raster from file ----------------------------------------------------------

class RasterFromFileTest : public StandardNodeTest
{
protected:
    // The base set-up runs first because it registers the node kinds. The reader is loaded once
    // per process and later tests reuse the result. In a build without
    // KREL_IMAGE_READER_PLUGIN_DIR loadImageReader returns false, so these tests fail here and are
    // not skipped.
    void SetUp() override
    {
        StandardNodeTest::SetUp();
        ASSERT_TRUE(loadImageReader());
        CommandContainer* root = core::commands()->rootContainer();
        // The command container can outlive a single test, so the command may already be there
        // from an earlier one. It is created only when the lookup finds none.
        if (!root->findCommand(RasterFromFileNode::IdType)) {
            ASSERT_TRUE(root->createCommand(RasterFromFileNode::IdType));
        }
    }

    // Saves under the test's temporary folder, replacing a file of the same name, which the reload
    // test relies on. PNG is lossless and keeps alpha, so pixels can be compared byte for byte.
    // Naming the format keeps the suffix from deciding it. The check is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value.
    QString writeImage(const QString& name, const QImage& image)
    {
        const QString path = filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Adds the node through its command, as the create-node menu does,
    // answering the file chooser with `choice` (empty: cancelled).
    RasterFromFileNode* addThroughCommand(const QString& choice, int* asked)
    {
        // Must be installed before the command runs, since the command is what asks for the file.
        // The choice is captured by value but the counter by pointer, so the caller's int has to
        // live as long as the starter does. TearDown replaces the starter with an empty one.
        FileParameterView::setPickSessionStarter([choice, asked](FileParameter* parameter) {
            ++*asked;
            parameter->applyChoice(choice);
        });
        // The command does not hand back the node it made, so the new node is found by comparison:
        // the first one of this kind that was not in the scene before. If there is none, the
        // result is null and the caller's ASSERT stops the test.
        const QList<Node*> before = m_scene->nodes();
        // With nothing selected the node goes into the active scene, not
        // behind a node an earlier test left selected.
        core::selection()->clearSelection();
        core::commands()->executeCommand(RasterFromFileNode::IdType, {});
        settle();
        for (Node* node : m_scene->nodes())
            if (!before.contains(node) && node->nodeType() == RasterFromFileNode::IdType)
                return static_cast<RasterFromFileNode*>(node);
        return nullptr;
    }
};

TEST_F(RasterFromFileTest, AddingTheNodeAsksForAFileAndLoadsIt)
{
    openRasterScene();
    const QString path = writeImage(QStringLiteral("tiles.png"), numberedImage(4, 3));
    int asked = 0;
    RasterFromFileNode* node = addThroughCommand(path, &asked);
    ASSERT_TRUE(node);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(node->parameterValue(2).toString(), path);
    const Raster* output = rasterOutput(node, 0);
    ASSERT_TRUE(output);
    // numberedRaster and numberedImage spell out the same pixels, one in memory and one for the
    // file. Pixel (3, 2) is B = 3, G = 2, R = 7, A = 250 in both, so equal bytes show that the
    // reader keeps channel order and alpha.
    std::unique_ptr<Raster> expected(numberedRaster(4, 3));
    EXPECT_EQ(output->width(), 4u);
    EXPECT_EQ(output->height(), 3u);
    EXPECT_EQ(pixelBytes(output), pixelBytes(expected.get()));

    // The file changes on disk: nothing happens until reload is pressed.
    writeImage(QStringLiteral("tiles.png"), numberedImage(4, 3, 200));
    settle();
    output = rasterOutput(node, 0);
    ASSERT_TRUE(output);
    // Still the pixels with seed 7, although the file now holds seed 200: the cache was not
    // dirtied, so the old raster stands.
    EXPECT_EQ(pixelBytes(output), pixelBytes(expected.get()));
    // Counting up from the current number guarantees that the new value differs from the stored
    // one, whatever it was before.
    const int presses = node->parameterValue(3).toInt();
    ASSERT_TRUE(node->setParameterValue(RasterFromFileNode::ReloadParameter, presses + 1));
    output = rasterOutput(node, 0);
    ASSERT_TRUE(output);
    std::unique_ptr<Raster> changed(numberedRaster(4, 3, 200));
    EXPECT_EQ(pixelBytes(output), pixelBytes(changed.get()));

    // The reload button's value event alone marks the node dirty.
    writeImage(QStringLiteral("tiles.png"), numberedImage(4, 3, 99));
    // The event is delivered directly and the parameter keeps its value, so a reload can come only
    // from the node's handling of the event. Seed 99 differs from both earlier contents, so a
    // stale raster cannot pass.
    node->receiveEvent(ParameterValueChanged, node->parameter(RasterFromFileNode::ReloadParameter), nullptr,
                       nullptr);
    output = rasterOutput(node, 0);
    ASSERT_TRUE(output);
    std::unique_ptr<Raster> again(numberedRaster(4, 3, 99));
    EXPECT_EQ(pixelBytes(output), pixelBytes(again.get()));

    QString title;
    EXPECT_EQ(lastGroupRows(node, cacheOf(node), &title), QVector<unsigned int>({2, 3}));
    EXPECT_EQ(title, translateString(RasterFromFileNode::IdType));
    auto* file = dynamic_cast<FileParameter*>(node->parameter(2));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->extensions(), QStringList({QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif")}));
}

// Covers the ways to end up without pixels, then a good file on the same node, which shows that a
// failed load does not stop later ones. A cancelled chooser still leaves the node in the scene,
// with an empty path.
TEST_F(RasterFromFileTest, CancellingOrAMissingFileLeavesAnEmptyRaster)
{
    openRasterScene();
    int asked = 0;
    RasterFromFileNode* node = addThroughCommand(QString(), &asked);
    ASSERT_TRUE(node);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(node->parameterValue(2).toString().isEmpty());
    const Raster* output = rasterOutput(node, 0);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->isNull());

    const QString missing = filePath(QStringLiteral("gone.png"));
    // Created before the path is set, so that it catches the message of the evaluation that
    // follows. It stays in place to the end of the test and also catches the later message about
    // the loaded image.
    LogCapture log;
    ASSERT_TRUE(node->setParameterValue(2, missing));
    output = rasterOutput(node, 0);
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("could not open: ") + missing));

    // Upper-case suffixes reach the reader.
    const QString upper = writeImage(QStringLiteral("SHOUT.PNG"), numberedImage(2, 2));
    ASSERT_TRUE(node->setParameterValue(2, upper));
    output = rasterOutput(node, 0);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->width(), 2u);
    EXPECT_TRUE(log.contains(QStringLiteral("loaded image: ") + upper));
}

// ---- raster to pattern ---------------------------------------------------------

TEST_F(StandardNodeTest, RasterToPatternPublishesThePatternAndPassesTheRasterOn)
{
    openRasterScene();
    auto* node = addRendered(new RasterToPatternNode());
    // The source node owns the raster. Connecting it after the node is in the scene is fine
    // because feed sorts the dependencies again.
    StaticRasterNode* source = feed(node, numberedRaster(6, 5));
    NodeCache* cache = evaluated(node);
    ASSERT_TRUE(cache);
    // Read from the cache and not from the parameter, because the pattern is a result of
    // evaluation. variantAs falls back to a plain Pattern, which could satisfy some of the default
    // checks; the width and pixel checks show that a pattern was really published.
    Pattern pattern = variantAs(cache->value(RasterToPatternNode::PatternParameter), Pattern());
    EXPECT_EQ(pattern.scale(), point_d(1.0, 1.0));
    EXPECT_DOUBLE_EQ(pattern.alpha(), 1.0);
    EXPECT_DOUBLE_EQ(pattern.rotation(), 0.0);
    EXPECT_FALSE(pattern.useTint());
    EXPECT_FALSE(pattern.useBackgroundColor());
    EXPECT_EQ(pattern.wrapMode(), Pattern::Repeat);
    EXPECT_EQ(pattern.raster().width(), 6u);
    EXPECT_EQ(pixelBytes(&pattern.raster()), pixelBytes(source->raster().get()));
    // The input raster itself, not a copy.
    NodeCache* sourceCache = evaluated(source);
    ASSERT_TRUE(sourceCache);
    EXPECT_EQ(cache->data(RasterToPatternNode::OutputPort, 0), sourceCache->data(0, 0));
    EXPECT_TRUE(node->variable("krel.diagram.node.showParams").toBool());
    EXPECT_TRUE(node->parameterData(2, Parameter::ReadOnlyRole).toBool());
    // The masks list the units a view may offer. The stored numbers are degrees and percent, while
    // the published pattern holds radians and fractions, as the values below show.
    EXPECT_EQ(node->parameterData(5, Parameter::UnitMaskRole).toInt(), int(Degree | Radian));
    EXPECT_EQ(node->parameterData(6, Parameter::UnitMaskRole).toInt(), int(Percent | Decimal));
    EXPECT_EQ(node->parameterData(8, Parameter::UnitMaskRole).toInt(), int(Percent | Decimal));

    // Each value is converted on its way into the pattern: 90 degrees become pi / 2, a scale of
    // (50, 200) percent becomes (0.5, 2.0), and an alpha of 40 percent becomes 0.4.
    node->setParameterValue(RasterToPatternNode::RotateParameter, 90.0);
    node->setParameterValue(RasterToPatternNode::ScaleParameter, QVariant::fromValue(point_d(50.0, 200.0)));
    node->setParameterValue(RasterToPatternNode::AlphaParameter, 40.0);
    node->setParameterValue(RasterToPatternNode::WrapModeParameter, 1);
    const Gradient tint(Color(0.0, 0.0, 1.0, 0.0, 1.0), Color(1.0, 1.0, 0.0, 0.0, 1.0));
    node->setParameterValue(RasterToPatternNode::TintParameter, QVariant::fromValue(tint));
    cache = evaluated(node);
    ASSERT_TRUE(cache);
    pattern = variantAs(cache->value(2), Pattern());
    EXPECT_NEAR(pattern.rotation(), kPi / 2, 1e-12);
    EXPECT_EQ(pattern.scale(), point_d(0.5, 2.0));
    EXPECT_DOUBLE_EQ(pattern.alpha(), 0.4);
    EXPECT_EQ(pattern.wrapMode(), Pattern::Reflect);
    // A tint that is set but not switched on is neither shown nor applied.
    EXPECT_FALSE(pattern.useTint());
    // The ids stand in display order, not in numeric order. Rows 10 and 12 are missing while both
    // switches are off; turning them on puts 10 after 9 and 12 after 11. The published pattern, id
    // 2, is not in this group.
    EXPECT_EQ(lastGroupRows(node, cache), QVector<unsigned int>({3, 7, 4, 6, 5, 8, 9, 11}));

    node->setParameterValue(RasterToPatternNode::UseTintParameter, true);
    node->setParameterValue(RasterToPatternNode::UseBackgroundParameter, true);
    cache = evaluated(node);
    ASSERT_TRUE(cache);
    pattern = variantAs(cache->value(2), Pattern());
    EXPECT_TRUE(pattern.useTint());
    EXPECT_EQ(pattern.tintGradient(), tint);
    EXPECT_TRUE(pattern.useBackgroundColor());
    // The test never sets a background colour, so this is the default one, which becomes visible
    // once its switch is on.
    EXPECT_DOUBLE_EQ(pattern.backgroundColor().red(), 1.0);
    QString title;
    EXPECT_EQ(lastGroupRows(node, cache, &title), QVector<unsigned int>({3, 7, 4, 6, 5, 8, 9, 10, 11, 12}));
    EXPECT_EQ(title, translateString(RasterToPatternNode::IdType));
}

// ---- sample pixel --------------------------------------------------------------

TEST_F(StandardNodeTest, SamplePixelPublishesThePixelsColourByTruncatedPosition)
{
    openRasterScene();
    auto* node = addRendered(new SamplePixel());
    // The node will own this raster, but the pointer is kept to read the expected bytes from it
    // later. That works as long as the source node stays in the scene.
    auto* raster = numberedRaster(10, 10);
    // Pixel (4, 1): half-transparent pure red.
    unsigned char* red = raster->pixelData() + raster->scanWidth() + 4 * 4;
    // Bytes lie in the order B, G, R, A, so index 2 is red and index 3 is alpha. They are written
    // before the raster is fed in, so the first evaluation already sees them.
    red[0] = 0;
    red[1] = 0;
    red[2] = 255;
    red[3] = 128;
    StaticRasterNode* source = feed(node, raster);
    struct Case
    {
        point_d at;
        int x, y; // -1: transparent
    };
    // Positions are cut towards zero before the bounds test: -0.5 becomes column 0 and is inside,
    // -1.0 stays -1 and is outside. In the 10 by 10 raster 9.0 is the last column and 10.0 is past
    // it. 1e300 fits no integer type, so it also covers a position that cannot simply be
    // converted.
    const Case cases[] = {
        {{2.9, 0.5}, 2, 0}, {{-0.5, 0.0}, 0, 0}, {{-1.0, 0.0}, -1, -1}, {{9.0, 9.0}, 9, 9},
        {{10.0, 9.0}, -1, -1}, {{4.2, 1.99}, 4, 1}, {{3.0, 1e300}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        ASSERT_TRUE(node->setParameterValue(SamplePixel::PositionParameter, QVariant::fromValue(c.at)));
        NodeCache* cache = evaluated(node);
        ASSERT_TRUE(cache);
        // The fallback is opaque white on purpose. If no colour were published, the transparent
        // cases would see alpha 1.0 and fail; a transparent fallback would hide that.
        const Color color = variantAs(cache->value(SamplePixel::ColorParameter), Color(1.0, 1.0, 1.0, 1.0, 1.0));
        if (c.x < 0) {
            EXPECT_DOUBLE_EQ(color.alpha(), 0.0);
            EXPECT_DOUBLE_EQ(color.red() + color.green() + color.blue(), 0.0);
            // Must skip the rest: with x = -1 the address computed below would lie outside the
            // raster.
            continue;
        }
        // Rows are scanWidth bytes apart, which may be more than width times 4. For position (2.9,
        // 0.5) this is pixel (2, 0), so blue is 2 / 255, green 0, red 7 / 255 and alpha 253 / 255.
        const unsigned char* p = raster->pixelData() + std::size_t(c.y) * raster->scanWidth() + std::size_t(c.x) * 4;
        EXPECT_DOUBLE_EQ(color.blue(), p[0] / 255.0);
        EXPECT_DOUBLE_EQ(color.green(), p[1] / 255.0);
        EXPECT_DOUBLE_EQ(color.red(), p[2] / 255.0);
        EXPECT_DOUBLE_EQ(color.alpha(), p[3] / 255.0);
    }
    // The loop compares with the raster's own bytes; this case compares with fixed numbers. Pixel
    // (4, 1) gives red 1.0 next to alpha 128 / 255, so the colour is not multiplied by its alpha.
    ASSERT_TRUE(node->setParameterValue(2, QVariant::fromValue(point_d(4.5, 1.5))));
    NodeCache* cache = evaluated(node);
    ASSERT_TRUE(cache);
    const Color color = variantAs(cache->value(3), Color());
    EXPECT_DOUBLE_EQ(color.red(), 1.0);
    EXPECT_DOUBLE_EQ(color.green(), 0.0);
    EXPECT_DOUBLE_EQ(color.blue(), 0.0);
    EXPECT_DOUBLE_EQ(color.alpha(), 128.0 / 255.0);
    NodeCache* sourceCache = evaluated(source);
    ASSERT_TRUE(sourceCache);
    // The same address on both ports: sampling hands the input raster on and makes no copy.
    EXPECT_EQ(cache->data(SamplePixel::OutputPort, 0), sourceCache->data(0, 0));
    EXPECT_TRUE(node->parameterData(3, Parameter::ReadOnlyRole).toBool());
    EXPECT_EQ(node->parameterData(2, Parameter::UnitMaskRole).toInt(), int(Pixel));
    EXPECT_EQ(node->parameterData(2, Parameter::NameRole).toString(), translate(3));
    EXPECT_EQ(node->parameterData(3, Parameter::NameRole).toString(), QStringLiteral("Color"));
    QString title;
    EXPECT_EQ(lastGroupRows(node, cache, &title), QVector<unsigned int>({2, 3}));
    EXPECT_EQ(title, translateString(SamplePixel::IdType));
}

// Rasters of other formats are read in their own layout: never four bytes
// past the end of a three-byte or one-byte row.
TEST_F(StandardNodeTest, SamplePixelReadsOtherFormatsInTheirOwnLayout)
{
    struct Case
    {
        PixelFormat format;
        // The list does not own its numbers. They live as long as the cases array because that is
        // initialised in place with braces; a Case assigned from a temporary one would point at
        // numbers that are gone.
        std::initializer_list<int> channels; // memory order, words for 16-bit
        double red, green, blue, alpha;
    };
    // 8-bit channels are divided by 255 and 16-bit ones by 65535, so gray 51 and gray 13107 both
    // give 0.2. Colour channels are listed blue first. A gray value fills all three colours, and
    // formats without an alpha channel read as opaque.
    const Case cases[] = {
        {RGB8, {10, 20, 30}, 30 / 255.0, 20 / 255.0, 10 / 255.0, 1.0},
        {RGB16, {1000, 30000, 65535}, 1.0, 30000 / 65535.0, 1000 / 65535.0, 1.0},
        {RGBA16, {0, 65535, 32768, 16384}, 32768 / 65535.0, 1.0, 0.0, 16384 / 65535.0},
        {Gray8, {51}, 0.2, 0.2, 0.2, 1.0},
        {Gray16, {13107}, 0.2, 0.2, 0.2, 1.0},
    };
    openRasterScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        // The last pixel of the last row: a four-byte read there would run
        // past the buffer.
        auto* input = new Raster(3, 2, c.format, Color());
        // Clears both rows, padding included, so that the sampled pixel is the only one with a
        // value. Reading a wrong pixel then gives zeros and fails the comparison.
        std::memset(input->pixelData(), 0, std::size_t(input->scanWidth()) * 2);
        // One row down and two pixels along, to pixel (2, 1). The pitch is the size of a pixel in
        // bytes: for RGB8 that is 3, so the pixel starts at byte 6 of its row.
        unsigned char* p = input->pixelData() + input->scanWidth() + 2 * input->pitch();
        int i = 0;
        for (int v : c.channels) {
            if (input->channelSize() == 16) {
                const auto word = quint16(v);
                // Copied bytewise in the machine's own byte order, which asks for no alignment of
                // the target. Channel i starts at byte 2 * i here and at byte i in the 8-bit
                // branch.
                std::memcpy(p + 2 * i, &word, 2);
            } else {
                p[i] = uchar(v);
            }
            ++i;
        }
        // Each format gets its own sampler and source, and those of earlier rounds stay in the
        // scene. evaluated() looks at the cache of the node it is given, so they don't disturb the
        // result.
        auto* node = addRendered(new SamplePixel());
        feed(node, input);
        node->setParameterValue(2, QVariant::fromValue(point_d(2.0, 1.0)));
        NodeCache* cache = evaluated(node);
        ASSERT_TRUE(cache);
        const Color color = variantAs(cache->value(3), Color());
        EXPECT_NEAR(color.red(), c.red, 1e-12);
        EXPECT_NEAR(color.green(), c.green, 1e-12);
        EXPECT_NEAR(color.blue(), c.blue, 1e-12);
        EXPECT_NEAR(color.alpha(), c.alpha, 1e-12);
    }
}

} // namespace raster_nodes_test
} // namespace krel::test
