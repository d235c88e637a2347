// The vector-to-raster node: the raster's extent (trimmed, or the stroke-
// grown bounds and a margin), its format, its parameters, and the layer
// events that make it render again.

#include "node_test_support.h"

#include "studio/document/scene.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/integer_parameter.h"

#include "kernel/paint/material.h"
#include "kernel/paint/stroke.h"

#include <gtest/gtest.h>

#include <cmath>

namespace krel::test {
namespace virudi_to_raster_test {

// A closed zigzag 0..30 x 0..5 with a stroke of thickness 2.
Graphic stroked()
{
    Graphic g = polyline(4, true);
    // Material and stroke are edited as copies, so each has to be set back to take effect.
    Material m = g.material;
    m.setFill(ColorFill);
    m.setStrokeFill(ColorFill);
    m.setFillColor(Color(0, 0, 1, 0, 1.0, Color::RGB));
    m.setStrokeColor(Color(1, 0, 0, 0, 1.0, Color::RGB));
    Stroke s = m.stroke();
    s.setThickness(2.0);
    m.setStroke(s);
    g.setMaterial(m);
    // Comes last, once the outline and the material with its stroke are both in place; the tests
    // read the resulting bounds.
    g.recalculate();
    return g;
}

struct ConverterGraph {
    explicit ConverterGraph(const Graphic& graphic)
    {
        source = addSource(g, graphic);
        node = g.add(made<VirudiToRasterNode>());
        g.connect(source, node);
    }
    const Raster* output() const { return g.output<Raster>(node, VirudiToRasterNode::OutputPort); }
    // Writes the value to the node and, if there is one, to its cache, then forces a new
    // evaluation. Before the first pass there may be no cache, so the tests run the graph once
    // before calling this.
    void set(unsigned int id, const QVariant& value)
    {
        node->setParameterValue(id, value);
        if (NodeCache* c = g.cacheOf(node)) {
            c->setValue(id, value);
            c->forceDirty(NodeCache::DirtyEvaluate);
        }
    }
    NodeGraph g;
    StaticVirudiNode* source = nullptr;
    VirudiToRasterNode* node = nullptr;
};

bounds_d fullRect(const Graphic& g)
{
    const double w = g.maxStrokeWidth();
    const bounds_d b = g.bounds;
    return bounds_d(std::floor(b.x1 - 2 * w), std::floor(b.y1 - 2 * w), std::ceil(b.x2 + 2 * w),
                    std::ceil(b.y2 + 2 * w));
}

TEST(VirudiToRaster, TrimOffWithoutMarginKeepsTheStrokeGrownBounds)
{
    const Graphic graphic = stroked();
    ConverterGraph c(graphic);
    c.g.run();
    c.set(VirudiToRasterNode::TrimParameter, false);
    c.set(VirudiToRasterNode::OffsetParameter, 0);
    c.g.run();
    const Raster* out = c.output();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->bounds(), fullRect(graphic));
    EXPECT_TRUE(out->isPremultiplied());
    EXPECT_EQ(out->format(), RGBA8);

