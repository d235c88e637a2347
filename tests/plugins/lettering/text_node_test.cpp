// The text node evaluated on the evaluation pool in DejaVu Sans: the block's
// placement and line spacing in the combined mode, the per-glyph children,
// the fallbacks for empty texts and unreadable fonts, the layer that follows
// its text, the record that reads back byte for byte and the cache's views.

#include "lettering_fixture.h"

#include "plugins/lettering/text_node_cache.h"

#include "studio/document/raster_scene.h"
#include "studio/graph/layer.h"
#include "studio/parameter_views/font_parameter_view.h"
#include "studio/parameter_views/text_area_parameter_view.h"

#include <QDataStream>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace krel::test {
namespace text_node_test {

// Evaluates the text node and checks the graphic it gives, then checks the node itself: how its
// text drives a layer's name, how its record survives a round trip, and what parameter data and
// views it offers. The geometry tests go through evaluate, which hands parameter values to
// evaluateLone and brings back a success flag with the graphic. Values left out keep their
// defaults, so the anchor at 100, 100 and the size of 72 recur in the expected numbers. Tests that
// need a layer, a record or a cache call ensureLetteringKinds first and then build the node with
// Node::makeKind.
struct Evaluated
{
    bool ok = false;
    Graphic graphic;
};

// The node's output after one pass with the given values on a text node.
Evaluated evaluate(const QHash<unsigned int, QVariant>& values)
{
    Evaluated result;
    // The lambda selects what is brought back, here the node's own output in the graph. The
    // graphic goes straight into result, so callers check ok before they rely on it.
    result.ok = evaluateLone(
        lettering::TextNode::IdType, lettering::TextNode::FontParameter, values,
        [](const LetteringGraph& g, Node* node) { return g.output(node); }, result.graphic);
    return result;
}

TEST(TextNode, DefaultsPutTheBlockTopLeftAtTheAnchor)
{
    const Evaluated e = evaluate({});
    ASSERT_TRUE(e.ok);
    EXPECT_FALSE(e.graphic.points.empty());
    // In the default mode the whole text is one outline held in points; children appear only when
    // characters are separated.
    EXPECT_TRUE(e.graphic.children.empty());
    EXPECT_NEAR(e.graphic.bounds.x1, 100.0, 0.5);
    EXPECT_NEAR(e.graphic.bounds.y1, 100.0, 0.5);
}

TEST(TextNode, LinesLieOneSizeAndGapApartAndAlignmentsUseTheBlockHeight)
{
    // DejaVu Sans reports a leading of -1 at 72 pt, so the gap is 9 and a
    // second line lies 81 below the first; the block is 153 high.
    const Evaluated one = evaluate({{lettering::TextNode::TextParameter, QStringLiteral("A")}});
    const Evaluated two = evaluate({{lettering::TextNode::TextParameter, QStringLiteral("A\nA")}});
    ASSERT_TRUE(one.ok && two.ok);
    // A second line moves only the bottom edge: 72 for the size plus 10 default leading less 1
    // from the font is 81. Subtracting two runs cancels the shape of the letter, which is what
    // allows so tight a tolerance.
    EXPECT_NEAR(two.graphic.bounds.y2 - one.graphic.bounds.y2, 81.0, 1e-6);
    EXPECT_NEAR(two.graphic.bounds.y1, one.graphic.bounds.y1, 1e-6);

    const Evaluated bottom = evaluate({{lettering::TextNode::TextParameter, QStringLiteral("A\nA")},
                                       {lettering::TextNode::VerticalAlignmentParameter, 2}});
    ASSERT_TRUE(bottom.ok);
    // Bottom alignment lifts the block by its full height, 72 + 9 + 72 = 153; middle alignment
    // lifts it by half of that, 76.5. The gap counts once, between the lines, and not again below
    // the last one.
    EXPECT_NEAR(two.graphic.bounds.y1 - bottom.graphic.bounds.y1, 153.0, 1e-6);
    const Evaluated middle = evaluate({{lettering::TextNode::TextParameter, QStringLiteral("A\nA")},
                                       {lettering::TextNode::VerticalAlignmentParameter, 1}});
    ASSERT_TRUE(middle.ok);
    EXPECT_NEAR(two.graphic.bounds.y1 - middle.graphic.bounds.y1, 76.5, 1e-6);
}

TEST(TextNode, HorizontalAlignmentPlacesEveryLineBoxOnTheAnchor)
{
    const Evaluated wide = evaluate({{lettering::TextNode::TextParameter, QStringLiteral("WWW")}});
    const Evaluated narrow = evaluate({{lettering::TextNode::TextParameter, QStringLiteral("i")}});
    ASSERT_TRUE(wide.ok && narrow.ok);
    // The width is measured from the wide line alone, so the expected edges do not depend on font
    // metrics written into the test.
    const double wideWidth = wide.graphic.bounds.x2 - wide.graphic.bounds.x1;
    // 0 is left, 1 centre and 2 right. The anchor is at x = 100, so the left edge moves back by
    // nothing, half the width or the whole width.
    for (int alignment : {0, 1, 2}) {
        const Evaluated both = evaluate({{lettering::TextNode::TextParameter, QStringLiteral("WWW\ni")},
                                         {lettering::TextNode::HorizontalAlignmentParameter, alignment}});
        ASSERT_TRUE(both.ok);
        // The wide line decides the block's extent; each line is placed alone.
        const double expectedLeft = alignment == 0 ? 100.0 : alignment == 1 ? 100.0 - wideWidth * 0.5
                                                                           : 100.0 - wideWidth;
        EXPECT_NEAR(both.graphic.bounds.x1, expectedLeft, 0.5) << alignment;
        EXPECT_NEAR(both.graphic.bounds.x2, expectedLeft + wideWidth, 0.5) << alignment;
    }
}

TEST(TextNode, PerGlyphModeMakesOneChildPerGlyphOrderedByLine)
{
    const Evaluated e = evaluate({{lettering::TextNode::TextParameter, QStringLiteral("AB\nC")},
                                  {lettering::TextNode::SeparateCharactersParameter, true}});
    ASSERT_TRUE(e.ok);
    // The line break makes no child: "AB\nC" has four characters but three glyphs.
    ASSERT_EQ(e.graphic.children.size(), 3u);
    auto it = e.graphic.children.begin();
    const Graphic& a = *it++;
    const Graphic& b = *it++;
    const Graphic& c = *it;
    // Glyphs of one line share a transform, so the distance between A and B has to lie in their
    // points. The transform only tells lines apart, hence the larger ty for C.
    EXPECT_EQ(a.m_transform, b.m_transform);
    EXPECT_GT(c.m_transform.ty, a.m_transform.ty);
    for (const Graphic& child : e.graphic.children) {
        EXPECT_FALSE(child.points.empty());
        // Children carry the uuid of the graphic that holds them and not one of their own.
        EXPECT_EQ(child.id.uuid, e.graphic.id.uuid);
    }
    // The bounds take in every child where its translation puts it.
    ASSERT_TRUE(e.graphic.bounds.isValid());
    for (const Graphic& child : e.graphic.children) {
        ASSERT_TRUE(child.bounds.isValid());
        // A child's bounds are in its own coordinates, so its translation is added before they are
        // compared with the parent's. The 1e-9 allows for rounding in that sum.
        const double tx = child.m_transform.tx;
        const double ty = child.m_transform.ty;
        EXPECT_LE(e.graphic.bounds.x1, child.bounds.x1 + tx + 1e-9);
        EXPECT_LE(e.graphic.bounds.y1, child.bounds.y1 + ty + 1e-9);
        EXPECT_GE(e.graphic.bounds.x2, child.bounds.x2 + tx - 1e-9);
        EXPECT_GE(e.graphic.bounds.y2, child.bounds.y2 + ty - 1e-9);
    }
    EXPECT_NEAR(e.graphic.bounds.x1, 100.0, 1.5);
    // One line of 72 from the anchor would end at 172, so passing that shows that the second line
    // is counted in the bounds.
    EXPECT_GT(e.graphic.bounds.y2, 100.0 + 72.0);
}

TEST(TextNode, PerGlyphPairingStaysWithinTheLine)
{
    // A ligature gives fewer glyphs than characters, a character outside the
    // basic plane one glyph for two code units; neither may read past the
    // line or split the pair.
    for (const QString& text : {QStringLiteral("fi"), QString::fromUcs4(U"\U0001D11E"),
                                QString::fromUcs4(U"a\U0001D11Eb\nffi")}) {
        const Evaluated e = evaluate({{lettering::TextNode::TextParameter, text},
                                      {lettering::TextNode::SeparateCharactersParameter, true}});
        ASSERT_TRUE(e.ok) << text.toStdString();
        // The limit counts UTF-16 code units, line break included: the last text has 1 + 2 + 1 + 1
        // + 3 = 8. Only an upper limit is checked, because the exact number of glyphs depends on
        // the ligatures the font forms.
        EXPECT_LE(e.graphic.children.size(), std::size_t(text.size())) << text.toStdString();
    }
}

TEST(TextNode, AnEmptyTextGivesAnEmptyGraphicInBothModes)
{
    for (bool separate : {false, true}) {
        const Evaluated e = evaluate({{lettering::TextNode::TextParameter, QString()},
                                      {lettering::TextNode::SeparateCharactersParameter, separate}});
        // An empty text still counts as a successful evaluation; it is the graphic that is empty,
        // not the run that fails.
        ASSERT_TRUE(e.ok);
        EXPECT_TRUE(e.graphic.isEmpty()) << separate;
    }
}

TEST(TextNode, AnUnreadableFontFallsBackToTheDefaultWithSizeApplied)
{
    const QHash<unsigned int, QVariant> base = {{lettering::TextNode::TextParameter, QStringLiteral("Hg")},
                                                {lettering::TextNode::FontSizeParameter, 30.0}};
    QHash<unsigned int, QVariant> empty = base;
    empty.insert(lettering::TextNode::FontParameter, QString());
    QHash<unsigned int, QVariant> broken = base;
    broken.insert(lettering::TextNode::FontParameter, QStringLiteral(",,,"));
    // The run with no font named serves as the reference: a font string that can't be read has to
    // give the same outline, point for point.
    const Evaluated fallback = evaluate(empty);
    const Evaluated unreadable = evaluate(broken);
    ASSERT_TRUE(fallback.ok && unreadable.ok);
    // Without this check two empty graphics would compare as equal and the test would prove
    // nothing.
    ASSERT_FALSE(unreadable.graphic.points.empty());
    EXPECT_EQ(unreadable.graphic.points.size(), fallback.graphic.points.size());
    EXPECT_EQ(unreadable.graphic.bounds, fallback.graphic.bounds);
    // The size still applies: 30 pt text is far smaller than the default 72.
    EXPECT_LT(unreadable.graphic.bounds.y2 - unreadable.graphic.bounds.y1, 50.0);

    // So does the spacing: 20 more between the two letters.
    broken.insert(lettering::TextNode::SpacingParameter, 20.0);
    const Evaluated spaced = evaluate(broken);
    ASSERT_TRUE(spaced.ok);
    // "Hg" has a single gap between letters, so a spacing of 20 widens the outline by 20 once. The
    // comparison uses the run with the same broken font.
    const double plain = unreadable.graphic.bounds.x2 - unreadable.graphic.bounds.x1;
    EXPECT_NEAR(spaced.graphic.bounds.x2 - spaced.graphic.bounds.x1, plain + 20.0, 1.0);
}

TEST(TextNode, ALayerNamedAfterItsTextFollowsItUntilRenamed)
{
    ensureLetteringKinds();
    RasterScene scene;
    Layer* layer = scene.createLayer(nullptr);
    ASSERT_NE(layer, nullptr);
    Node* node = Node::makeKind(lettering::TextNode::IdType, true);
    ASSERT_NE(node, nullptr);
    scene.insertNode(node);
    layer->addNode(node);
    // "Text" is also the node's default text, so from here on the layer counts as named after its
    // text.
    layer->setName(QStringLiteral("Text"));

    node->setParameterValue(lettering::TextNode::TextParameter, QStringLiteral("First line\nsecond line here"));
    // The line break turns into a space and the name is cut to 20 characters: "First line " takes
    // 11 and "second li" the other 9.
    EXPECT_EQ(layer->name(), QStringLiteral("First line second li"));
    node->setParameterValue(lettering::TextNode::TextParameter, QStringLiteral("Short"));
    // The name was cut, so it no longer equals the text: it stays.
    EXPECT_EQ(layer->name(), QStringLiteral("First line second li"));

    // Giving the layer the node's current text as its name ties the two together again, so the
    // next change of text is followed.
    layer->setName(QStringLiteral("Short"));
    node->setParameterValue(lettering::TextNode::TextParameter, QStringLiteral("Longer"));
    EXPECT_EQ(layer->name(), QStringLiteral("Longer"));
    layer->setName(QStringLiteral("Mine"));
    node->setParameterValue(lettering::TextNode::TextParameter, QStringLiteral("Other"));
    EXPECT_EQ(layer->name(), QStringLiteral("Mine"));
    // A layer that keeps its own name does not hold back the text: the parameter takes the new
    // value all the same.
    EXPECT_EQ(node->parameterValue(lettering::TextNode::TextParameter).toString(), QStringLiteral("Other"));
}

TEST(TextNode, TheRecordReadsBackToTheSameBytesAndCutRecordsFailCleanly)
{
    ensureLetteringKinds();
    std::unique_ptr<Node> node(Node::makeKind(lettering::TextNode::IdType, true));
    ASSERT_NE(node, nullptr);
    // The values differ from the defaults these tests check, for instance 20.5 against a size of
    // 72, so a field lost in reading would show up as its default.
    node->setParameterValue(lettering::TextNode::FontParameter, dejaVuSans(20));
    node->setParameterValue(lettering::TextNode::TextParameter, QStringLiteral("two\nlines"));
    node->setParameterValue(lettering::TextNode::PositionParameter, QVariant::fromValue(point_d(3.5, -2)));
    node->setParameterValue(lettering::TextNode::FontSizeParameter, 20.5);
    node->setParameterValue(lettering::TextNode::LeadingParameter, 4.0);
    node->setParameterValue(lettering::TextNode::SpacingParameter, 1.5);
    node->setParameterValue(lettering::TextNode::HorizontalAlignmentParameter, 2);
    node->setParameterValue(lettering::TextNode::VerticalAlignmentParameter, 1);
    node->setParameterValue(lettering::TextNode::SeparateCharactersParameter, true);
    const QByteArray bytes = recordOf(node.get());
    ASSERT_FALSE(bytes.isEmpty());

    QDataStream in(bytes);
    Node* read = nullptr;
    in >> read;
    // The raw pointer gets an owner before the first assertion, so the node is freed even when one
    // of them ends the test early.
    std::unique_ptr<Node> copy(read);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(recordOf(copy.get()), bytes);
    // Equal bytes alone would not reveal a parameter that the record leaves out, since both
    // records would lack it. Comparing the values by id does.
    for (unsigned int id : {5u, 6u, 7u, 8u, 9u, 10u, 12u, 13u, 14u})
        EXPECT_EQ(copy->parameterValue(id), node->parameterValue(id)) << id;

    // Cuts the record at 0, 5, 10 and so on, always short of its full length. No status is
    // asserted: the point is that reading returns and leaves a pointer that can be deleted.
    for (int size = 0; size < bytes.size(); size += 5) {
        QDataStream cut(bytes.left(size));
        // Starts as null so that the delete below is valid even if the read stores no node.
        Node* partial = nullptr;
        cut >> partial;
        delete partial;
    }
}

TEST(TextNode, ParametersNamesUnitsAndCacheViews)
{
    ensureLetteringKinds();
    std::unique_ptr<Node> node(Node::makeKind(lettering::TextNode::IdType, true));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parameterValue(lettering::TextNode::TextParameter).toString(), QStringLiteral("Text"));
    EXPECT_EQ(node->parameterValue(lettering::TextNode::FontParameter).toString(), QString());
    EXPECT_DOUBLE_EQ(node->parameterValue(lettering::TextNode::FontSizeParameter).toDouble(), 72.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(lettering::TextNode::LeadingParameter).toDouble(), 10.0);
    EXPECT_EQ(node->parameterData(lettering::TextNode::SpacingParameter, Parameter::NameRole).toString(),
              QStringLiteral("Spacing"));
    EXPECT_EQ(node->parameterData(lettering::TextNode::SeparateCharactersParameter, Parameter::NameRole).toString(),
              QStringLiteral("Seperate Characters"));
    EXPECT_EQ(node->parameterData(lettering::TextNode::FontSizeParameter, Parameter::NameRole).toString(),
              QStringLiteral("Font Size"));
    EXPECT_EQ(node->parameterData(lettering::TextNode::FontSizeParameter, Parameter::UnitMaskRole).toInt(), 255);
    EXPECT_EQ(node->parameterData(lettering::TextNode::PositionParameter, Parameter::UnitMaskRole).toInt(), 255);
    // The text node offers no gizmo layer, so callers have to expect null here.
    EXPECT_EQ(static_cast<SceneNode*>(node.get())->createGizmoLayer(nullptr), nullptr);

