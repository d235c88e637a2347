#include "studio/nodes/graphic_scene.h"

#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"

#include <QHash>
#include <QUuid>

#include <memory>
#include <vector>

namespace krel {

// The scene graphic's children by id, each the first child with that id as
// a search down the list finds it: a scene of many layers places each
// layer without searching the children placed before it. Children of a
// std::list stay where they are while others are added.
struct GraphicScene::PlacedChildren
{
    explicit PlacedChildren(Graphic& target)
    {
        for (Graphic& c : target.children)
            if (!byId.contains(c.id.uuid))
                byId.insert(c.id.uuid, &c);
    }

    // As Graphic::replaceChild with an id of no path; `made` is taken, not
    // copied: a layer's graphic can hold a million children.
    Graphic& place(Graphic& target, const GraphicId& id, Graphic&& made, const trans_affine& t)
    {
        if (Graphic* found = byId.value(id.uuid, nullptr)) {
            const std::uint32_t keep = found->childIndex;
            *found = std::move(made);
            found->childIndex = keep;
            found->m_transform = t;
            found->parent = &target;
            return *found;
        }
        Graphic& child = target.addChild(std::move(made), t);
        byId.insert(id.uuid, &child);
        return child;
    }

    QHash<QUuid, Graphic*> byId;
};

namespace {

// Scene dirty bits that change which layers exist or how they nest: the
// collected graphic is rebuilt from nothing.
constexpr unsigned int kSceneStructureBits = 0x200000 | 0x400000 | 0x800000 | 0x10 | 0x100 | 0x40;

} // namespace

const QByteArray GraphicScene::TypeName = QByteArrayLiteral("krel.core.graphic_scene");

GraphicScene::GraphicScene() : Scene(TypeName, SceneAttribute) {}

void GraphicScene::init()
{
    Scene::init();
    Port* input = Port(nullptr, DataGraphic, 0, QString(), InputDirection).clone();
    input->setIsOptional(true);
    addDataPort(input);
    // A clone holds an empty graphic of its own, which the port frees.
    addDataPort(Port(nullptr, DataGraphic, 1, QString(), OutputDirection).clone());
}

void GraphicScene::processLayers(SceneCache* cache, const EvaluationContext& context) const
{
    if (!cache)
        return;
    const GraphicId sceneId(uniqueId());
    auto* graphic = static_cast<Graphic*>(cache->defaultOutputData(cache->channelId()));
    if (!graphic || graphic->isEmpty()) {
        graphic = new Graphic(sceneId);
        cache->setData(1, graphic, true, 0);
    } else {
        graphic->id = sceneId;
    }
    graphic->name = name().toStdString();
    bool force = false;
    if (cache->washingDirtyType() & kSceneStructureBits) {
        graphic->removeAllChildren();
        force = true;
    }
    const QVector<LayerCache*> roots = cache->rootLayers();
    if (!roots.isEmpty()) {
        PlacedChildren placed(*graphic);
        for (int i = roots.size() - 1; i >= 0; --i)
            placeLayer(roots.at(i), cache, graphic, &placed, context, force);
        graphic->recalculate();
        graphic->rebuildBounds(true);
    }
    cache->setData(1, graphic, true, 0);
}

bool GraphicScene::addLayer(LayerCache* layer, SceneCache* sceneCache, Graphic* target,
                            const EvaluationContext& context, bool force) const
{
    return placeLayer(layer, sceneCache, target, nullptr, context, force);
}

bool GraphicScene::placeLayer(LayerCache* layer, SceneCache* sceneCache, Graphic* target, PlacedChildren* placed,
                              const EvaluationContext& context, bool force) const
{
    if (!sceneCache)
        return force;
    // Places one layer's own graphic; its children follow. The visibility
    // of the parent placed before (`above`, null for none) comes along, so
    // that no layer asks up its chain of parents for its own; `visible`
    // gets the layer's for its children.
    const auto placeOne = [&](LayerCache* each, Graphic* into, PlacedChildren* byId, const LayerCache* above,
                              bool aboveVisible, bool& visible) -> Graphic* {
        if (!each || !into)
            return nullptr;
        if (!force && !each->isWashing())
            return nullptr;
        Layer* node = each->layerNode();
        if (node)
            node->evaluateBolts(each, context);

        Graphic made;
        const unsigned int channel = sceneCache->channelId();
        visible = above && each->parentLayerCache() == above ? each->isVisibleUnder(aboveVisible) : each->isVisible();
        if (each->isRenderable(channel, visible)) {
            if (SceneNodeCache* render = each->renderCache(0)) {
                void* data = render->defaultOutputData(0);
                if (render->defaultOutputDataType(0) == DataGraphic) {
                    if (data)
                        made = *static_cast<const Graphic*>(data);
                } else if (data) {
                    auto* raster = static_cast<Raster*>(data);
                    Graphic holder;
                    holder.addRaster(*raster, raster->position);
                    made.addChild(holder, trans_affine());
                }
            }
        }
        const GraphicId id(node ? node->uniqueId() : QUuid());
        made.id = id;
        made.name = node ? node->name().toStdString() : std::string();
        made.scaleStrokes = each->boolValue(Layer::ScaleStrokesParameter);
        made.opacity = each->doubleValue(Layer::OpacityParameter) / 100.0;
        made.blendingMode = BlendingModes(each->integerValue(Layer::BlendingModeParameter));

        Graphic& child = byId ? byId->place(*into, id, std::move(made), each->localTransform())
                              : into->replaceChild(id, made, each->localTransform());

        const Material material = variantAs(each->layerMaterial(), Material());
        const trans_affine fill = variantAs(each->value(Layer::FillTransformParameter), LayerTransform()).matrix();
        const trans_affine stroke = variantAs(each->value(Layer::StrokeTransformParameter), LayerTransform()).matrix();
        for (GraphicHierarchyIterator it(&child); it.valid(); it.next()) {
            Graphic* g = it.current().graphic;
            if (!g)
                continue;
            // Each graphic's own flags say what it takes from its each.
            if (g->material.inherit())
                g->setMaterial(material);
            if (g->inheritFillTransform)
                g->setFillTransform(fill);
            if (g->inheritStrokeTransform)
                g->setStrokeTransform(stroke);
        }
        child.renderOrder = RenderOrder(each->integerValue(Layer::RenderOrderParameter));
        // Placing the layer's graphic replaced the child whole, so the child
        // layers placed under it before are already gone, also after a
        // change of the layer's children. What children it holds now are the
        // layer's own drawing (the copies a clone makes, the raster of a
        // raster-drawn layer), which emptying it would lose.
        return &child;
    };

    // A group of many layers places each child by id, as the scene does
    // its roots, instead of searching the children placed before it. The
    // children are placed one family after another, last first, from a list
    // of the groups open rather than by calling this again for each: a tree
    // thousands of layers deep would use up the stack.
    struct Open
    {
        QVector<LayerCache*> children;
        int next;
        Graphic* graphic;
        std::unique_ptr<PlacedChildren> placed;
        LayerCache* parent;
        bool parentVisible;
    };
    std::vector<Open> open;
    const auto openChildren = [&](LayerCache* parent, Graphic* graphic, bool parentVisible) {
        QVector<LayerCache*> children = parent->children();
        if (children.isEmpty())
            return;
        const int last = children.size() - 1;
        open.push_back(Open{std::move(children), last, graphic, std::make_unique<PlacedChildren>(*graphic), parent,
                            parentVisible});
    };
    bool visible = false;
    if (Graphic* placedGraphic = placeOne(layer, target, placed, nullptr, false, visible))
        openChildren(layer, placedGraphic, visible);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next < 0) {
            open.pop_back();
            continue;
        }
        LayerCache* child = top.children.at(top.next--);
        Graphic* placedGraphic = placeOne(child, top.graphic, top.placed.get(), top.parent, top.parentVisible, visible);
        if (placedGraphic)
            openChildren(child, placedGraphic, visible);
    }
    return force;
}

bool GraphicScene::addLayerAndChildren(LayerCache* layer, SceneCache* sceneCache, Graphic* target,
                                       const EvaluationContext& context, bool force) const
{
    return addLayer(layer, sceneCache, target, context, force);
}

} // namespace krel
