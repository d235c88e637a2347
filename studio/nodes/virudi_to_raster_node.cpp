/*
 * Renders a vector graphic into a raster just large enough for its padded bounds, and records
 * where the raster lies so that it appears in the graphic's place. The paint comes from the
 * layer's cached material, or from the node's own parameter when the override is on. Because the
 * layer's material lies outside the node's parameters, the node listens to its layer and marks
 * itself dirty when that material changes. layerChanged and destroy keep that registration in step
 * with the node's layer.
 */
#include "studio/nodes/virudi_to_raster_node.h"

#include "studio/core/core.h"
#include "studio/document/scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/value_parameter.h"
#include "studio/parameters/variant_value.h"
#include "studio/nodes/vector_node_bases.h"

#include "kernel/graphic/graphic.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"

#include <cmath>

namespace krel {

namespace {

// The layer parameters whose values paint the graphic.
enum : unsigned int { LayerMaterialId = 22, LayerFillTransformId = 23, LayerStrokeTransformId = 24 };

trans_affine layerTransformMatrix(const NodeCache* layerCache, unsigned int id)
{
    if (!layerCache)
        return trans_affine();
    return variantAs(layerCache->value(id), LayerTransform()).matrix();
}

} // namespace

const QByteArray VirudiToRasterNode::IdType = QByteArrayLiteral("krel.core.node.virudi_to_raster");
const QByteArray VirudiToRasterNode::ListenerKey = QByteArrayLiteral("VirudiToRaster");

VirudiToRasterNode::VirudiToRasterNode() : SceneNode(IdType, VectorInput) {}

bool VirudiToRasterNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    const bool result = SceneNode::setParameterValue(id, value);
    // The panel is rebuilt only after the base has handled the new value, so that the layout can
    // go by the current override setting.
    if (id == OverrideParameter)
        updateLayout();
    return result;
}

QVariant VirudiToRasterNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case GammaParameter: return translateString("krel.core.node.virudi_to_raster.gamma");
        case OverrideParameter: return translateString("krel.core.node.virudi_to_raster.override");
        case MaterialParameter: return translateString("krel.core.node.virudi_to_raster.material");
        case TrimParameter: return translateString("krel.core.node.virudi_to_raster.trim");
        case OffsetParameter: return translateString("krel.core.node.virudi_to_raster.offset");
        default: break;
        }
    }
    if (role == Parameter::UnitMaskRole && id == OffsetParameter)
        return QVariant(1);
    if (role == Parameter::ViewFlagsRole && id == MaterialParameter)
        return QVariant(1);
    return SceneNode::parameterData(id, role);
}

void VirudiToRasterNode::destroy()
{
    // The node leaves the layer's listener list before the base tears it down; otherwise the layer
    // could send events to a node that is gone.
    if (Layer* own = layer())
        own->removeEventListener(this);
    SceneNode::destroy();
}

void VirudiToRasterNode::init()
{
    SceneNode::init();
    auto* gamma = new DoubleParameter(GammaParameter, QVariant(1.0), 0x82, 1, DataDecimal);
    gamma->setMinimum(0.5);
    gamma->setMaximum(10.0);
    addParameter(gamma);
    addParameter(new BoolParameter(OverrideParameter, false, 0x82, 1, DataBool));
    addParameter(new BoolParameter(TrimParameter, true, 0x82, 1, DataBool));
    // The class name needs the krel:: prefix because the node's own id of the same name hides it
    // inside this class.
    addParameter(new krel::MaterialParameter(MaterialParameter, Material(), 0x82));
    auto* offset = new IntegerParameter(OffsetParameter, QVariant(1), 0x82, 1, DataInteger);
    offset->setMinimum(0);
    addParameter(offset);
    addDataPort(portWithEmptyData(DataGraphic, InputPort, translate(47), InputDirection));
    addDataPort(portWithEmptyData(DataRaster, OutputPort, translate(24), OutputDirection));
}

void VirudiToRasterNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    const auto* input = static_cast<const Graphic*>(cache->data(InputPort, 0));
    // With no input an empty graphic is used, so the node still publishes a raster.
    Graphic copy = input ? Graphic(*input) : Graphic();

    const double w = copy.maxStrokeWidth();
    bounds_d b = copy.bounds;
    if (b.isValid()) {
        // Each side gets twice the widest stroke as room for the outline, then the box is widened
        // to whole pixels. An x range of 10.3 to 20.6 with a stroke of 1.5 becomes 7.3 to 23.6 and
        // then 7 to 24, a width of 17.
        b = bounds_d(b.x1 - 2.0 * w, b.y1 - 2.0 * w, b.x2 + 2.0 * w, b.y2 + 2.0 * w);
        b = bounds_d(std::floor(b.x1), std::floor(b.y1), std::ceil(b.x2), std::ceil(b.y2));
    }
    const point_d origin(b.x1, b.y1);
    trans_affine renderTransform = copy.m_transform;
    if (b.isValid()) {
        // The shift moves the box's corner to pixel 0, 0. As the corner is whole, the graphic
        // keeps its position within the pixels and its edges are smoothed as before.
        renderTransform.tx -= origin.x;
        renderTransform.ty -= origin.y;
    }

    GraphicRenderer renderer;
    const Scene* own = scene();
    // One format serves both the renderer and the raster, since the renderer writes straight into
    // the raster's buffer. A node without a scene uses 8 bits.
    const PixelFormat format = own && own->colorDepth() != 0 ? RGBA16 : RGBA8;
    renderer.setFormat(format);
    const double gamma = cache->doubleValue(GammaParameter);
    const int margin = std::max(0, cache->integerValue(OffsetParameter));

    unsigned width = 0;
    unsigned height = 0;
    if (b.isValid()) {
        // The clamp comes before the conversion because turning a negative or too large double
        // into unsigned is undefined. Whatever lies beyond MaxDimension is cut off at the right
        // and bottom.
        width = unsigned(std::clamp(b.x2 - b.x1, 0.0, double(Raster::MaxDimension)));
        height = unsigned(std::clamp(b.y2 - b.y1, 0.0, double(Raster::MaxDimension)));
    }
    auto* raster = new Raster(width, height, format, Color(false));
    raster->clear();
    raster->setIsPremultiplied(true);

    // A node outside any layer paints with the default material and
    // identity transforms.
    const NodeCache* layerCache = cache->layerCache();
    Material material;
    if (cache->boolValue(OverrideParameter))
        material = variantAs(cache->value(MaterialParameter), Material());
    else if (layerCache)
        material = variantAs(layerCache->value(LayerMaterialId), Material());
    renderer.setMaterial(material);
    renderer.setGamma(gamma);
    // The override replaces only the material; the fill and stroke transforms still come from the
    // layer.
    renderer.setFillTransform(layerTransformMatrix(layerCache, LayerFillTransformId));
    renderer.setStrokeTransform(layerTransformMatrix(layerCache, LayerStrokeTransformId));

    if (!raster->isNull())
        renderer.render_pre(raster->buffer(), &copy, renderTransform,
                            bounds_d(0.0, 0.0, double(raster->width()), double(raster->height())));
    // The position undoes the shift made for rendering. Invalid bounds have no usable corner, so
    // the raster then goes to 0, 0.
    raster->position = origin;
    if (!b.isValid())
        raster->position = point_d(0.0, 0.0);

    if (cache->boolValue(TrimParameter)) {
        raster->trimEmpty(margin);
    } else if (margin > 0 && !raster->isNull()) {
        // Without trimming, the margin is added on all four sides: a width of 17 with a margin of
        // 1 becomes 19.
        const bounds_d grown = raster->bounds().expanded(double(margin));
        raster->resizeBounds(bounds_i(detail::truncToInt(grown.x1), detail::truncToInt(grown.y1),
                                      detail::truncToInt(grown.x2), detail::truncToInt(grown.y2)));
    }
    cache->setData(OutputPort, raster, true, 0);
}

void VirudiToRasterNode::receiveEvent(int code, void* sender, void* a, void* b)
{
    SceneNode::receiveEvent(code, sender, a, b);
    // The material is read only during evaluate, so without this the old paint would stay in the
    // output.
    if (code == LayerMaterialChanged)
        markDirty();
}

void VirudiToRasterNode::layerChanged(Layer* layer, Layer* previous)
{
    SceneNode::layerChanged(layer, previous);
    // Removing comes before adding, so the node ends up registered even if both pointers name the
    // same layer.
    if (previous)
        previous->removeEventListener(this);
    if (layer)
        layer->addEventListener(this, ListenerKey);
}

} // namespace krel