    // Declared after the node, so the cache is destroyed first and does not outlive the node that
    // created it.
    std::unique_ptr<NodeCache> cache(node->createCache(nullptr));
    ASSERT_NE(dynamic_cast<lettering::TextNodeCache*>(cache.get()), nullptr);
    std::unique_ptr<ParameterView> text(
        cache->createParameterView(lettering::TextNode::TextParameter, SheetTarget, cache.get(), 0));
    std::unique_ptr<ParameterView> font(
        cache->createParameterView(lettering::TextNode::FontParameter, SheetTarget, cache.get(), 0));
    EXPECT_NE(dynamic_cast<TextAreaParameterView*>(text.get()), nullptr);
    EXPECT_NE(dynamic_cast<FontParameterView*>(font.get()), nullptr);
    std::unique_ptr<ParameterView> size(
        cache->createParameterView(lettering::TextNode::FontSizeParameter, SheetTarget, cache.get(), 0));
    // This also passes when no view is made for the size, since casting null gives null; it only
    // rules out the text area.
    EXPECT_EQ(dynamic_cast<TextAreaParameterView*>(size.get()), nullptr);
    // The views were created with a pointer to the cache, so they go before destroy() is called on
    // it. Leaving them to the end of the scope would release them after that call.
    size.reset();
    font.reset();
    text.reset();
    cache->destroy();
}

} // namespace text_node_test
} // namespace krel::test

namespace krel::test {
namespace text_node_test {

// Writes the node-record seed of the text node: run with
// --gtest_also_run_disabled_tests and KREL_LETTERING_SEED_DIR naming the
// node-record corpus folder.
TEST(TextNodeSeeds, DISABLED_WriteNodeRecordSeed)
{
    const QString dir = qEnvironmentVariable("KREL_LETTERING_SEED_DIR");
    // Without the variable the path would start at the root folder, so the test stops before it
    // opens a file.
    ASSERT_FALSE(dir.isEmpty());
    ensureLetteringKinds();
    std::unique_ptr<Node> node(Node::makeKind(lettering::TextNode::IdType, true));
    ASSERT_NE(node, nullptr);
    // Two lines in per-glyph mode; the other parameters stay at their defaults.
    node->setParameterValue(lettering::TextNode::TextParameter, QStringLiteral("AB\nC"));
    node->setParameterValue(lettering::TextNode::SeparateCharactersParameter, true);
    QFile file(dir + QStringLiteral("/lettering_text"));
    // WriteOnly truncates, so a second run replaces the old seed and leaves no stale bytes behind
    // a shorter record.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(recordOf(node.get()));
}

} // namespace text_node_test
} // namespace krel::test