    c.set(VirudiToRasterNode::OffsetParameter, 3);
    c.g.run();
    // The margin is added on every side after the rounding, so -4..34 would become -7..37.
    EXPECT_EQ(c.output()->bounds(), fullRect(graphic).expanded(3.0));
}

TEST(VirudiToRaster, DefaultsCropToTheVisiblePixelsPlusOne)
{
    const Graphic graphic = stroked();
    ConverterGraph c(graphic);
    c.g.run();
    c.set(VirudiToRasterNode::TrimParameter, false);
    c.set(VirudiToRasterNode::OffsetParameter, 0);
    c.g.run();
    // A copy, because trimEmpty changes the raster and the next pass may replace the node's
    // output.
    Raster full(*c.output());
    full.trimEmpty(1);
    // Makes sure there are visible pixels, so the comparison below is not between two empty
    // rasters.
    ASSERT_FALSE(full.isNull());

    // True and 1 are the node's defaults; they are set explicitly because the pass above changed
    // both.
    c.set(VirudiToRasterNode::TrimParameter, true);
    c.set(VirudiToRasterNode::OffsetParameter, 1);
    c.g.run();
    EXPECT_EQ(c.output()->bounds(), full.bounds());
    // Trimming can at most keep the full width plus one pixel on each side, which is full + 2 and
    // so below full + 3.
    EXPECT_LT(c.output()->width(), unsigned(fullRect(graphic).width()) + 3);
}

TEST(VirudiToRaster, EmptyGraphicGivesAnEmptyRaster)
{
    // The braces matter: with parentheses this line would declare a function instead of a
    // variable.
    ConverterGraph c{Graphic()};
    c.g.run();
    // A raster is still published, but a null one, so readers must check isNull() as well as the
    // pointer.
    ASSERT_NE(c.output(), nullptr);
    EXPECT_TRUE(c.output()->isNull());
}

TEST(VirudiToRaster, ParametersAndPorts)
{
    auto* node = made<VirudiToRasterNode>();
    std::unique_ptr<Node> owner(node);
    EXPECT_EQ(node->attributes() & Node::VectorInput, Node::VectorInput);
    EXPECT_DOUBLE_EQ(node->parameterValue(2).toDouble(), 1.0);
    EXPECT_FALSE(node->parameterValue(4).toBool());
    EXPECT_TRUE(node->parameterValue(6).toBool());
    EXPECT_EQ(node->parameterValue(7).toInt(), 1);
    // Values outside the range are accepted but pulled back into it: at least 0.5 and at most 10
    // here, and no negative margin for parameter 7.
    node->setParameterValue(2, 0.1);
    EXPECT_GE(node->parameterValue(2).toDouble(), 0.5);
    node->setParameterValue(2, 11.0);
    EXPECT_LE(node->parameterValue(2).toDouble(), 10.0);
    node->setParameterValue(7, -4);
    EXPECT_GE(node->parameterValue(7).toInt(), 0);
    EXPECT_EQ(node->parameterData(7, Parameter::UnitMaskRole).toInt(), 1);
    EXPECT_EQ(node->parameterData(5, Parameter::ViewFlagsRole).toInt(), 1);
    ASSERT_EQ(node->dataPortCount(), 2);
    EXPECT_EQ(node->dataPort(0)->dataType(), DataGraphic);
    EXPECT_FALSE(node->dataPort(0)->isOptional());
    EXPECT_EQ(node->dataPort(1)->dataType(), DataRaster);
}

TEST(VirudiToRaster, LayerPaintEventMarksTheNodeDirty)
{
    const Graphic graphic = stroked();
    ConverterGraph c(graphic);
    c.g.run();
    NodeCache* cache = c.g.cacheOf(c.node);
    ASSERT_NE(cache, nullptr);
    // Clean after the pass, so the dirty state below can only come from the event.
    EXPECT_FALSE(cache->isDirty());
    c.node->receiveEvent(LayerMaterialChanged, nullptr, nullptr, nullptr);
    EXPECT_TRUE(cache->isDirty());
}

TEST(VirudiToRaster, SixteenBitSceneGivesSixteenBitRasters)
{
    ensureNodeKinds();
    for (const PixelFormat format : {RGBA16, RGBA8}) {
        GraphicScene scene;
        // The scene's pixel format is set before the node is inserted; the node has no format of
        // its own set here, so the output has to take it from the scene.
        scene.initGraph(16, 16, format);
        auto* node = made<VirudiToRasterNode>();
        scene.insertNode(node);
        // Declared after the scene, so it is destroyed before the scene and the node inserted
        // there.
        SceneNodeCache cache(node, nullptr);
        // No input is connected, yet the raster still carries the scene's format and is
        // premultiplied.
        node->evaluate(&cache, EvaluationContext());
        const auto* out = static_cast<const Raster*>(cache.data(VirudiToRasterNode::OutputPort, 0));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->format(), format);
        EXPECT_TRUE(out->isPremultiplied());
    }
}

} // namespace virudi_to_raster_test
} // namespace krel::test
