/*
 * Finds what lies under the pointer, a marquee or a brush, turns it into a selection and draws the
 * result over the scene. For the pointer, processMouse records the hit in the event and in the
 * hover state, and press or release turns that record into a selection. A marquee is tested in one
 * go through shapeSelect, while brush dabs gather in paintMasks and paintLayers until
 * commitPaintSelect hands them over. The feature bits steer hit tests, clicks, bounds and drawing
 * alike. Component searches cover just the layers in selectedLayers, which the node selection
 * callbacks keep up to date.
 */
#include "studio/viewport/uber_selection_layer.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/scene_node.h"
#include "studio/graph/selection_set.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/graphic/graphics_utilities.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"
#include "kernel/render/overlay_stroke_cache.h"
#include "kernel/render/path_converter.h"

#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace krel {

const QByteArray UberSelectionLayer::ViewportLayerId = QByteArrayLiteral("krel.core.layer.uber_select");

namespace {

const QByteArray kUberListenerKey = QByteArrayLiteral("UberSelection");

using PointTest = std::function<bool(const QPointF&)>;

// Feature bits of the active tool.
enum UberFeature : std::uint32_t {
    // The Hit bits choose the tests processMouse runs and the component bounds that are kept; the
    // Click bits choose what press and shapeSelect turn into a selection. The paint methods test
    // some of these same values written as plain numbers, such as 0x80000 for ClickGraphics and
    // 0x100000 for ClickLayers, so a value changed here must be changed there too.
    HitPoints = 0x1,
    HitLayers = 0x2,
    HitSpans = 0x4,
    HitSegments = 0x8,
    HitPaths = 0x10,
    HitGraphics = 0x20,
    TestContainment = 0x40,
    ClickPoints = 0x8000,
    ClickSpans = 0x10000,
    ClickSegments = 0x20000,
    ClickPaths = 0x40000,
    ClickGraphics = 0x80000,
    ClickLayers = 0x100000,
    ShowPoints = 0x100,
    ApplyLayerSelectionMode = 0x800000,
};

rgba8 uberRgba8(const Color& color)
{
    // Converted first, because the channels are read as red, green and blue. Each is rounded and
    // then clamped: 0.5 becomes 128, 1.2 gives 306 and ends at 255, and a negative value ends at 0
    // instead of wrapping around in the byte.
    const Color rgb = color.convertedTo(Color::RGB);
    auto channel = [](double v) { return agg::int8u(std::clamp(std::lround(v * 255.0), 0L, 255L)); };
    return rgba8(channel(rgb.red()), channel(rgb.green()), channel(rgb.blue()), channel(rgb.alpha()));
}

// Empty bounds stay empty: growing them would turn them inside out.
bounds_d uberGrown(const bounds_d& b, double margin) { return b.isValid() ? b.expanded(margin) : b; }

// None replaces, Shift adds, Control toggles, both remove.
SelectionMode uberModifierMode(Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    if (shift && control)
        return SelectionRemove;
    if (shift)
        return SelectionAdd;
    if (control)
        return SelectionToggle;
    return SelectionReplace;
}

Color uberQtColor(Qt::GlobalColor c)
{
    Color color;
    color.fromQColor(QColor(c));
    return color;
}

// A relative comparison to about twelve digits. Two zeros are equal, but zero and any other value
// are not, however small that value is: for 0 and 1e-20 the left side is 1e-8 and the right side
// 0. Not-a-number compares as different.
bool uberNearlyEqual(double a, double b) { return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b)); }

bool uberAutoClose(const NodeCache* layerCache)
{
    if (!layerCache)
        return false;
    // A layer without a cache, or whose parameter does not hold a material, counts as not closing
    // its paths.
    const QVariant value = layerCache->value(Layer::MaterialParameterId);
    return value.canConvert<Material>() && value.value<Material>().autoClose();
}

bool uberIsVector(Node* render) { return render && render->defaultOutputDataType() == DataGraphic; }

point_d uberNormal(const vector_d& v) { return point_d(v.x, v.y); }

QPointF uberPoint(const point_d& p) { return QPointF(p.x, p.y); }

double uberDistance(const point_d& a, const point_d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Whether the component mask selects every index of a graphic with `count`
// components, as exactly one block.
bool uberSelectsAll(const ComponentMask& mask, std::uint32_t count)
{
    // With four components, the single block 0 to 3 passes, while the blocks 0 to 1 and 2 to 3 do
    // not, although they cover the same indexes. A graphic without components does not pass
    // either.
    return count > 0 && mask.blocks.size() == 1 && mask.blocks.front().first == 0
        && mask.blocks.front().last == count - 1;
}

std::vector<unsigned int> uberIntersectedSpans(Graphic* graphic, const Graphic& shape, const trans_affine& inverse)
{
    // A copy is transformed, because the caller's shape is in view pixels and is needed unchanged
    // for the next graphic. The graphic goes in as the first operand, and callers use the returned
    // numbers as its span indexes.
    Graphic copy(shape);
    copy.transform(inverse);
    copy.recalculate();
    GraphicBooleaner booleaner(graphic, &copy, GraphicBooleaner::FindIntersections);
    return booleaner.intersectedSpans();
}

// Whether the shape's outline, taken into the graphic's space, meets it.
bool uberOutlineMeets(Graphic* graphic, const Graphic& shape, const trans_affine& inverse)
{
    Graphic copy(shape);
    copy.transform(inverse);
    copy.recalculate();
    GraphicBooleaner booleaner(&copy, graphic, GraphicBooleaner::FindIntersections);
    return !booleaner.intersections.empty();
}

} // namespace

struct UberSelectionLayer::Impl
{
    struct Candidate
    {
        // The target is the cache the hit test looks into. It is the selected node's cache if the
        // layer has one in selectedLayers, otherwise the layer's render cache, and it may be null.
        LayerCache* layer = nullptr;
        SceneNodeCache* target = nullptr;
        bool selected = false;
    };

    explicit Impl(UberSelectionLayer* o) : owner(o) {}

    // Set as a whole by setFeatures, which rebuilds the kept bounds afterwards; writing it
    // elsewhere would leave bounds that belong to the old bits.
    std::uint32_t features = 0;
    int handleSize = 3;
    // The brush stroke in progress: one working mask per node, added to by each dab and emptied on
    // commit. An empty hash also tells makePaintPreview that a stroke is just beginning. Layers
    // brushed in layer mode gather in paintLayers instead.
    QHash<SceneNode*, GraphicMask> paintMasks;
    QSet<LayerCache*> paintLayers;
    ViewportMouseEvent::SceneInfo hover;
    // Where the button went down. release compares against it to tell a click from a drag.
    point_i pressPosition{0, 0};
    point_d snapAnchor{0.0, 0.0};
    // Bounds of the selected components, one box per kind, in scene space. A box is empty while
    // its Hit bit is off, so these are rebuilt after a change of features as well as after a
    // change of selection.
    bounds_d pointBounds;
    bounds_d spanBounds;
    bounds_d segmentBounds;
    bounds_d pathBounds;
    // The union of the selected layers' bounds, made again when next asked
    // once the selection or its nodes changed: a scene pass that brings
    // back thousands of selected caches announces them one at a time, and
    // a union made at each would cost the square of their number.
    mutable bounds_d layerBounds;
    mutable bool layerBoundsStale = false;
    unsigned int channel = 1;
    // Keyed by layer, with the cache of the selected node as value. If the layer itself is
    // selected, key and value are the same cache; otherwise the value is a node inside the layer.
    // Several methods compare the two to tell these cases apart.
    QHash<LayerCache*, SceneNodeCache*> selectedLayers;
    std::vector<Candidate> candidates;
    UberSelectionLayer* owner;
    int layerSelectionMode = SelectTopLevelLayer;
    // How the running stroke combines with the existing selection: 0 adds, 1 removes, 2 toggles.
    // makePaintPreview sets it from the modifiers of the latest dab.
    int paintMode = 0;
    bool locked = false;
    // Set while this layer hands its own component selection to the
    // selection manager: it rebuilds and announces that one itself.
    bool committing = false;
    bool pixelLayerSelection = true;
    bool snapAnchorActive = false;
    // Written by shapeSelect before it calls a marquee method. Those methods read it to decide
    // whether components merely crossed by the outline count as well.
    bool lastTolerant = false;

    SelectionManager* manager() const { return ViewportController::selectionManager(); }
    SceneCache* sceneCache() const { return owner->viewport() ? owner->cache() : nullptr; }
    double viewScale() const
    {
        // A missing viewport or a scale that is not positive yields 1, so callers can divide by
        // the result.
        const double s = owner->viewport() ? owner->viewport()->scale() : 1.0;
        return s > 0.0 ? s : 1.0;
    }
    double tolerance() const
    {
        // The margin is set in pixels and divided by the scale to give scene units: 4 pixels are 2
        // units at scale 2 and 8 units at scale 0.5. The reach on screen thus stays the same at
        // every zoom.
        return applicationSetting("krel.settings.gui.viewport_margin", 4.0).toDouble() / viewScale();
    }
    void redrawAll() { owner->requestRedraw(bounds_i()); }

    // ---- Hover ----
    Candidate candidateFor(LayerCache* layer) const
    {
        // A selected node inside the layer takes precedence over the layer's render cache, so hits
        // land on what the user is editing. The selected flag is set if either the layer or the
        // target node is selected, and processMouse sorts by it.
        Candidate c;
        c.layer = layer;
        c.target = selectedLayers.value(layer, nullptr);
        if (!c.target)
            c.target = layer->renderCache(channel);
        Node* layerNode = layer->layerNode();
        c.selected = (layerNode && layerNode->isSelected())
                  || (c.target && c.target->node() && c.target->node()->isSelected());
        return c;
    }

    void processMouse(ViewportMouseEvent* event, bool selectedFirst);
    void setInfo(const ViewportMouseEvent::SceneInfo& info);
    void clearHighlights()
    {
        candidates.clear();
        setInfo(ViewportMouseEvent::SceneInfo());
    }
    void forgetCache(void* sender);
    // Whether the hovered layer is still in the shown scene with the cache
    // the hover recorded for it.
    bool hoveredCachesAlive() const
    {
        // The recorded layer may be gone already, so its pointer is first looked up in the scene's
        // list, which needs no access to the object. The render cache is asked for after that test
        // has passed; swapping the two would read through a stale pointer.
        SceneCache* scene = sceneCache();
        LayerCache* layer = hover.layerCache;
        if (!scene || !layer || !scene->layers().contains(layer))
            return false;
        return hover.cache == layer->renderCache(channel) || hover.cache == selectedLayers.value(layer, nullptr);
    }

    // ---- Clicks ----
    int press(ViewportMouseEvent* event);
    void release(ViewportMouseEvent* event);
    void selectLayer(ViewportMouseEvent* event);
    void emptyComponentSelection(Qt::KeyboardModifiers modifiers);

    // ---- Bounds ----
    void layerBoundsChanged() { layerBoundsStale = true; }
    const bounds_d& currentLayerBounds() const;
    void rebuildPointBounds() { rebuildComponentBounds(pointBounds, HitPoints, PointComponent); }
    void rebuildSpanBounds() { rebuildComponentBounds(spanBounds, HitSpans, SpanComponent); }
    void rebuildSegmentBounds() { rebuildComponentBounds(segmentBounds, HitSegments, SegmentComponent); }
    void rebuildPathBounds() { rebuildComponentBounds(pathBounds, HitPaths, PathComponent); }
    void rebuildComponentBounds(bounds_d& box, std::uint32_t bit, Component kind);
    void rebuildComponentCaches()
    {
        rebuildPointBounds();
        rebuildSpanBounds();
        rebuildSegmentBounds();
        rebuildPathBounds();
    }
    void rebuildAll()
    {
        layerBoundsChanged();
        rebuildComponentCaches();
    }
    bounds_d selectionBounds() const
    {
        // The first Hit bit that is on decides, from points down to paths, and layer bounds are
        // the fallback when none is. With HitPoints on and no point selected the result is
        // therefore empty, not the bounds of the layer.
        if (features & HitPoints)
            return pointBounds;
        if (features & HitSpans)
            return spanBounds;
        if (features & HitSegments)
            return segmentBounds;
        if (features & HitPaths)
            return pathBounds;
        return currentLayerBounds();
    }

    // ---- Selection algorithms ----
    // Calls visit(node, cache, selection graphic) for every searchable node.
    void walkNodes(const std::function<void(SceneNode*, SceneNodeCache*, Graphic*)>& visit) const;
    trans_affine viewTransform(const trans_affine& inHierarchy, const SceneNodeCache* cache) const
    {
        // The factors apply from left to right: from the graphic to its node, from there to the
        // scene, then to view pixels. Marquee and brush shapes arrive in view pixels, so this
        // transform, or its inverse, brings the two together.
        return inHierarchy * cache->globalTransform() * owner->sceneTransform();
    }
    bool marqueeSelectPoints(const PointTest& test, Qt::KeyboardModifiers modifiers);
    // The walk the marquee shares for spans and segments: `mark` lists the
    // components of one graphic (m maps it to view pixels), and each
    // graphic with any gets them set in its mask.
    using MarkComponents = std::function<void(Graphic*, const trans_affine&, std::vector<unsigned int>&)>;
    bool marqueeSelectMarked(Component kind, Qt::KeyboardModifiers modifiers, const MarkComponents& mark);
    bool marqueeSelectSpans(const Graphic& shape, const PointTest& test, Qt::KeyboardModifiers modifiers);
    bool marqueeSelectSegments(const Graphic& shape, const PointTest& test, Qt::KeyboardModifiers modifiers);
    bool marqueeSelectPaths(const Graphic& shape, const PointTest& test, Qt::KeyboardModifiers modifiers);
    bool marqueeSelectGraphics(const Graphic& shape, const PointTest& test, Qt::KeyboardModifiers modifiers);
    bool graphicSelectLayers(const Graphic& shape, const PointTest& test, Qt::KeyboardModifiers modifiers)
    {
        return selectLayersByShape(shape, test, modifiers, true);
    }
    bool graphicSelectLayersNonTolerant(const Graphic& shape, const PointTest& test, Qt::KeyboardModifiers modifiers)
    {
        return selectLayersByShape(shape, test, modifiers, false);
    }
    bool selectLayersByShape(const Graphic& shape, const PointTest& test, Qt::KeyboardModifiers modifiers,
                             bool tolerant);
    bool paintSelectPoints(const point_d& centre, unsigned int radius);
    bool paintSelectSpans(const point_d& centre, unsigned int radius);
    bool paintSelectSegments(const point_d& centre, unsigned int radius);
    bool paintSelectPaths(const point_d& centre, unsigned int radius);
    bool paintSelectGraphics(const point_d& centre, unsigned int radius);
    bool paintSelectLayers(const point_d& centre, unsigned int radius);
    // The dab family's shared walk: `mark` is given the graphic, its view
    // transform, its inverse, the centre and brush box in graphic space and
    // the working mask.
    void paintWalk(Component kind, const point_d& centre, unsigned int radius,
                   const std::function<void(Graphic*, const trans_affine&, const point_d&, const bounds_d&,
                                            GraphicMask&)>& mark);
    void clearComponentSelection(Component kind);
    void commitSelection(const SelectionSet& set, Qt::KeyboardModifiers modifiers);
    bool shapeSelect(const Graphic& shape, const PointTest& test, Qt::KeyboardModifiers modifiers, bool tolerant);

    void snapPoints(const point_d& point, QVector<SnapResult>& results, ViewportController* controller);

    // ---- Painting ----
    // Made on the first paint: pixmaps need the GUI, and layers are also
    // made where nothing is ever painted.
    struct Markers
    {
        QPixmap plain, selected, hovered, hoveredSelected, pivot, hole;
    };
    const Markers& markers();
    std::unique_ptr<Markers> markerCache;
    // The point markers of the selected layers as last drawn, hover left
    // out, for views with many of them: a hover frame puts the picture back
    // and redraws only what lies under the hovered markers. The markers are
    // opaque squares, so the picture over the frame gives the same pixels
    // as drawing them one by one.
    struct PointPicture
    {
        QImage image;
        QRect painted;
        std::vector<QPoint> at;
        std::vector<unsigned char> selected;
    };
    PointPicture pointPicture;
    std::vector<QPoint> pointAt;
    std::vector<unsigned char> pointSelected;
    std::vector<std::size_t> pointHovered;
    static constexpr std::size_t pointPictureFrom = 4096;
    void drawPointMarkers(QPainter* painter);
    OverlayStrokeCache strokes;
    const Color selectionColor = uberQtColor(Qt::red);
    const Color hoverColor = uberQtColor(Qt::cyan);
    const Color hoveredSelectedColor = uberQtColor(Qt::red);
    const Color boundsColor = uberQtColor(Qt::cyan);
    static constexpr int outlineWidth = 2;
    static constexpr int outlineInset = 1;
    static constexpr double lineWidth = 1.5;
    static constexpr double hoverLineWidth = 3.0;

    void paintGraphics(QPainter* painter, row_accessor<unsigned char>& rows, const trans_affine& transform);
    void paintPaths(QPainter* painter, row_accessor<unsigned char>& rows, const trans_affine& transform);
    void paintSpans(QPainter* painter, row_accessor<unsigned char>& rows, const trans_affine& transform);
    void paintSegments(QPainter* painter, row_accessor<unsigned char>& rows, const trans_affine& transform);
    void paintPoints(QPainter* painter, row_accessor<unsigned char>& rows, const trans_affine& transform);
    void paintLayerSelection(QPainter* painter, row_accessor<unsigned char>& rows, const trans_affine& transform);

    // What one component kind's outline step needs.
    struct OutlineKind
    {
        // runBit must be on for either step to run. selectionGate then allows the outlines of the
        // selected layers and hoverGate the single hovered outline. The initialisers in the paint
        // methods list these fields by position, so their order here must not change.
        Component kind;
        std::uint32_t runBit;
        std::uint32_t selectionGate;
        std::uint32_t hoverGate;
        bool needsVector; // else: selection data for channel 0 and `channel`
        // Decides which stroke ends on top where outlines overlap: when true, the selected
        // components are drawn first and the unselected ones cover them.
        bool selectedFirst;
    };
    void paintOutlines(const OutlineKind& k, row_accessor<unsigned char>& rows, const trans_affine& transform);
    bool qualifies(SceneNodeCache* cache, bool needsVector) const;
    GraphicMask effectiveMask(SceneNodeCache* cache, Component kind) const;
    void drawBounds(QPainter* painter, const bounds_d& sceneBounds, const trans_affine& transform,
                    const Color& color) const;
    void stroke(row_accessor<unsigned char>& rows, VertexPath& path, const trans_affine& transform, const Color& color,
                double width, bool dashed = false);
};

// ---------------------------------------------------------------------------
// Hit test

void UberSelectionLayer::Impl::processMouse(ViewportMouseEvent* event, bool selectedFirst)
{
    const double tol = tolerance();
    const double margin = 4.0 / viewScale();
    const point_d scenePoint = event->scenePosition();
    // The list is rebuilt on each call and stays behind for selectLayer, which walks it again, so
    // processMouse has to run before selectLayer.
    candidates.clear();
    SceneCache* scene = sceneCache();
    // While the selection is locked nothing is collected here. The selected layers added further
    // down are then the sole candidates, so the pointer cannot reach any other layer.
    if (!locked && scene) {
        const QVector<LayerCache*> layers = scene->layersAtPoint(scenePoint, tol, 2, channel);
        candidates.reserve(std::size_t(layers.size()) + std::size_t(selectedLayers.size()));
        for (LayerCache* layer : layers)
            candidates.push_back(candidateFor(layer));
    }
    // Within the two groups the scene's order is kept: A, B selected, C, D selected becomes B, D,
    // A, C. A selected layer is thus hit before an unselected one that comes earlier in the scene.
    if (selectedFirst)
        std::stable_partition(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.selected; });
    // Selected layers that the scene did not report at this point are appended, so their
    // components can still be hit. They come last and in hash order, and the test against the list
    // keeps a layer from being tried twice.
    for (auto it = selectedLayers.cbegin(); it != selectedLayers.cend(); ++it) {
        LayerCache* layer = it.key();
        const bool listed = std::any_of(candidates.begin(), candidates.end(),
                                        [layer](const Candidate& c) { return c.layer == layer; });
        if (!listed)
            candidates.push_back(candidateFor(layer));
    }

    ViewportMouseEvent::SceneInfo record;
    for (const Candidate& candidate : candidates) {
        if (!candidate.target)
            continue;
        record.layerCache = candidate.layer;
        record.cache = candidate.target;
        Node* render = Layer::getRenderNode(candidate.target->node(), channel);
        auto* root = render ? static_cast<Graphic*>(candidate.target->selectionData(channel)) : nullptr;
        // With a render node and a graphic, the components are tested, and a miss moves on to the
        // next candidate. The layer tests further down are for candidates that lack one of the
        // two.
        if (render && root) {
            const bool autoClose = uberAutoClose(candidate.layer);
            record.rootGraphic = root;
            const trans_affine layerTransform = candidate.layer->globalLayerTransform();
            for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(root)) {
                Graphic* s = entry.graphic;
                // The scene point is brought into the space of this graphic, so that points, spans
                // and paths can be tested as stored, without transforming them.
                const trans_affine m = s->globalTransform() * layerTransform;
                const point_d p = m.inverted().map(scenePoint);
                // A cheap test on the bounds comes before the costly ones. The margin keeps a
                // point or line on the very edge within reach, and empty bounds reject the
                // graphic.
                if (!uberGrown(s->bounds, margin).contains(p))
                    continue;
                record.graphic = s;
                record.graphicId = s->graphicId();
                record.targetGraphicId = record.graphicId;
                int type = 0;
                std::uint32_t index = 0;
                std::uint32_t span = 0;
                std::uint32_t segment = 0;
                point_d closest;
                double t = 0.0;
                // Smaller components win: a pointer over a point that also lies on a span and a
                // path reports the point. Each test runs only if its Hit bit is on, so a tool
                // without HitPoints gets the span there. The first hit ends the whole search.
                if ((features & HitPoints) && GraphicsUtilities::hitTestPoints(s, tol, p, &index)) {
                    record.pointIndex = qint32(index);
                    type = ViewportMouseEvent::PointSelection;
                } else if ((features & HitSpans)
                           && GraphicsUtilities::hitTestSpan(s, tol, p, &span, &segment, &closest, &t)) {
                    // The parameter and the normal at the closest place are recorded along with
                    // the span. The segment branch below does the same and stores the span as
                    // well, so a segment hit carries both indexes.
                    record.spanIndex = qint32(span);
                    record.spanParameter = t;
                    record.normal = uberNormal(s->spanAtIndex(span).normalAtPoint(t));
                    type = ViewportMouseEvent::SpanSelection;
                } else if ((features & HitSegments)
                           && GraphicsUtilities::hitTestSegment(s, tol, p, &segment, &span, &closest, &t)) {
                    record.segmentIndex = qint32(segment);
                    record.spanIndex = qint32(span);
                    record.spanParameter = t;
                    record.normal = uberNormal(s->spanAtIndex(span).normalAtPoint(t));
                    type = ViewportMouseEvent::SegmentSelection;
                } else if ((features & HitPaths) && GraphicsUtilities::hitTestPath(s, tol, p, &index, autoClose)) {
                    record.pathIndex = qint32(index);
                    type = ViewportMouseEvent::PathSelection;
                } else if ((features & TestContainment)
                           && GraphicsUtilities::graphicContainsPoint(s, p, tol, autoClose)) {
                    // The pointer is inside the graphic but on none of the enabled components. The
                    // hit counts as the graphic if graphics can be hit, otherwise as its layer.
                    if (features & HitGraphics)
                        type = ViewportMouseEvent::GraphicSelection;
                    else if (features & HitLayers)
                        type = ViewportMouseEvent::LayerSelection;
                    else
                        continue;
                }
                if (type) {
                    event->setSelectionType(type, record);
                    setInfo(record);
                    return;
                }
                // The graphic was missed, so it is taken out of the record, which is reused for
                // the next graphic and the next candidate.
                record.graphic = nullptr;
                record.graphicId = GraphicId();
                record.targetGraphicId = GraphicId();
            }
            continue;
        }
        if (!(features & HitLayers))
            continue;
        LayerCache* layer = candidate.layer;
        // Family bounds are grown by the tolerance and tested before any pixel or outline is
        // looked at.
        if (!uberGrown(layer->globalFamilyBounds(1), tol).contains(scenePoint))
            continue;
        // A null cache beside a set layer marks a hit on the layer as such. press then finds no
        // node for its component steps, and paintLayerSelection draws the layer's bounds for this
        // combination.
        record.cache = nullptr;
        if (candidate.target->defaultOutputDataType(channel) == DataRaster) {
            auto* raster = static_cast<Raster*>(candidate.target->defaultOutputData(channel));
            const point_d p = layer->globalTransform().inverted().map(scenePoint);
            // A fully transparent pixel does not count, so the pointer reaches through the holes
            // of an image to the next candidate. Any alpha above 0 is a hit.
            if (raster && raster->colorAtPoint(p).alpha() > 0.0) {
                event->setSelectionType(ViewportMouseEvent::LayerSelection, record);
                setInfo(record);
                return;
            }
            record.layerCache = nullptr;
            continue;
        }
        auto* graphic = static_cast<Graphic*>(layer->selectionData(channel));
        if (!graphic)
            continue;
        const trans_affine m = graphic->globalTransform() * layer->globalTransform();
        const point_d p = m.inverted().map(scenePoint);
        GraphicId id;
        // For other output the layer's own graphic decides: the point must lie in some graphic of
        // its hierarchy, within the tolerance, with open paths treated as closed if the material
        // says so.
        if (GraphicsUtilities::graphicHierarchyContainsPoint(graphic, p, &id, tol, uberAutoClose(layer))) {
            event->setSelectionType(ViewportMouseEvent::LayerSelection, record);
            setInfo(record);
            return;
        }
    }
    // No candidate was hit. The layer and graphic are taken out of the record before setInfo
    // compares it, so leaving a hovered layer is seen as a change and causes a redraw.
    record.layerCache = nullptr;
    record.graphic = nullptr;
    record.graphicId = GraphicId();
    record.targetGraphicId = GraphicId();
    setInfo(record);
    event->setSelectionType(ViewportMouseEvent::NoSelection, record);
}

void UberSelectionLayer::Impl::setInfo(const ViewportMouseEvent::SceneInfo& info)
{
    // A redraw is asked for when the hovered thing changes, not on each mouse move. Moving along
    // one span still changes the span parameter and redraws. Caches, graphic pointers and the
    // normal are not compared, but the record is stored either way, so they stay current.
    const bool differs = info.layerCache != hover.layerCache || info.pointIndex != hover.pointIndex
                      || info.spanIndex != hover.spanIndex || info.segmentIndex != hover.segmentIndex
                      || info.pathIndex != hover.pathIndex || !(info.graphicId == hover.graphicId)
                      || !(info.targetGraphicId == hover.targetGraphicId)
                      || !uberNearlyEqual(info.spanParameter, hover.spanParameter);
    if (differs)
        redrawAll();
    hover = info;
}

// A cache that goes away takes every pointer into it with it.
void UberSelectionLayer::Impl::forgetCache(void* sender)
{
    // The sender is in the middle of going away, so its address is compared and nothing is read
    // from it. The cast to AbstractParameterModel brings the stored pointers to the base that the
    // sender's address stands for.
    auto isSender = [sender](const NodeCache* cache) {
        return cache && static_cast<const AbstractParameterModel*>(cache) == sender;
    };
    // Layer and cache go together, and so do the graphics, even if just one of the two caches is
    // the sender: the drawing code and the Q key treat a null cache as no hover.
    if (isSender(hover.layerCache) || isSender(hover.cache)) {
        hover.layerCache = nullptr;
        hover.cache = nullptr;
        hover.rootGraphic = nullptr;
        hover.graphic = nullptr;
    }
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](const Candidate& c) { return isSender(c.layer) || isSender(c.target); }),
                     candidates.end());
    // Erasing through the iterator and advancing only when nothing was erased keeps the loop valid
    // while entries are taken out.
    for (auto it = selectedLayers.begin(); it != selectedLayers.end();) {
        if (isSender(it.key()))
            it = selectedLayers.erase(it);
        else
            ++it;
    }
    for (auto it = paintLayers.begin(); it != paintLayers.end();) {
        if (isSender(*it))
            it = paintLayers.erase(it);
        else
            ++it;
    }
}

// ---------------------------------------------------------------------------
// Clicks

int UberSelectionLayer::Impl::press(ViewportMouseEvent* event)
{
    const int handleType = event->selectionType();
    // The event already carries a handle hit. The press is taken without a new hit test, which
    // would overwrite that selection type.
    if (handleType == ViewportMouseEvent::HandleSelection1 || handleType == ViewportMouseEvent::HandleSelection2)
        return Taken;
    if (event->button() == Qt::RightButton)
        return NotTaken;
    // Selected layers are tried first, so where layers overlap, a press goes to the components
    // being edited.
    processMouse(event, true);
    SelectionManager* selection = manager();
    const ViewportMouseEvent::SceneInfo hit = event->info();
    Node* hitNode = hit.cache ? hit.cache->node() : nullptr;
    Node* render = hitNode ? Layer::getRenderNode(hitNode, 0) : nullptr;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool control = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;

    struct Step
    {
        std::uint32_t bit;
        int type;
        Component kind;
    };
    static const Step steps[] = {
        {ClickPoints, ViewportMouseEvent::PointSelection, PointComponent},
        {ClickSpans, ViewportMouseEvent::SpanSelection, SpanComponent},
        {ClickSegments, ViewportMouseEvent::SegmentSelection, SegmentComponent},
        {ClickPaths, ViewportMouseEvent::PathSelection, PathComponent},
        {ClickGraphics, ViewportMouseEvent::GraphicSelection, GraphicComponent},
    };
    bool done = false;
    for (const Step& step : steps) {
        // The event carries one selection type, so at most one step gets past this line. A step
        // needs its Click bit, a matching hit, a selection manager and a node; a hit whose Click
        // bit is off falls through to layer selection.
        const bool runs = (features & step.bit) && event->selectionType() == step.type && selection && hitNode;
        if (runs) {
            selection->setSelectionMode(step.kind);
            const bool needsVector = step.kind == PointComponent || step.kind == SpanComponent
                                  || step.kind == GraphicComponent;
            // Points, spans and graphics need a render node with vector output; without it the
            // press ends with ReleaseMouse. The selection mode has been switched by then and stays
            // so.
            if (needsVector && !uberIsVector(render))
                return ReleaseMouse;
            GraphicId id = hit.targetGraphicId;
            qint32 index = -1;
            switch (step.kind) {
            case PointComponent: index = hit.pointIndex; break;
            case SpanComponent: index = hit.spanIndex; break;
            case SegmentComponent: index = hit.segmentIndex; break;
            case PathComponent: index = hit.pathIndex; break;
            default:
                // A graphic is selected through its parent: the parent's id with the child's
                // index. The root of a hierarchy has no parent and therefore cannot be selected
                // this way.
                if (!hit.graphic || !hit.graphic->parent)
                    return ReleaseMouse;
                index = qint32(hit.graphic->childIndex);
                id = hit.graphic->parent->graphicId();
                break;
            }
            bool commit = true;
            if (render && index >= 0) {
                const GraphicMask stored = selection->retrieveComponentSelection(render, step.kind);
                // Pressing a component that is already selected keeps the selection, so that
                // several can be dragged together. With points 2 and 5 selected, a plain press on
                // 5 changes nothing, while Control goes on to commit and toggles 5 off. A plain
                // press on point 7 skips this block and replaces both. For graphics, Alt goes on
                // as well.
                if (stored.maskForGraphicId(id)[unsigned(index)]) {
                    if (step.kind == PathComponent)
                        event->markReselect();
                    const bool goesOn = step.kind == GraphicComponent ? (control || alt) : control;
                    if (!goesOn) {
                        event->markReselect();
                        commit = false;
                    }
                }
            }
            if (commit && index >= 0) {
                GraphicMask mask(step.kind);
                // The mask holds this single index. Whether it replaces, adds, toggles or removes
                // is decided in commitSelection from the modifiers.
                mask.maskForGraphicId(id).setIndex(unsigned(index), true);
                SelectionSet set(step.kind);
                set.insertMask(hitNode, mask);
                commitSelection(set, modifiers);
            }
            done = true;
            if (step.kind != PointComponent)
                owner->dispatchEvent(ViewportSelectionModified, nullptr, nullptr);
        }
        // With ClickPoints on, the event goes out on a press that hit no point too. The other
        // kinds announce a change only when their step has run.
        if (step.kind == PointComponent && (features & ClickPoints))
            owner->dispatchEvent(ViewportSelectionModified, nullptr, nullptr);
    }
    if (done)
        return Taken;
    if (!(features & ClickLayers))
        return Taken;
    // Reached when no component step has run. An unlocked layer hit goes to selectLayer. Otherwise
    // a hit with a cache leads there only if neither the render node nor its layer is selected
    // yet.
    if (hit.layerCache && !locked) {
        selectLayer(event);
    } else if (event->madeSelection() && hit.cache) {
        Layer* renderLayer = render ? render->layer() : nullptr;
        const bool selected = (render && render->isSelected()) || (renderLayer && renderLayer->isSelected());
        if (!selected)
            selectLayer(event);
    }
    return Taken;
}

void UberSelectionLayer::Impl::release(ViewportMouseEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // With Control held the press has already toggled the layer; selecting again on release would
    // toggle it back.
    if ((modifiers & Qt::ControlModifier) || event->button() == Qt::RightButton)
        return;
    const int dx = event->pos().x - pressPosition.x;
    const int dy = event->pos().y - pressPosition.y;
    // Up to one pixel of movement counts as a click. A step of (1, 0) gives 1 and passes, while
    // (1, 1) gives 2 and is treated as a drag, which must not alter the selection on release.
    if (dx * dx + dy * dy > 1)
        return;
    if (features & HitLayers) {
        if (!(modifiers & Qt::ShiftModifier))
            if (SelectionManager* selection = manager())
                selection->clearSelection();
        // The search runs again without favouring selected layers. After a press that kept an
        // already selected layer, a plain click thus ends on the layer that comes first in the
        // scene's order at that point. Shift skips the clearing above, so the layer is added.
        processMouse(event, false);
        if (event->info().layerCache && !locked)
            selectLayer(event);
        return;
    }
    processMouse(event, true);
    // In a component tool a click on something was dealt with at the press. A click on nothing
    // goes on to empty the component selection.
    if (event->madeSelection())
        return;
    emptyComponentSelection(modifiers);
}

void UberSelectionLayer::Impl::emptyComponentSelection(Qt::KeyboardModifiers modifiers)
{
    SelectionManager* selection = manager();
    if (!selection)
        return;
    // The set is taken from the current selection and loses just its masks, so the nodes it names
    // remain part of it while their components are dropped.
    SelectionSet set = selection->currentSelection();
    set.clearMasks();
    // Emptying keeps the mode the user works in: the set may still carry
    // the kind of an earlier selection, or none if it never held components,
    // and the set's kind becomes the mode.
    set.setType(selection->selectionMode());
    // Redrawing is held back during the change and allowed again afterwards; the pair must stay
    // balanced.
    owner->setRedrawAfterSelection(false);
    selection->setComponentSelection(set, uberModifierMode(modifiers));
    owner->setRedrawAfterSelection(true);
    rebuildComponentCaches();
}

void UberSelectionLayer::Impl::selectLayer(ViewportMouseEvent* event)
{
    if (!(features & HitLayers))
        return;
    SelectionManager* selection = manager();
    const double tol = tolerance();
    const point_d scenePoint = event->scenePosition();
    LayerCache* chosen = nullptr;
    // The candidates processMouse left are tried in order, and the first that fits is chosen. A
    // layer without a render node fits as it is, a vector layer must contain the point, and a
    // raster layer needs a visible pixel there. With pixelLayerSelection off, a raster layer takes
    // the last branch and its transparent parts can be clicked too.
    for (const Candidate& candidate : std::vector<Candidate>(candidates)) {
        LayerCache* c = candidate.layer;
        Node* render = Layer::getRenderNode(c->layerNode(), channel);
        if (!render) {
            chosen = c;
        } else if (render->defaultOutputDataType() == DataGraphic) {
            if (auto* graphic = static_cast<Graphic*>(c->selectionData(channel))) {
                const trans_affine m = graphic->globalTransform() * c->globalTransform();
                const point_d p = m.inverted().map(scenePoint);
                GraphicId id;
                if (GraphicsUtilities::graphicHierarchyContainsPoint(graphic, p, &id, tol, uberAutoClose(c)))
                    chosen = c;
            }
        } else if (render->defaultOutputDataType() == DataRaster && pixelLayerSelection) {
            const point_d p = c->globalTransform().inverted().map(scenePoint);
            ViewportMouseEvent::SceneInfo record;
            record.layerCache = c;
            event->setSelectionType(ViewportMouseEvent::LayerSelection, record);
            auto* raster = static_cast<Raster*>(c->defaultOutputData(channel));
            if (raster && raster->colorAtPoint(p).alpha() > 0.0)
                chosen = c;
        } else {
            chosen = c;
        }
        if (chosen)
            break;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!chosen) {
        // A plain click on nothing clears the selection. With Shift, Control or Alt it is kept, so
        // a missed click does not lose a selection being built up.
        if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && selection)
            selection->clearSelection();
        return;
    }
    // If the layer lies inside a selected group, the click is meant for that group: a plain click
    // leaves it selected, and Control toggles the group, not the layer inside it.
    NodeCache* target = chosen;
    bool inSelectedGroup = false;
    if (Layer* chosenLayer = chosen->layerNode()) {
        for (auto it = selectedLayers.cbegin(); it != selectedLayers.cend(); ++it) {
            auto* group = dynamic_cast<Layer*>(it.value()->node());
            if (group && chosenLayer->hasParentLayer(group)) {
                target = it.value();
                inSelectedGroup = true;
                break;
            }
        }
    }
    // For a layer C in group B in group A, SelectParentLayer takes B and SelectTopLevelLayer takes
    // A; any other mode keeps C. A layer without a parent stands for itself in each mode.
    if (!inSelectedGroup && (features & ApplyLayerSelectionMode)) {
        if (layerSelectionMode == SelectParentLayer) {
            if (LayerCache* parent = chosen->parentLayerCache())
                target = parent;
        } else if (layerSelectionMode == SelectTopLevelLayer) {
            LayerCache* top = chosen;
            // Remembering the visited layers ends the climb even if the parent chain should loop
            // back on itself.
            QSet<LayerCache*> seen;
            while (top->parentLayerCache() && !seen.contains(top)) {
                seen.insert(top);
                top = top->parentLayerCache();
            }
            target = top;
        }
    }
    Node* node = target->node();
    if (!node || !selection)
        return;
    const bool shift = modifiers & Qt::ShiftModifier;
    // Control toggles and Control with Shift removes. Without Control a layer that is already
    // selected is left alone, so pressing one of several selected layers does not reduce the
    // selection to that one.
    if (modifiers & Qt::ControlModifier)
        selection->setSelection(node, shift ? SelectionRemove : SelectionToggle);
    else if (!node->isSelected())
        selection->setSelection(node, shift ? SelectionAdd : SelectionReplace);
}

// ---------------------------------------------------------------------------
// Selected layers and bounds

const bounds_d& UberSelectionLayer::Impl::currentLayerBounds() const
{
    if (!layerBoundsStale)
        return layerBounds;
    // The flag is cleared and the union started afresh, so layers that have left the selection no
    // longer count. A selected layer contributes the bounds of its family, a selected node inside
    // a layer just its own.
    layerBoundsStale = false;
    layerBounds = bounds_d();
    for (SceneNodeCache* value : qAsConst(selectedLayers)) {
        bounds_d b;
        auto* layer = dynamic_cast<LayerCache*>(value);
        if (layer && (value->nodeAttributes() & Node::LayerAttribute))
            b = layer->globalFamilyBounds(1);
        else
            b = value->globalBounds(1);
        layerBounds.include(b);
    }
    return layerBounds;
}

void UberSelectionLayer::Impl::rebuildComponentBounds(bounds_d& box, std::uint32_t bit, Component kind)
{
    // The box is emptied before the early returns, so a kind whose Hit bit is off, or a missing
    // selection manager, leaves empty bounds and not old ones.
    box = bounds_d();
    if (!(features & bit))
        return;
    SelectionManager* selection = manager();
    if (!selection)
        return;
    const unsigned int renderChannel = kind == SpanComponent ? 0u : channel;
    for (SceneNodeCache* value : qAsConst(selectedLayers)) {
        Node* render = Layer::getRenderNode(value->node(), renderChannel);
        auto* graphic = uberIsVector(render) ? static_cast<Graphic*>(value->selectionData(channel)) : nullptr;
        if (!graphic)
            continue;
        const trans_affine x = value->globalTransform();
        GraphicMask stored = selection->retrieveComponentSelection(render, kind);
        if (stored.component != kind)
            continue;
        // A filled mask is expanded against the present graphic first, because the loop below
        // works on explicit blocks.
        if (stored.filled)
            stored.fillIfEmpty(graphic, true);
        for (const ComponentMask& mask : stored.masks) {
            if (mask.blocks.empty())
                continue;
            Graphic* h = nullptr;
            if (!graphic->graphicForGraphicId(mask.graphicId, &h) || !h)
                break;
            const std::uint32_t count = stored.componentCount(*h);
            const trans_affine m = h->m_transform * x;
            for (const ComponentMask::MaskBlock& block : mask.blocks) {
                // The stored indexes can reach beyond a graphic that has since lost components.
                // With 6 components left, a block 3 to 9 is cut to 3 to 5, and a block starting at
                // 6 ends the loop. Without these limits the arrays would be read past their end.
                if (block.first >= count)
                    break;
                const std::uint32_t last = std::min(block.last, count - 1);
                for (std::uint32_t i = block.first;; ++i) {
                    switch (kind) {
                    case PointComponent:
                        // Points are mapped one by one. The other kinds map their stored bounds,
                        // so under a rotation their box can be larger than the outline itself.
                        box.include(m.map(h->points[i]));
                        break;
                    case SpanComponent:
                        box.include(m.mapBounds(h->spanAtIndex(i).bounds));
                        break;
                    case SegmentComponent:
                        box.include(m.mapBounds(h->segments[i].bounds));
                        break;
                    default:
                        box.include(m.mapBounds(h->paths[i].bounds));
                        break;
                    }
                    if (i == last)
                        break;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Selection algorithms

void UberSelectionLayer::Impl::walkNodes(const std::function<void(SceneNode*, SceneNodeCache*, Graphic*)>& visit) const
{
    for (SceneNodeCache* value : selectedLayers) {
        // Skips nodes that are not scene nodes, have no render node in this channel or have no
        // graphic, so a visitor can use its three arguments without testing them. The order is
        // that of the hash, so visitors must not depend on it.
        auto* node = dynamic_cast<SceneNode*>(value->node());
        if (!node || !Layer::getRenderNode(node, channel))
            continue;
        if (auto* graphic = static_cast<Graphic*>(value->selectionData(channel)))
            visit(node, value, graphic);
    }
}

void UberSelectionLayer::Impl::commitSelection(const SelectionSet& set, Qt::KeyboardModifiers modifiers)
{
    // The flag makes componentSelectionModified return early while the manager reports the change,
    // so the bounds are rebuilt once here and not for each node. Telling listeners is left to the
    // caller. Redraws come back on last, when the bounds are up to date.
    owner->setRedrawAfterSelection(false);
    committing = true;
    if (SelectionManager* selection = manager())
        selection->setComponentSelection(set, uberModifierMode(modifiers));
    committing = false;
    rebuildComponentCaches();
    owner->setRedrawAfterSelection(true);
}

void UberSelectionLayer::Impl::clearComponentSelection(Component kind)
{
    // Nothing is removed one by one: each selected vector node gets an empty mask, and replacing
    // with that set drops its components. The committing flag stays off, so
    // componentSelectionModified reacts as it does to a change from outside.
    SelectionSet set(kind);
    for (SceneNodeCache* value : qAsConst(selectedLayers)) {
        Node* node = value->node();
        if (uberIsVector(Layer::getRenderNode(node, 0)))
            set.insertMask(node, GraphicMask(kind));
    }
    if (SelectionManager* selection = manager())
        selection->setComponentSelection(set, SelectionReplace);
    rebuildComponentCaches();
}

bool UberSelectionLayer::Impl::marqueeSelectPoints(const PointTest& test, Qt::KeyboardModifiers modifiers)
{
    // Points are taken if the test accepts them in view pixels. The outline and the tolerance play
    // no part, since a point is either inside or not.
    SelectionSet set(PointComponent);
    bool any = false;
    std::vector<unsigned int> marked;
    walkNodes([&](SceneNode* node, SceneNodeCache* cache, Graphic* root) {
        GraphicMask mask(PointComponent);
        bool all = true;
        bool visited = false;
        for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(root)) {
            Graphic* s = entry.graphic;
            const trans_affine m = viewTransform(entry.transform, cache);
            marked.clear();
            const std::uint32_t count = std::uint32_t(s->points.size());
            for (std::uint32_t i = 0; i < count; ++i)
                if (test(uberPoint(m.map(s->points[i]))))
                    marked.push_back(i);
            any = any || !marked.empty();
            ComponentMask& component = mask.maskForGraphic(s);
            component.fromVector(marked);
            visited = true;
            // A mask is turned into a filled one when each graphic in the hierarchy is wholly
            // selected. Two graphics with 4 and 3 points need the blocks 0 to 3 and 0 to 2. A
            // graphic without points fails uberSelectsAll, so the mask then keeps its explicit
            // indexes.
            all = all && uberSelectsAll(component, count);
        }
        if (visited && all)
            mask.fill(root, true);
        // A node with nothing marked is entered too, with an empty mask, so that replacing the
        // selection also covers the nodes the marquee missed.
        set.insertMask(node, mask);
    });
    commitSelection(set, modifiers);
    return any;
}

bool UberSelectionLayer::Impl::marqueeSelectMarked(Component kind, Qt::KeyboardModifiers modifiers,
                                                   const MarkComponents& mark)
{
    SelectionSet set(kind);
    bool any = false;
    std::vector<unsigned int> marked;
    walkNodes([&](SceneNode* node, SceneNodeCache* cache, Graphic* root) {
        GraphicMask mask(kind);
        for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(root)) {
            Graphic* s = entry.graphic;
            const trans_affine m = viewTransform(entry.transform, cache);
            marked.clear();
            mark(s, m, marked);
            // Graphics without a marked component get no entry in the mask. The node itself is
            // still inserted below, with a mask that may be empty.
            if (marked.empty())
                continue;
            any = true;
            ComponentMask& component = mask.maskForGraphic(s);
            for (unsigned int i : marked)
                component.setIndex(i, true);
        }
        set.insertMask(node, mask);
    });
    commitSelection(set, modifiers);
    return any;
}

bool UberSelectionLayer::Impl::marqueeSelectSpans(const Graphic& shape, const PointTest& test,
                                                  Qt::KeyboardModifiers modifiers)
{
    return marqueeSelectMarked(SpanComponent, modifiers,
                               [&](Graphic* s, const trans_affine& m, std::vector<unsigned int>& marked) {
                                   const trans_affine inverse = m.inverted();
                                   // In tolerant mode the spans crossed by the marquee's outline
                                   // come first. The boolean operation is costly, so it runs only
                                   // where the shape's box, brought into the graphic's space,
                                   // overlaps the graphic.
                                   if (lastTolerant && inverse.mapBounds(shape.bounds).intersects(s->bounds))
                                       marked = uberIntersectedSpans(s, shape, inverse);
                                   for (const Segment& segment : s->segments) {
                                       // Span indexes run through the whole graphic, not per
                                       // segment: a segment starting at 4 with three spans has the
                                       // indexes 4, 5 and 6. The number must therefore advance for
                                       // rejected spans too.
                                       std::uint32_t number = segment.startIndex();
                                       for (const Span& span : segment.spans) {
                                           // A span counts as enclosed if two opposite corners of
                                           // its bounds pass the test. Spans already found by the
                                           // crossing test can be listed again, which does no
                                           // harm, because setting an index twice is the same as
                                           // setting it once.
                                           if (test(uberPoint(m.map(point_d(span.bounds.x1, span.bounds.y1))))
                                               && test(uberPoint(m.map(point_d(span.bounds.x2, span.bounds.y2)))))
                                               marked.push_back(number);
                                           ++number;
                                       }
                                   }
                               });
}

bool UberSelectionLayer::Impl::marqueeSelectSegments(const Graphic& shape, const PointTest& test,
                                                     Qt::KeyboardModifiers modifiers)
{
    return marqueeSelectMarked(
        SegmentComponent, modifiers, [&](Graphic* s, const trans_affine& m, std::vector<unsigned int>& marked) {
            const trans_affine inverse = m.inverted();
            // The crossing test reports spans, so each one is translated to the segment holding
            // it. A segment crossed in several spans is listed several times, and the mask absorbs
            // the repeats.
            if (lastTolerant && inverse.mapBounds(shape.bounds).intersects(s->bounds))
                for (unsigned int span : uberIntersectedSpans(s, shape, inverse))
                    marked.push_back(s->segmentForSpanIndex(span).index);
            for (std::uint32_t i = 0; i < s->segments.size(); ++i) {
                const bounds_d& b = s->segments[i].bounds;
                if (test(uberPoint(m.map(point_d(b.x1, b.y1)))) && test(uberPoint(m.map(point_d(b.x2, b.y2)))))
                    marked.push_back(i);
            }
        });
}

bool UberSelectionLayer::Impl::marqueeSelectPaths(const Graphic& shape, const PointTest& test,
                                                  Qt::KeyboardModifiers modifiers)
{
    SelectionSet set(PathComponent);
    bool any = false;
    std::vector<unsigned int> marked;
    walkNodes([&](SceneNode* node, SceneNodeCache* cache, Graphic* root) {
        GraphicMask mask(PathComponent);
        bool all = true;
        bool visited = false;
        for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(root)) {
            Graphic* s = entry.graphic;
            const trans_affine m = viewTransform(entry.transform, cache);
            const trans_affine inverse = m.inverted();
            marked.clear();
            // A crossed span leads to its segment and from there to the paths that use the
            // segment, which can be more than one. This runs for graphics that have closed paths;
            // otherwise the enclosure test below decides alone.
            if (lastTolerant && s->hasClosedPaths() && inverse.mapBounds(shape.bounds).intersects(s->bounds))
                for (unsigned int span : uberIntersectedSpans(s, shape, inverse))
                    for (unsigned int path : s->pathsWithSegment(s->segmentForSpanIndex(span).index))
                        marked.push_back(path);
            for (std::uint32_t i = 0; i < s->paths.size(); ++i) {
                const Path& path = s->paths[i];
                // Paths with an orientation of 0 are not offered for selection. The brush, the
                // outlines and the hover drawing skip them too, so these places should agree.
                if (!path.orientation)
                    continue;
                const bounds_d& b = path.bounds;
                if (test(uberPoint(m.map(point_d(b.x1, b.y1)))) && test(uberPoint(m.map(point_d(b.x2, b.y2)))))
                    marked.push_back(i);
            }
            any = any || !marked.empty();
            ComponentMask& component = mask.maskForGraphic(s);
            for (unsigned int i : marked)
                component.setIndex(i, true);
            visited = true;
            // As with points, the node's mask becomes a filled one if the paths of each of its
            // graphics form one complete block.
            all = all && uberSelectsAll(component, std::uint32_t(s->paths.size()));
        }
        if (visited && all)
            mask.fill(root, true);
        set.insertMask(node, mask);
    });
    commitSelection(set, modifiers);
    return any;
}

bool UberSelectionLayer::Impl::marqueeSelectGraphics(const Graphic& shape, const PointTest& test,
                                                     Qt::KeyboardModifiers modifiers)
{
    SelectionSet set(GraphicComponent);
    bool any = false;
    walkNodes([&](SceneNode* node, SceneNodeCache* cache, Graphic* root) {
        GraphicMask mask(GraphicComponent);
        for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(root)) {
            Graphic* s = entry.graphic;
            // The selection of a graphic is kept in its parent's mask, so the root, which has no
            // parent, is passed over.
            if (!s->parent)
                continue;
            const trans_affine m = viewTransform(entry.transform, cache);
            const trans_affine inverse = m.inverted();
            bool mark = false;
            if (lastTolerant && inverse.mapBounds(shape.bounds).intersects(s->bounds))
                mark = !uberIntersectedSpans(s, shape, inverse).empty();
            const bounds_d& b = s->bounds;
            // Empty bounds have no meaningful corners and are kept out of the enclosure test. It
            // is skipped as well when the outline has already been found to cross the graphic.
            if (!mark && b.isValid())
                mark = test(uberPoint(m.map(point_d(b.x1, b.y1)))) && test(uberPoint(m.map(point_d(b.x2, b.y2))));
            if (!mark)
                continue;
            any = true;
            mask.maskForGraphic(s->parent).setIndex(s->childIndex, true);
        }
        set.insertMask(node, mask);
    });
    commitSelection(set, modifiers);
    return any;
}

bool UberSelectionLayer::Impl::selectLayersByShape(const Graphic& shape, const PointTest& test,
                                                   Qt::KeyboardModifiers modifiers, bool tolerant)
{
    SceneCache* scene = sceneCache();
    SelectionManager* selection = manager();
    const trans_affine view = owner->sceneTransform();
    // The marquee's box is taken back into the scene, so that each layer can be rejected by its
    // layout bounds before its graphics are looked at.
    const bounds_d shapeBox = view.inverted().mapBounds(shape.bounds);
    QList<Node*> picked;
    const QVector<LayerCache*> layers = scene ? scene->layers() : QVector<LayerCache*>();
    for (LayerCache* layer : layers) {
        // A hidden layer is not under the marquee any more than under a
        // click: what is taken is what the person sees.
        if (!layer->isInteractable(channel) || !layer->isVisible()
            || !layer->globalLayoutBounds(channel).intersects(shapeBox))
            continue;
        bool pick = false;
        const int type = layer->defaultOutputDataType(channel);
        // For an image, overlapping the marquee's box is enough in both modes; its pixels are not
        // examined.
        if (type == DataRaster) {
            pick = true;
        } else if (type == DataGraphic) {
            auto* root = static_cast<Graphic*>(layer->selectionData(channel));
            // The two modes start from opposite answers. Tolerant starts at no and one enclosed or
            // crossed graphic turns it to yes; the strict mode starts at yes and one graphic that
            // sticks out or is crossed turns it to no. With one graphic inside the marquee and one
            // outside, tolerant takes the layer and strict leaves it.
            pick = !tolerant;
            if (root) {
                for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(root)) {
                    Graphic* s = entry.graphic;
                    const trans_affine m = entry.transform * layer->globalTransform() * view;
                    const trans_affine inverse = m.inverted();
                    const bool enclosed = std::all_of(s->points.begin(), s->points.end(),
                                                      [&](const point_d& p) { return test(uberPoint(m.map(p))); });
                    if (tolerant && enclosed) {
                        pick = true;
                        break;
                    }
                    if (!tolerant && !enclosed) {
                        pick = false;
                        break;
                    }
                    // Testing the points is not enough: an edge can run through the marquee with
                    // both ends outside, and a curve can leave it with its points inside. The
                    // outlines are therefore intersected, after a cheap comparison of boxes.
                    const bool overlaps = inverse.mapBounds(shape.bounds).intersects(s->bounds);
                    const bool crossed = overlaps && uberOutlineMeets(s, shape, inverse);
                    if (tolerant && crossed) {
                        pick = true;
                        break;
                    }
                    if (!tolerant && crossed) {
                        pick = false;
                        break;
                    }
                }
            }
        }
        if (pick)
            if (Layer* node = layer->layerNode())
                picked.append(node);
    }
    // Handed over even when nothing was picked, so a plain marquee over empty space replaces the
    // selection with nothing.
    if (selection)
        selection->setSelection(picked, uberModifierMode(modifiers));
    return !picked.isEmpty();
}

void UberSelectionLayer::Impl::paintWalk(
    Component kind, const point_d& centre, unsigned int radius,
    const std::function<void(Graphic*, const trans_affine&, const point_d&, const bounds_d&, GraphicMask&)>& mark)
{
    // One pixel beyond the radius, so the box test does not drop something the exact distance test
    // would still accept.
    const double reach = double(radius) + 1.0;
    const bounds_d brush(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach);
    walkNodes([&](SceneNode* node, SceneNodeCache* cache, Graphic* root) {
        // The mask from earlier dabs is continued and stored back, so a stroke adds up over many
        // calls. The manager learns of it at commitPaintSelect; until then effectiveMask merges it
        // in for display.
        auto found = paintMasks.find(node);
        GraphicMask mask = found != paintMasks.end() ? found.value() : GraphicMask(kind);
        for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(root)) {
            const trans_affine m = viewTransform(entry.transform, cache);
            const trans_affine inverse = m.inverted();
            // The mark function gets centre and box in the space of the graphic, for searching
            // there, and the forward transform, for measuring the real distance in view pixels.
            mark(entry.graphic, m, inverse.map(centre), inverse.mapBounds(brush), mask);
        }
        paintMasks.insert(node, mask);
    });
}

bool UberSelectionLayer::Impl::paintSelectPoints(const point_d& centre, unsigned int radius)
{
    const double reach = double(radius) + 1.0;
    const bounds_d brush(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach);
    paintWalk(PointComponent, centre, radius,
              [&](Graphic* s, const trans_affine& m, const point_d&, const bounds_d&, GraphicMask& mask) {
                  if (!m.mapBounds(s->bounds).intersects(brush))
                      return;
                  ComponentMask* component = nullptr;
                  for (std::uint32_t i = 0; i < s->points.size(); ++i) {
                      // The distance is measured in view pixels and must be smaller than the
                      // radius. With radius 10, a point that is (6, 7) away, about 9.2, is taken,
                      // while one at (6, 8), exactly 10, is not.
                      if (uberDistance(m.map(s->points[i]), centre) < double(radius)) {
                          // The entry for this graphic is made at the first hit, so graphics the
                          // brush does not touch leave no empty entry behind.
                          if (!component)
                              component = &mask.maskForGraphic(s);
                          component->setIndex(i, true);
                      }
                  }
              });
    return true;
}

bool UberSelectionLayer::Impl::paintSelectSpans(const point_d& centre, unsigned int radius)
{
    paintWalk(SpanComponent, centre, radius,
              [&](Graphic* s, const trans_affine& m, const point_d& local, const bounds_d& box, GraphicMask& mask) {
                  for (const Segment& segment : s->segments) {
                      if (!segment.bounds.intersects(box))
                          continue;
                      std::uint32_t number = segment.startIndex();
                      for (const Span& span : segment.spans) {
                          // The closest point is found in the space of the graphic but mapped to
                          // the view before measuring, so the radius means pixels at any zoom. As
                          // in the marquee, the number advances for spans that are not hit.
                          if (span.bounds.intersects(box)
                              && uberDistance(m.map(span.closestPoint(local)), centre) < double(radius))
                              mask.maskForGraphic(s).setIndex(number, true);
                          ++number;
                      }
                  }
              });
    return true;
}

bool UberSelectionLayer::Impl::paintSelectSegments(const point_d& centre, unsigned int radius)
{
    paintWalk(SegmentComponent, centre, radius,
              [&](Graphic* s, const trans_affine& m, const point_d& local, const bounds_d& box, GraphicMask& mask) {
                  for (std::uint32_t i = 0; i < s->segments.size(); ++i) {
                      const Segment& segment = s->segments[i];
                      // Like the spans, but the index is the position of the segment in the
                      // graphic. The box test comes first, to spare the closest point search.
                      if (segment.bounds.intersects(box)
                          && uberDistance(m.map(segment.closestPointOnSegment(local)), centre) < double(radius))
                          mask.maskForGraphic(s).setIndex(i, true);
                  }
              });
    return true;
}

bool UberSelectionLayer::Impl::paintSelectPaths(const point_d& centre, unsigned int radius)
{
    paintWalk(PathComponent, centre, radius,
              [&](Graphic* s, const trans_affine& m, const point_d& local, const bounds_d& box, GraphicMask& mask) {
                  for (std::uint32_t i = 0; i < s->paths.size(); ++i) {
                      const Path& path = s->paths[i];
                      // Nearness to the outline counts, not being inside: a brush in the middle of
                      // a large closed path does not select it.
                      if (path.orientation && path.bounds.intersects(box)
                          && uberDistance(m.map(path.closestPointOnPath(local)), centre) < double(radius))
                          mask.maskForGraphic(s).setIndex(i, true);
                  }
              });
    return true;
}

bool UberSelectionLayer::Impl::paintSelectGraphics(const point_d& centre, unsigned int radius)
{
    paintWalk(GraphicComponent, centre, radius,
              [&](Graphic* s, const trans_affine& m, const point_d& local, const bounds_d& box, GraphicMask& mask) {
                  if (!s->parent)
                      return;
                  for (const Path& path : s->paths) {
                      if (path.bounds.intersects(box)
                          && uberDistance(m.map(path.closestPointOnPath(local)), centre) < double(radius)) {
                          // The first path within reach settles it, and the graphic is entered
                          // under its parent. The remaining paths could add nothing, so the
                          // function returns.
                          mask.maskForGraphic(s->parent).setIndex(s->childIndex, true);
                          return;
                      }
                  }
              });
    return true;
}

bool UberSelectionLayer::Impl::paintSelectLayers(const point_d& centre, unsigned int radius)
{
    SceneCache* scene = sceneCache();
    if (!scene)
        return true;
    const trans_affine view = owner->sceneTransform();
    const double reach = double(radius) + 1.0;
    const bounds_d brush(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach);
    const bounds_d sceneBrush = view.inverted().mapBounds(brush);
    // Unlike the component brushes, this one walks the layers of the scene and not just the
    // selected ones, since it is meant to find new layers. Hits go to paintLayers and no mask is
    // made.
    for (LayerCache* layer : scene->layers()) {
        if (!layer->isInteractable(channel) || !layer->globalLayoutBounds(channel).intersects(sceneBrush))
            continue;
        const int type = layer->defaultOutputDataType(channel);
        // An image is taken as soon as its layout bounds touch the brush box. A vector layer needs
        // a path outline within the radius, and one such path ends the search through its
        // graphics.
        if (type == DataRaster) {
            paintLayers.insert(layer);
            continue;
        }
        if (type != DataGraphic)
            continue;
        auto* root = static_cast<Graphic*>(layer->selectionData(channel));
        if (!root)
            continue;
        bool hit = false;
        for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(root)) {
            const trans_affine m = entry.transform * layer->globalTransform() * view;
            const trans_affine inverse = m.inverted();
            const point_d local = inverse.map(centre);
            const bounds_d box = inverse.mapBounds(brush);
            for (const Path& path : entry.graphic->paths) {
                if (path.bounds.intersects(box)
                    && uberDistance(m.map(path.closestPointOnPath(local)), centre) < double(radius)) {
                    hit = true;
                    break;
                }
            }
            if (hit)
                break;
        }
        if (hit)
            paintLayers.insert(layer);
    }
    return true;
}

bool UberSelectionLayer::Impl::shapeSelect(const Graphic& shape, const PointTest& test,
                                           Qt::KeyboardModifiers modifiers, bool tolerant)
{
    // Stored before any marquee method runs, because these read it from the shared state and not
    // from a parameter.
    lastTolerant = tolerant;
    SelectionManager* selection = manager();
    const Component mode = selection ? selection->selectionMode() : PointComponent;
    // In layer mode the tolerance picks the rule for whole layers, and a tool without HitLayers
    // gets nothing. Without a selection manager the mode counts as points, so the component
    // branches below are used.
    if (mode == LayerComponent) {
        if (!(features & HitLayers))
            return false;
        return tolerant ? graphicSelectLayers(shape, test, modifiers)
                        : graphicSelectLayersNonTolerant(shape, test, modifiers);
    }
    bool result = false;
    auto use = [&](Component kind) {
        if (selection)
            selection->setSelectionMode(kind);
    };
    // The first Click bit that is on decides, from points to graphics, so a tool with several of
    // them gets a marquee for one kind. The manager's mode is set to that kind before the set is
    // committed. With no bit on nothing is selected, but the event below still goes out.
    if (features & ClickPoints) {
        use(PointComponent);
        result = marqueeSelectPoints(test, modifiers);
    } else if (features & ClickSpans) {
        use(SpanComponent);
        result = marqueeSelectSpans(shape, test, modifiers);
    } else if (features & ClickSegments) {
        use(SegmentComponent);
        result = marqueeSelectSegments(shape, test, modifiers);
    } else if (features & ClickPaths) {
        use(PathComponent);
        result = marqueeSelectPaths(shape, test, modifiers);
    } else if (features & ClickGraphics) {
        use(GraphicComponent);
        result = marqueeSelectGraphics(shape, test, modifiers);
    }
    owner->dispatchEvent(ViewportSelectionModified, nullptr, nullptr);
    return result;
}

// ---------------------------------------------------------------------------
// Snapping and painting

void UberSelectionLayer::Impl::snapPoints(const point_d& point, QVector<SnapResult>& results, ViewportController*)
{
    // Lines through the anchor are offered while points are shown and an anchor has been set with
    // the Q key.
    if (!(features & ShowPoints) || !snapAnchorActive)
        return;
    const point_d a = snapAnchor;
    for (const double degrees : {0.0, 45.0, 90.0, 135.0}) {
        const double theta = degrees * kPi / 180.0;
        // v is perpendicular to u, so the crossing of the two lines is the foot of the
        // perpendicular from the point. With the anchor at (0, 0) and the point at (20, 3), the
        // line at 0 degrees gives the foot (20, 0) at distance 3 and is offered; the other three
        // are more than 12 away.
        const double phi = (degrees - 90.0) * kPi / 180.0;
        const point_d u(std::cos(theta), std::sin(theta));
        const point_d v(std::cos(phi), std::sin(phi));
        // a + s u = point + t v, solved for s by Cramer's rule.
        const double det = u.x * (-v.y) - u.y * (-v.x);
        if (std::fabs(det) < 1e-30)
            continue;
        const double rx = point.x - a.x;
        const double ry = point.y - a.y;
        const double s = (rx * (-v.y) - ry * (-v.x)) / det;
        const point_d foot(a.x + s * u.x, a.y + s * u.y);
        const double d = uberDistance(point, foot);
        if (d >= 5.0)
            continue;
        SnapResult r;
        r.kind = SnapResult::LineKind;
        r.point = foot;
        r.reference = a;
        r.label = QStringLiteral("Point");
        r.distance = d;
        r.angle = degrees;
        r.tolerance = 5.0;
        results.append(r);
    }
}

const UberSelectionLayer::Impl::Markers& UberSelectionLayer::Impl::markers()
{
    // The pixmaps are made once and then reused, so a handleSize changed after the first paint
    // would have no effect on them.
    if (markerCache)
        return *markerCache;
    auto square = [](int size, const QColor& outer, const QColor& inner) {
        QPixmap p(size, size);
        p.fill(outer);
        QPainter painter(&p);
        // The outer colour shows as a frame one pixel wide. With handleSize 3 the marker is 6
        // pixels wide and its inner square 4.
        painter.fillRect(QRect(0, 0, size, size).adjusted(1, 1, -1, -1), inner);
        return p;
    };
    const int size = 2 * handleSize;
    markerCache = std::make_unique<Markers>();
    Markers& m = *markerCache;
    m.plain = square(size, Qt::black, Qt::white);
    m.selected = square(size, Qt::black, QColor(selectionColor));
    m.hovered = square(size, QColor(hoverColor), Qt::white);
    m.hoveredSelected = square(size, QColor(hoverColor), QColor(selectionColor));
    // The two bars meet in the top left corner, which is the pivot itself: paintLayerSelection
    // moves the painter's origin there and draws the pixmap at (0, 0).
    m.pivot = QPixmap(20, 20);
    m.pivot.fill(Qt::transparent);
    {
        QPainter painter(&m.pivot);
        painter.fillRect(QRect(0, 0, 2, 20), Qt::green);
        painter.fillRect(QRect(0, 0, 20, 2), Qt::red);
    }
    m.hole = QPixmap(size, size);
    m.hole.fill(Qt::transparent);
    {
        QPainter painter(&m.hole);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // The circle fills the middle 4 of the 6 pixels. Its colour does not matter, since
        // paintSpans uses the alpha of the pixmap to erase.
        painter.drawEllipse(QRectF(1, 1, 4, 4));
    }
    return m;
}

bool UberSelectionLayer::Impl::qualifies(SceneNodeCache* cache, bool needsVector) const
{
    // Null caches and caches without a node or render node are rejected here, so callers can go on
    // to use the node and the selection data without asking again.
    Node* render = cache && cache->node() ? Layer::getRenderNode(cache->node(), channel) : nullptr;
    if (!render)
        return false;
    if (needsVector)
        return uberIsVector(render) && cache->selectionData(channel);
    return cache->selectionData(0) && cache->selectionData(channel);
}

GraphicMask UberSelectionLayer::Impl::effectiveMask(SceneNodeCache* cache, Component kind) const
{
    Node* render = Layer::getRenderNode(cache->node(), channel);
    SelectionManager* selection = manager();
    GraphicMask mask = selection && render ? selection->retrieveComponentSelection(render, kind) : GraphicMask(kind);
    // A filled mask is expanded against the present graphic, so that the stroke in progress can be
    // merged index by index.
    if (mask.filled)
        mask.fillIfEmpty(static_cast<Graphic*>(cache->selectionData(channel)), true);
    if (auto* node = dynamic_cast<SceneNode*>(cache->node())) {
        // Adds the uncommitted brush stroke, combined in the way paintMode says. The user thus
        // sees the outcome before it is committed, while the manager's own selection stays as it
        // was.
        auto found = paintMasks.constFind(node);
        if (found != paintMasks.constEnd())
            mask.merge(found.value(), GraphicMask::MergeMode(paintMode));
    }
    return mask;
}

void UberSelectionLayer::Impl::stroke(row_accessor<unsigned char>& rows, VertexPath& path, const trans_affine& transform,
                                      const Color& color, double width, bool dashed)
{
    if (path.total_vertices() == 0)
        return;
    const rgba8 c = uberRgba8(color);
    strokes.stroke(rows, path, transform, c, width, dashed);
}

void UberSelectionLayer::Impl::drawBounds(QPainter* painter, const bounds_d& sceneBounds, const trans_affine& transform,
                                          const Color& color) const
{
    const bounds_d view = transform.mapBounds(sceneBounds);
    // Bounds without any extent are not drawn, but a box that is flat in one direction is, so a
    // horizontal or vertical line still shows its bounds.
    if (!(view.x2 > view.x1) && !(view.y2 > view.y1))
        return;
    // The pen is 2 pixels wide and centred on the rectangle, so moving it in by 1 keeps the stroke
    // within the bounds: 10 to 110 becomes 11 to 109, and the stroke covers 10 to 12 and 108 to
    // 110. A box narrower than 2 pixels would turn inside out, which normalized() puts right.
    const QRectF rect = QRectF(QPointF(view.x1 + outlineInset, view.y1 + outlineInset),
                               QPointF(view.x2 - outlineInset, view.y2 - outlineInset))
                            .normalized();
    painter->save();
    painter->setPen(QPen(QBrush(QColor(color)), outlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRects(&rect, 1);
    painter->restore();
}

namespace {

// The outline of component `index` of a graphic, in the space `m` maps to.
void uberAddOutline(Component kind, const Graphic& g, std::uint32_t index, VertexPath& out, const trans_affine& m)
{
    switch (kind) {
    case SpanComponent:
        PathConverter::spanToAgg(g.spanAtIndex(index), out, m);
        break;
    case SegmentComponent:
        PathConverter::segmentToAgg(g.segments[index], out, m, 0.0);
        break;
    case PathComponent:
        PathConverter::pathToAgg(g.paths[index], out, m, true);
        break;
    default:
        // For a graphic as a whole its segments are added and the index is not used; callers pass
        // 0.
        for (const Segment& segment : g.segments)
            PathConverter::segmentToAgg(segment, out, m, 0.0);
        break;
    }
}

std::uint64_t uberCount(Component kind, const Graphic& g)
{
    switch (kind) {
    case SpanComponent: return g.spanCount;
    case SegmentComponent: return g.segments.size();
    case PathComponent: return g.paths.size();
    // Kinds without a list of their own report 0, so the loops over components do nothing for
    // them.
    default: return 0;
    }
}

// A graphic counts as selected when its parent's entry holds its place
// among the parent's children; the root never does.
bool uberChildSelected(const GraphicMask& mask, const Graphic& g)
{
    ComponentMask parent;
    return g.parent && mask.hasMaskForGraphicId(g.parent->graphicId(), &parent) && parent[g.childIndex];
}

} // namespace

void UberSelectionLayer::Impl::paintOutlines(const OutlineKind& k, row_accessor<unsigned char>& rows,
                                             const trans_affine& transform)
{
    if (!(features & k.runBit))
        return;
    if (features & k.selectionGate) {
        for (SceneNodeCache* c : qAsConst(selectedLayers)) {
            if (!qualifies(c, k.needsVector))
                continue;
            auto* root = static_cast<Graphic*>(c->selectionData(channel));
            const GraphicMask mask = effectiveMask(c, k.kind);
            const trans_affine global = c->globalTransform();
            // The outlines of a layer are gathered in two paths, one for selected and one for
            // unselected components, so a layer takes two strokes however many components it has.
            VertexPath selected;
            VertexPath unselected;
            for (const GraphicHierarchyIterator::Entry& e : GraphicHierarchyIterator(root)) {
                const Graphic& g = *e.graphic;
                const trans_affine m = e.transform * global;
                if (k.kind == GraphicComponent) {
                    // A graphic is outlined as one piece and its state comes from its parent's
                    // entry, so the loop over components below does not apply.
                    uberAddOutline(k.kind, g, 0, uberChildSelected(mask, g) ? selected : unselected, m);
                    continue;
                }
                ComponentMask own;
                const bool has = mask.hasMaskForGraphicId(g.graphicId(), &own);
                const std::uint64_t count = uberCount(k.kind, g);
                for (std::uint32_t i = 0; i < count; ++i) {
                    if (k.kind == PathComponent && !g.paths[i].orientation)
                        continue;
                    // The short circuit matters: without an entry for this graphic the mask in
                    // `own` was not filled in, and the component counts as unselected.
                    uberAddOutline(k.kind, g, i, has && own[i] ? selected : unselected, m);
                }
            }
            auto* layer = dynamic_cast<LayerCache*>(c->layerCache());
            const Color outline = layer ? layer->outlineColor() : boundsColor;
            // The stroke made last covers the other where they share an edge, so this order
            // decides which colour is seen there.
            if (k.selectedFirst) {
                stroke(rows, selected, transform, selectionColor, lineWidth);
                stroke(rows, unselected, transform, outline, lineWidth);
            } else {
                stroke(rows, unselected, transform, outline, lineWidth);
                stroke(rows, selected, transform, selectionColor, lineWidth);
            }
        }
    }
    if (!(features & k.hoverGate))
        return;
    auto* h = dynamic_cast<SceneNodeCache*>(hover.cache);
    if (!h)
        return;
    qint32 index = 0;
    switch (k.kind) {
    case SpanComponent: index = hover.spanIndex; break;
    case SegmentComponent: index = hover.segmentIndex; break;
    case PathComponent: index = hover.pathIndex; break;
    default: break;
    }
    // An index of -1 means that no component of this kind is hovered. Graphics have no index and
    // are recognised by their id instead.
    if (k.kind == GraphicComponent ? hover.graphicId.isNull() : index == -1)
        return;
    if (!qualifies(h, k.needsVector))
        return;
    auto* root = static_cast<Graphic*>(h->selectionData(channel));
    if (!root || (k.kind == PathComponent && root->isEmpty()) || (k.kind == SpanComponent && !hover.layerCache))
        return;
    Graphic* g = nullptr;
    // The graphic is looked up by id in the present hierarchy. The pointer stored with the hover
    // may be out of date after an evaluation.
    if (!root->graphicForGraphicId(hover.graphicId, &g) || !g)
        return;
    // The graphic may have changed since the hover was recorded, so the index is checked against
    // the present number of components before it is used.
    if (k.kind != GraphicComponent && (index < 0 || std::uint64_t(index) >= uberCount(k.kind, *g)))
        return;
    if (k.kind == PathComponent && !g->paths[std::size_t(index)].orientation)
        return;
    VertexPath path;
    uberAddOutline(k.kind, *g, std::uint32_t(index), path, g->globalTransform() * h->globalTransform());
    // The committed selection decides, not a paint selection in progress.
    Node* render = Layer::getRenderNode(h->node(), channel);
    SelectionManager* selection = manager();
    const GraphicMask stored = selection ? selection->retrieveComponentSelection(render, k.kind) : GraphicMask(k.kind);
    bool selected = false;
    if (k.kind == GraphicComponent) {
        selected = uberChildSelected(stored, *g);
    } else {
        ComponentMask own;
        selected = stored.hasMaskForGraphicId(g->graphicId(), &own) && own[std::uint32_t(index)];
    }
    // A selected component keeps the selection colour under the pointer. Others take the outline
    // colour of their layer, and the wider line alone sets them apart from the normal outline.
    const Color color = selected ? hoveredSelectedColor
                                 : (hover.layerCache ? hover.layerCache->outlineColor() : hoverColor);
    stroke(rows, path, transform, color, hoverLineWidth);
}

void UberSelectionLayer::Impl::paintGraphics(QPainter*, row_accessor<unsigned char>& rows, const trans_affine& transform)
{
    // The numbers are runBit, selectionGate and hoverGate in that order. The hover gate here is
    // the value of ClickGraphics, so the hovered graphic is highlighted where a click would select
    // it.
    paintOutlines({GraphicComponent, 0x20, 0x1000, 0x80000, true, true}, rows, transform);
}

void UberSelectionLayer::Impl::paintPaths(QPainter*, row_accessor<unsigned char>& rows, const trans_affine& transform)
{
    // Here it is the selection gate that has the value of ClickPaths, while hovering has a bit of
    // its own. Selected paths are drawn last and so lie on top.
    paintOutlines({PathComponent, 0x10, 0x40000, 0x800, false, false}, rows, transform);
}

void UberSelectionLayer::Impl::paintSegments(QPainter*, row_accessor<unsigned char>& rows, const trans_affine& transform)
{
    // One bit serves as both gates, so outlines and hover are switched together. The spans below
    // work the same way with their own bit.
    paintOutlines({SegmentComponent, 0x8, 0x400, 0x400, false, true}, rows, transform);
}

void UberSelectionLayer::Impl::paintSpans(QPainter* painter, row_accessor<unsigned char>& rows,
                                          const trans_affine& transform)
{
    paintOutlines({SpanComponent, 0x4, 0x200, 0x200, true, true}, rows, transform);
    // The holes mark the points between spans. They are left out when point markers are shown.
    if (!(features & 0x200) || (features & ShowPoints))
        return;
    const QPixmap& hole = markers().hole;
    // The right edge of a QRect is left plus width minus 1, so for 6 pixels this is (0 + 5) / 2 =
    // 2. A point at (100.7, 50.2) is cut to (100, 50), and the hole is drawn from (98, 48).
    const int half = (hole.rect().left() + hole.rect().right()) / 2;
    // The holes erase what is under them; the mode must not outlive them,
    // or everything painted later would erase instead of cover.
    const QPainter::CompositionMode mode = painter->compositionMode();
    painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    for (SceneNodeCache* c : qAsConst(selectedLayers)) {
        if (!qualifies(c, true))
            continue;
        const trans_affine global = c->globalTransform();
        for (const GraphicHierarchyIterator::Entry& e :
             GraphicHierarchyIterator(static_cast<Graphic*>(c->selectionData(channel)))) {
            const trans_affine m = e.transform * global * transform;
            for (const point_d& p : e.graphic->points) {
                const point_d v = m.map(p);
                painter->drawPixmap(int(std::trunc(v.x)) - half, int(std::trunc(v.y)) - half, hole);
            }
        }
    }
    painter->setCompositionMode(mode);
}

void UberSelectionLayer::Impl::paintPoints(QPainter* painter, row_accessor<unsigned char>&,
                                           const trans_affine& transform)
{
    if (!(features & ShowPoints)) {
        // The stored picture can be as large as the view, so it is released as soon as points are
        // no longer shown.
        pointPicture = PointPicture();
        return;
    }
    const Markers& mk = markers();
    const point_d offset(handleSize, handleSize);
    auto at = [&](const trans_affine& v, const point_d& p) {
        const point_d q = v.map(p);
        // Gives the top left corner of a marker whose middle lies on the point. With handleSize 3,
        // a point at (100.7, 50.2) gives (97, 47).
        return QPoint(int(std::trunc(q.x - offset.x)), int(std::trunc(q.y - offset.y)));
    };
    // These lists are members so that their memory is kept from frame to frame. Positions and
    // selection flags run in parallel, one entry per point, and pointHovered holds indexes into
    // them.
    pointAt.clear();
    pointSelected.clear();
    pointHovered.clear();
    for (SceneNodeCache* c : qAsConst(selectedLayers)) {
        if (!qualifies(c, false))
            continue;
        const GraphicMask mask = effectiveMask(c, PointComponent);
        const trans_affine global = c->globalTransform() * transform;
        for (const GraphicHierarchyIterator::Entry& e :
             GraphicHierarchyIterator(static_cast<Graphic*>(c->selectionData(channel)))) {
            const Graphic& g = *e.graphic;
            const trans_affine v = e.transform * global;
            ComponentMask own;
            const bool has = mask.hasMaskForGraphicId(g.graphicId(), &own);
            const bool hoveredGraphic = g.graphicId() == hover.graphicId;
            for (std::size_t i = 0; i < g.points.size(); ++i) {
                // Noted before the push, so the current size is the index this point is about to
                // get. There can be more than one hovered entry, as the graphic is compared by id
                // across the selected layers.
                if (hoveredGraphic && qint64(i) == hover.pointIndex)
                    pointHovered.push_back(pointAt.size());
                pointAt.push_back(at(v, g.points[i]));
                pointSelected.push_back(has && own[i] ? 1 : 0);
            }
        }
    }
    drawPointMarkers(painter);
    auto* h = dynamic_cast<SceneNodeCache*>(hover.cache);
    // Draws a single hovered point of a layer that is not selected. With layers selected this is
    // skipped, since their hovered markers were drawn above.
    if (!selectedLayers.isEmpty() || hover.pointIndex == -1 || !h || hover.graphicId.isNull())
        return;
    if (!h->node() || !Layer::getRenderNode(h->node(), channel) || !h->selectionData(0))
        return;
    auto* root = static_cast<Graphic*>(h->selectionData(channel));
    Graphic* g = nullptr;
    // The hover may be older than the graphic, so the lookup and the range of the index are
    // checked before the point is read.
    if (!root || !root->graphicForGraphicId(hover.graphicId, &g) || !g || hover.pointIndex < 0
        || std::size_t(hover.pointIndex) >= g->points.size())
        return;
    painter->drawPixmap(at(g->globalTransform() * h->globalTransform() * transform,
                           g->points[std::size_t(hover.pointIndex)]),
                        mk.hovered);
}

void UberSelectionLayer::Impl::drawPointMarkers(QPainter* painter)
{
    const Markers& mk = markers();
    auto marker = [&](std::size_t k, bool hovered) -> const QPixmap& {
        const bool selected = pointSelected[k] != 0;
        return selected && hovered ? mk.hoveredSelected : selected ? mk.selected : hovered ? mk.hovered : mk.plain;
    };
    auto isHovered = [&](std::size_t k) {
        return std::find(pointHovered.begin(), pointHovered.end(), k) != pointHovered.end();
    };
    QPaintDevice* device = painter->device();
    // The picture stands in for direct drawing only where both give the same pixels: many points,
    // normal blending, full opacity, no transform and one device pixel per unit. In any other case
    // the markers are drawn one by one and the old picture is dropped.
    const bool keep = pointAt.size() >= pointPictureFrom && device
                   && painter->compositionMode() == QPainter::CompositionMode_SourceOver
                   && painter->opacity() >= 1.0 && painter->combinedTransform().type() == QTransform::TxNone
                   && device->devicePixelRatioF() <= 1.0 && device->devicePixelRatioF() >= 1.0;
    if (!keep) {
        pointPicture = PointPicture();
        for (std::size_t k = 0; k < pointAt.size(); ++k)
            painter->drawPixmap(pointAt[k], marker(k, isHovered(k)));
        return;
    }
    const QSize size = mk.plain.size();
    const QRect frame(0, 0, device->width(), device->height());
    PointPicture& pic = pointPicture;
    // Positions and selection flags are compared with those the picture was made from, so panning,
    // zooming, editing and selecting remake it, while a mere change of hover does not. Hover must
    // therefore stay out of it.
    if (pic.image.size() != frame.size() || pic.at != pointAt || pic.selected != pointSelected) {
        if (pic.image.size() != frame.size())
            pic.image = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
        pic.image.fill(Qt::transparent);
        QRect painted;
        {
            QPainter p(&pic.image);
            for (std::size_t k = 0; k < pointAt.size(); ++k) {
                p.drawPixmap(pointAt[k], marker(k, false));
                painted |= QRect(pointAt[k], size);
            }
        }
        // Cut to the frame, because markers may lie outside the view, and the rectangle is used
        // below to address the image.
        pic.painted = painted & frame;
        pic.at = pointAt;
        pic.selected = pointSelected;
    }
    if (!pic.painted.isEmpty())
        painter->drawImage(pic.painted.topLeft(), pic.image, pic.painted);
    if (pointHovered.empty())
        return;
    // Under a hovered marker only it and the markers drawn after it show.
    QRegion under;
    for (std::size_t k : pointHovered)
        under |= QRect(pointAt[k], size);
    // Markers drawn before the first hovered one lie beneath it and cannot show through, so
    // redrawing starts there. If marker 5 is hovered and 4 and 6 overlap it, 5 is drawn and then 6
    // on top, as in a full pass. The clip keeps the rest of the picture untouched.
    const std::size_t first = *std::min_element(pointHovered.begin(), pointHovered.end());
    painter->save();
    painter->setClipRegion(under, Qt::IntersectClip);
    const QRect box = under.boundingRect();
    const bool one = pointHovered.size() == 1;
    for (std::size_t k = first; k < pointAt.size(); ++k) {
        const QRect r(pointAt[k], size);
        // With one hovered marker the region is a single rectangle equal to its box, so the
        // second, slower test is skipped.
        if (box.intersects(r) && (one || under.intersects(r)))
            painter->drawPixmap(r.topLeft(), marker(k, isHovered(k)));
    }
    painter->restore();
}

void UberSelectionLayer::Impl::paintLayerSelection(QPainter* painter, row_accessor<unsigned char>& rows,
                                                   const trans_affine& transform)
{
    // Hovered layer.
    if ((features & 0x100000) && hover.layerCache && !hover.cache) {
        // Reached when a layer is hovered without a cache, which is how processMouse records a hit
        // on the layer itself and not on something in it.
        const bounds_d b = hover.layerCache->globalBounds(1);
        if (b.x2 > b.x1 || b.y2 > b.y1)
            drawBounds(painter, b, transform, hover.layerCache->outlineColor());
    }
    // Selection rectangle.
    const bounds_d& layerBounds = currentLayerBounds();
    if ((features & 0x2000) && (layerBounds.x2 > layerBounds.x1 || layerBounds.y2 > layerBounds.y1))
        drawBounds(painter, layerBounds, transform, hover.layerCache ? hover.layerCache->outlineColor() : boundsColor);
    // Layer outlines.
    if (features & 0x4000) {
        // Collects the layers to outline: the families of the selected layers, then the effect of
        // the running stroke. For single layers with A and B selected and B and C painted, mode 0
        // gives A, B and C, mode 1 gives A, and mode 2 gives A and C.
        QSet<LayerCache*> set;
        for (auto it = selectedLayers.cbegin(); it != selectedLayers.cend(); ++it)
            it.key()->visitFamily([&set](LayerCache* l) { set.insert(l); });
        for (LayerCache* painted : qAsConst(paintLayers)) {
            painted->visitFamily([&](LayerCache* l) {
                if (paintMode == 2) {
                    if (!set.remove(l))
                        set.insert(l);
                } else if (paintMode == 1) {
                    set.remove(l);
                } else {
                    set.insert(l);
                }
            });
        }
        // Scene order first, so overlapping outlines always stack alike.
        std::vector<LayerCache*> ordered;
        if (SceneCache* scene = sceneCache())
            for (LayerCache* l : scene->layers())
                if (set.remove(l))
                    ordered.push_back(l);
        // What remains in the set are layers the scene does not list. They come last, in hash
        // order; the others were taken out of the set as they were listed, so none is drawn twice.
        ordered.insert(ordered.end(), set.cbegin(), set.cend());

        bool hoverOutlined = false;
        for (LayerCache* l : ordered) {
            auto* own = dynamic_cast<LayerCache*>(l->layerCache());
            const Color color = (own ? own : l)->outlineColor();
            SceneNodeCache* cache = l;
            Node* render = l->node() ? Layer::getRenderNode(l->node(), channel) : nullptr;
            SceneNodeCache* s = selectedLayers.value(own ? own : l, nullptr);
            // If a node inside the layer is selected and not the layer itself, that node is
            // outlined, with its own graphic and transform.
            if (s && !(s->nodeAttributes() & Node::LayerAttribute)) {
                render = s->node();
                cache = s;
            }
            if (!render)
                continue;
            // Output without outlines, such as an image, is shown by its bounds, provided these
            // have some extent.
            if (render->defaultOutputDataType() != DataGraphic) {
                const bounds_d b = cache->globalSceneBounds(1);
                if (b.x2 > b.x1 || b.y2 > b.y1)
                    drawBounds(painter, b, transform, color);
                continue;
            }
            auto* root = static_cast<Graphic*>(cache->selectionData(channel));
            if (!root)
                continue;
            // Solid lines mark what is itself selected. Layers that are here just as members of a
            // selected family, or through the brush, get dashed ones.
            const bool solid = (cache->node() && cache->node()->isSelected()) || render->isSelected();
            const trans_affine global = cache->globalTransform();
            VertexPath path;
            for (const GraphicHierarchyIterator::Entry& e : GraphicHierarchyIterator(root)) {
                uberAddOutline(GraphicComponent, *e.graphic, 0, path, e.transform * global);
                if (!hover.graphicId.isNull() && e.graphic->graphicId() == hover.graphicId)
                    hoverOutlined = true;
            }
            stroke(rows, path, transform, color, lineWidth, !solid);
        }
        auto* h = dynamic_cast<SceneNodeCache*>(hover.cache);
        // The hovered graphic gets its wide outline only if the loop above has not outlined it
        // already and no point, span, segment or path is hovered, as those have highlights of
        // their own.
        if (!hoverOutlined && !hover.graphicId.isNull() && h && (features & HitLayers) && hover.pointIndex == -1
            && hover.spanIndex == -1 && hover.segmentIndex == -1 && hover.pathIndex == -1) {
            auto* root = static_cast<Graphic*>(h->selectionData(channel));
            Graphic* g = nullptr;
            auto* layer = dynamic_cast<LayerCache*>(h->layerCache());
            if (root && root->graphicForGraphicId(hover.graphicId, &g) && g && layer) {
                VertexPath path;
                uberAddOutline(GraphicComponent, *g, 0, path, g->globalTransform() * h->globalTransform());
                stroke(rows, path, transform, layer->outlineColor(), hoverLineWidth);
            }
        }
    }
    // Pivots.
    if (features & 0x400000) {
        const Markers& mk = markers();
        for (SceneNodeCache* value : qAsConst(selectedLayers)) {
            auto* layer = dynamic_cast<LayerCache*>(value->layerCache());
            if (!layer)
                continue;
            const trans_affine m = layer->globalLayerTransform();
            point_d p = m.map(layer->pointValue(5));
            // The position is cut to whole units in the scene and again to whole pixels in the
            // view, so the pivot sits on the pixel grid.
            p = transform.map(point_d(std::trunc(p.x), std::trunc(p.y)));
            painter->save();
            painter->translate(std::trunc(p.x), std::trunc(p.y));
            // The rotation is that of the layer, turned from radians to the degrees QPainter
            // expects. Translating first makes the marker turn about the pivot point.
            painter->rotate(static_cast<const agg::trans_affine&>(m).rotation() * 180.0 / kPi);
            painter->drawPixmap(0, 0, mk.pivot);
            painter->restore();
        }
    }
}

// ---------------------------------------------------------------------------
// The layer

UberSelectionLayer::UberSelectionLayer(QObject* parent)
    : ViewportSelectionLayer(ViewportLayerId, parent), m_impl(new Impl(this))
{
    setTransformSpace(HierarchyTransformSpace);
}

UberSelectionLayer::~UberSelectionLayer()
{
    // Listeners were added by nodeSelectionAdded where the layer and the selected cache differ, so
    // this loop removes them under the same condition. It needs the hash in Impl and must run
    // before Impl is deleted.
    for (auto it = m_impl->selectedLayers.cbegin(); it != m_impl->selectedLayers.cend(); ++it)
        if (static_cast<NodeCache*>(it.key()) != static_cast<NodeCache*>(it.value()))
            it.key()->removeEventListener(this);
    delete m_impl;
    m_impl = nullptr;
}

QByteArray UberSelectionLayer::layerId() const { return ViewportLayerId; }
bounds_i UberSelectionLayer::bounds() const { return viewportBounds(); }
bool UberSelectionLayer::contains(const point_i&) const { return true; }

void UberSelectionLayer::addedToViewport(ViewportController* controller)
{
    ViewportSelectionLayer::addedToViewport(controller);
    if (!controller)
        return;
    // Channel and selection mode are read once here and then followed through signals, so the
    // layer is right from the start and not just after the first change.
    m_impl->channel = controller->sceneChannel();
    QObject::connect(controller, &ViewportController::channelChanged, this,
                     [this](uint id) { channelChanged(id); });
    QObject::connect(controller, &ViewportController::layerSelectionModeChanged, this,
                     [this](int mode) { setLayerSelectionMode(mode); });
    m_impl->layerSelectionMode = controller->layerSelectionMode();
    if (SnapManager* snaps = controller->snapManager())
        snaps->addSnapSource(this);
}

void UberSelectionLayer::removedFromViewport(ViewportController* controller)
{
    ViewportLayer::removedFromViewport(controller);
    if (controller && controller->snapManager())
        controller->snapManager()->removeSnapSource(this);
}

void UberSelectionLayer::setFeatures(std::uint32_t features)
{
    // The bits are stored first, since rebuilding reads them to decide which bounds to make.
    // Listeners are told after that and can ask for selectionBounds at once.
    m_impl->features = features;
    m_impl->rebuildAll();
    dispatchEvent(ViewportSelectionModified, nullptr, nullptr);
    requestRedraw(bounds_i());
}

std::uint32_t UberSelectionLayer::features() const { return m_impl->features; }
void UberSelectionLayer::lockSelection() { m_impl->locked = true; }
void UberSelectionLayer::unlockSelection() { m_impl->locked = false; }
bool UberSelectionLayer::isLocked() const { return m_impl->locked; }
void UberSelectionLayer::setPixelLayerSelection(bool on) { m_impl->pixelLayerSelection = on; }
bool UberSelectionLayer::pixelLayerSelection() const { return m_impl->pixelLayerSelection; }
void UberSelectionLayer::setLayerSelectionMode(int mode) { m_impl->layerSelectionMode = mode; }
int UberSelectionLayer::layerSelectionMode() const { return m_impl->layerSelectionMode; }
unsigned int UberSelectionLayer::channel() const { return m_impl->channel; }

void UberSelectionLayer::channelChanged(const unsigned int& channel)
{
    m_impl->channel = channel;
    requestRedraw(bounds_i());
}

ViewportMouseEvent::SceneInfo UberSelectionLayer::hover() const { return m_impl->hover; }
bool UberSelectionLayer::isSnapAnchorActive() const { return m_impl->snapAnchorActive; }
point_d UberSelectionLayer::snapAnchor() const { return m_impl->snapAnchor; }

bool UberSelectionLayer::keyPressEvent(QKeyEvent* event)
{
    // Q with Control, Alt or Meta is another command's shortcut (Ctrl+Q
    // quits): taking it here would swallow it whenever the viewport has the
    // keyboard.
    constexpr Qt::KeyboardModifiers chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->key() != Qt::Key_Q || (event->modifiers() & chords))
        return ViewportSelectionLayer::keyPressEvent(event);
    Impl& d = *m_impl;
    // The old anchor is switched off before anything is tested, so pressing Q away from any point
    // removes it. The key counts as handled in either case.
    d.snapAnchorActive = false;
    // The hover can outlive the caches it names, so hoveredCachesAlive has to agree before the
    // cache is used below.
    if (d.hover.pointIndex == -1 || !d.hover.cache || !d.hoveredCachesAlive())
        return true;
    // The graphic is looked up again: a re-evaluation since the hover may
    // have replaced the one the hover saw.
    auto* root = static_cast<Graphic*>(d.hover.cache->selectionData(d.channel));
    Graphic* graphic = nullptr;
    if (!root || !root->graphicForGraphicId(d.hover.graphicId, &graphic) || !graphic
        || std::size_t(d.hover.pointIndex) >= graphic->points.size())
        return true;
    const trans_affine global = dynamic_cast<SceneNodeCache*>(d.hover.cache)
                                  ? static_cast<SceneNodeCache*>(d.hover.cache)->globalTransform()
                                  : trans_affine();
    // The anchor is stored as a place in the scene, not as a reference to the point, so it stays
    // where it is if the point is moved later.
    d.snapAnchor = (graphic->m_transform * global).map(graphic->points[std::size_t(d.hover.pointIndex)]);
    d.snapAnchorActive = true;
    return true;
}

int UberSelectionLayer::mousePressEvent(ViewportMouseEvent* event)
{
    ViewportSelectionLayer::mousePressEvent(event);
    // Kept before press runs, since release measures the distance from here to decide whether the
    // pointer was clicked or dragged.
    m_impl->pressPosition = event->pos();
    return m_impl->press(event);
}

int UberSelectionLayer::mouseReleaseEvent(ViewportMouseEvent* event)
{
    ViewportSelectionLayer::mouseReleaseEvent(event);
    m_impl->release(event);
    return false;
}

int UberSelectionLayer::mouseMoveEvent(ViewportMouseEvent* event)
{
    ViewportSelectionLayer::mouseMoveEvent(event);
    return false;
}

int UberSelectionLayer::mouseDoubleClickEvent(ViewportMouseEvent* event)
{
    ViewportSelectionLayer::mouseDoubleClickEvent(event);
    return false;
}

int UberSelectionLayer::hoverEnterEvent(ViewportMouseEvent* event)
{
    m_impl->processMouse(event, true);
    // processMouse has already stored its record through setInfo, which asks for a redraw if
    // needed; here the hover is set to what the event itself now holds.
    m_impl->hover = event->info();
    return true;
}

int UberSelectionLayer::hoverMoveEvent(ViewportMouseEvent* event) { return hoverEnterEvent(event); }

int UberSelectionLayer::hoverLeaveEvent(ViewportMouseEvent*)
{
    // Resetting through setInfo asks for a redraw if something was highlighted. The candidates go
    // too, so no old list is left for selectLayer.
    m_impl->clearHighlights();
    m_impl->hover = ViewportMouseEvent::SceneInfo();
    return true;
}

void UberSelectionLayer::leaveEvent()
{
    ViewportLayer::leaveEvent();
    m_impl->clearHighlights();
    m_impl->hover = ViewportMouseEvent::SceneInfo();
}

void UberSelectionLayer::paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
                               const bounds_d& rect)
{
    ViewportSelectionLayer::paint(painter, rows, transform, rect);
    Impl& d = *m_impl;
    // The order decides what covers what: graphics and layer outlines lie at the bottom, then
    // point markers, spans, segments and paths. endFrame comes after the last stroke, since the
    // cache of strokes is shared by all these steps.
    d.paintGraphics(painter, rows, transform);
    d.paintLayerSelection(painter, rows, transform);
    d.paintPoints(painter, rows, transform);
    d.paintSpans(painter, rows, transform);
    d.paintSegments(painter, rows, transform);
    d.paintPaths(painter, rows, transform);
    d.strokes.endFrame();
}

void UberSelectionLayer::snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller)
{
    m_impl->snapPoints(point, results, controller);
    // With no scene shown there is nothing of the scene to offer.
    if (SceneCache* scene = viewport() ? cache() : nullptr)
        scene->snap(point, results, controller);
}

void UberSelectionLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    ViewportSelectionLayer::receiveEvent(code, sender, a, b);
    // Either code means that the sender is about to vanish, so the pointers to it are dropped
    // before anything can follow them.
    if (code == CacheDeleted || code == ModelWillBeDestroyed)
        m_impl->forgetCache(sender);
}

void UberSelectionLayer::viewportSceneWillChange(Scene* scene, SceneCache* sceneCache)
{
    ViewportSelectionLayer::viewportSceneWillChange(scene, sceneCache);
    // Nothing recorded for the old scene may be read once it is gone.
    m_impl->candidates.clear();
    m_impl->hover = ViewportMouseEvent::SceneInfo();
    m_impl->paintLayers.clear();
}

void UberSelectionLayer::nodeSelectionAdded(SceneNodeCache* cache, const GraphicMask& mask)
{
    ViewportSelectionLayer::nodeSelectionAdded(cache, mask);
    Impl& d = *m_impl;
    auto* key = dynamic_cast<LayerCache*>(cache->layerCache());
    if (key) {
        // The map is keyed by the layer, so this layer must hear when that cache goes away. The
        // listener is needed just where the selected cache is another one, and
        // nodeSelectionRemoved and the destructor undo it under the same condition.
        if (static_cast<NodeCache*>(key) != static_cast<NodeCache*>(cache))
            key->addEventListener(this, kUberListenerKey);
        SceneNodeCache* render = key->renderCache(0);
        if (render && render->isEmpty())
            render->markDirty(0x80);
    }
    // A selected layer is its own key, even if it sits inside another layer, whereas a node is
    // filed under the layer that holds it.
    if (cache->nodeAttributes() & Node::LayerAttribute)
        key = dynamic_cast<LayerCache*>(cache);
    if (key)
        d.selectedLayers.insert(key, cache);
    // If the pointer rests on this layer, the hover moves to the newly selected cache, which is
    // also what candidateFor would now choose as target.
    if (d.hover.cache && d.hover.layerCache == key)
        d.hover.cache = cache;
}

void UberSelectionLayer::nodeSelectionRemoved(SceneNodeCache* cache)
{
    ViewportSelectionLayer::nodeSelectionRemoved(cache);
    Impl& d = *m_impl;
    LayerCache* key = (cache->nodeAttributes() & Node::LayerAttribute) ? dynamic_cast<LayerCache*>(cache)
                                                                        : dynamic_cast<LayerCache*>(cache->layerCache());
    // The cache may no longer name its layer, so the entry is found by its value instead.
    if (!key) {
        for (auto it = d.selectedLayers.cbegin(); it != d.selectedLayers.cend(); ++it) {
            if (it.value() == cache) {
                key = it.key();
                break;
            }
        }
    }
    // The listener stays if the layer's cache is still tracked in its own right, since its events
    // are then needed further.
    if (key && static_cast<NodeCache*>(key) != static_cast<NodeCache*>(cache) && !isTracked(key))
        key->removeEventListener(this);
    if (d.hover.cache) {
        // The hover must not keep pointing at a cache that has left the selection; the next mouse
        // move fills it in again.
        if (d.hover.layerCache == key || d.hover.cache == cache) {
            d.hover.layerCache = nullptr;
            d.hover.cache = nullptr;
        }
        d.hover.graphicId = GraphicId();
    }
    if (key && d.hover.layerCache == key) {
        d.hover.layerCache = nullptr;
        d.hover.cache = nullptr;
        d.hover.graphicId = GraphicId();
    }
    if (key)
        d.selectedLayers.remove(key);
}

void UberSelectionLayer::selectionDidChange()
{
    ViewportSelectionLayer::selectionDidChange();
    // The bounds are merely marked as out of date, and currentLayerBounds makes the union when it
    // is next asked for.
    m_impl->layerBoundsChanged();
}

void UberSelectionLayer::componentSelectionModified(SceneNodeCache* cache, const GraphicMask& mask)
{
    ViewportSelectionLayer::componentSelectionModified(cache, mask);
    // A selection set through the selection manager (a command, a tool, an
    // undo) moves the component bounds the gizmos follow, as a click does.
    if (m_impl->committing)
        return;
    // The bounds are rebuilt before the event goes out, because listeners answer it by asking for
    // them.
    m_impl->rebuildComponentCaches();
    dispatchEvent(ViewportSelectionModified, nullptr, nullptr);
}

void UberSelectionLayer::nodesModified()
{
    ViewportSelectionLayer::nodesModified();
    // Moved or edited nodes change layer and component bounds alike, even though the selection is
    // the same.
    m_impl->rebuildAll();
    dispatchEvent(ViewportSelectionModified, nullptr, nullptr);
}

bounds_d UberSelectionLayer::selectionBounds() const { return m_impl->selectionBounds(); }
bounds_d UberSelectionLayer::selectionLayerBounds() const { return m_impl->currentLayerBounds(); }

QList<LayerCache*> UberSelectionLayer::selectedLayerCaches() const
{
    // In the scene's order; layers the scene does not list come last.
    const auto& selected = m_impl->selectedLayers;
    SceneCache* scene = viewport() ? cache() : nullptr;
    const QVector<LayerCache*> order = scene ? scene->layers() : QVector<LayerCache*>();
    QList<LayerCache*> out;
    out.reserve(selected.size());
    QSet<LayerCache*> listed;
    // Walking the scene's list and not the hash gives the same order on each call. The second set
    // guards against a layer that the scene lists twice.
    for (LayerCache* layer : order)
        if (selected.contains(layer) && !listed.contains(layer)) {
            out.append(layer);
            listed.insert(layer);
        }
    // Comparing the sizes avoids the second walk in the normal case, in which the scene lists each
    // selected layer.
    if (out.size() < selected.size())
        for (auto it = selected.cbegin(); it != selected.cend(); ++it)
            if (!listed.contains(it.key()))
                out.append(it.key());
    return out;
}

QList<Layer*> UberSelectionLayer::selectedLayers() const
{
    QList<Layer*> out;
    for (LayerCache* layer : selectedLayerCaches())
        out.append(layer->layerNode());
    return out;
}

bool UberSelectionLayer::makeRectSelect(const rect_d& rect, const Qt::KeyboardModifiers& modifiers, bool tolerant)
{
    // The second pair of the rectangle is read as width and height, not as a corner: (10, 20, 30,
    // 40) covers 10 to 40 across and 20 to 60 down.
    const double x = rect.x1, y = rect.y1, w = rect.x2, h = rect.y2;
    Graphic shape;
    GraphicBuilder builder(&shape);
    builder.drawRect(x, y, w, h, 1, 0.0);
    builder.endGraphic();
    const QRectF box(x, y, w, h);
    const PointTest test = [box](const QPointF& p) {
        // The edges count as inside. With a negative width or height, left exceeds right or top
        // exceeds bottom, so no point passes; callers must hand over an upright rectangle.
        return p.x() >= box.left() && p.x() <= box.right() && p.y() >= box.top() && p.y() <= box.bottom();
    };
    return m_impl->shapeSelect(shape, test, modifiers, tolerant);
}

bool UberSelectionLayer::makeEllipseSelect(const rect_d& rect, const Qt::KeyboardModifiers& modifiers, bool tolerant)
{
    // Width and height again: (10, 20, 30, 40) gives radii of 15 and 20 about the centre (25, 40).
    const double rx = rect.x2 / 2.0, ry = rect.y2 / 2.0;
    const double cx = rect.x1 + rx, cy = rect.y1 + ry;
    Graphic shape;
    GraphicBuilder builder(&shape);
    builder.drawEllipse(point_d(cx, cy), rx, ry, 1, 0.0);
    builder.endGraphic();
    const PointTest test = [cx, cy, rx, ry](const QPointF& p) {
        // An ellipse without width or height divides by zero here. The result is infinite or not a
        // number, both of which fail the comparison, so such an ellipse contains no point.
        const double u = (p.x() - cx) / rx;
        const double v = (p.y() - cy) / ry;
        return u * u + v * v <= 1.0;
    };
    return m_impl->shapeSelect(shape, test, modifiers, tolerant);
}

bool UberSelectionLayer::makePolygonSelect(const QPolygonF& polygon, const Qt::KeyboardModifiers& modifiers,
                                           bool tolerant)
{
    Graphic shape;
    // An empty polygon has no first point to start from. The shape stays empty and the test below
    // accepts nothing.
    if (!polygon.isEmpty()) {
        GraphicBuilder builder(&shape);
        builder.moveTo(polygon.first().x(), polygon.first().y());
        for (const QPointF& p : polygon)
            builder.lineTo(p.x(), p.y());
        builder.lineTo(polygon.first().x(), polygon.first().y());
        builder.closeGraphic();
        builder.endGraphic();
    }
    const QPolygonF copy = polygon;
    // Nothing outside the polygon's box is inside it: the box spares the
    // walk over every edge for most points of a large drawing.
    const QRectF box = polygon.boundingRect();
    const PointTest test = [copy, box](const QPointF& p) {
        // By the odd-even rule, an area that the lasso encloses twice by crossing itself counts as
        // outside.
        return p.x() >= box.left() && p.x() <= box.right() && p.y() >= box.top() && p.y() <= box.bottom()
            && copy.containsPoint(p, Qt::OddEvenFill);
    };
    return m_impl->shapeSelect(shape, test, modifiers, tolerant);
}

bool UberSelectionLayer::makePaintPreview(const QPointF& point, unsigned int radius,
                                          const Qt::KeyboardModifiers& modifiers)
{
    ViewportSelectionLayer::makePaintPreview(point, radius, modifiers);
    Impl& d = *m_impl;
    SelectionManager* selection = d.manager();
    const Component mode = selection ? selection->selectionMode() : PointComponent;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    // No masks yet means that the stroke is just beginning. Without modifiers the old components
    // are cleared at this point, so what is painted replaces them; with Shift or Control they stay
    // and are combined with the stroke.
    if (d.paintMasks.isEmpty() && !shift && !control)
        d.clearComponentSelection(mode);
    // Control with Shift removes and Control alone toggles. Shift alone gives 0, the same as no
    // modifier, because after the clearing above replacing is the same as adding to nothing.
    d.paintMode = !control ? 0 : (shift ? 1 : 2);
    const point_d centre(point.x(), point.y());
    // The mode of the manager picks the kind of component, not the feature bits that shapeSelect
    // goes by.
    switch (mode) {
    case PointComponent: d.paintSelectPoints(centre, radius); break;
    case SpanComponent: d.paintSelectSpans(centre, radius); break;
    case SegmentComponent: d.paintSelectSegments(centre, radius); break;
    case PathComponent: d.paintSelectPaths(centre, radius); break;
    case GraphicComponent: d.paintSelectGraphics(centre, radius); break;
    case LayerComponent: d.paintSelectLayers(centre, radius); break;
    default: break;
    }
    return true;
}

bool UberSelectionLayer::commitPaintSelect(const Qt::KeyboardModifiers& modifiers)
{
    ViewportSelectionLayer::commitPaintSelect(modifiers);
    Impl& d = *m_impl;
    SelectionManager* selection = d.manager();
    const Component mode = selection ? selection->selectionMode() : PointComponent;
    SelectionSet set(mode);
    for (auto it = d.paintMasks.cbegin(); it != d.paintMasks.cend(); ++it)
        set.insertMask(it.key(), it.value());
    if (selection && mode == LayerComponent) {
        // Layers are combined here by hand, starting from the nodes selected now. With A and B
        // selected and B and C painted, Control leaves A and C, while Control with Shift leaves A.
        // Without Control, painted layers are added to what is there.
        QList<Node*> nodes = selection->currentNodeSelection();
        const bool shift = modifiers & Qt::ShiftModifier;
        const bool control = modifiers & Qt::ControlModifier;
        // In scene order, so the new selection does not depend on hashing.
        QVector<LayerCache*> painted;
        const QVector<LayerCache*> order = d.sceneCache() ? d.sceneCache()->layers() : QVector<LayerCache*>();
        for (LayerCache* layer : order)
            if (d.paintLayers.contains(layer))
                painted.append(layer);
        for (LayerCache* layer : qAsConst(painted)) {
            Node* node = layer->layerNode();
            if (!node)
                continue;
            if (control && shift)
                nodes.removeOne(node);
            else if (control && nodes.contains(node))
                nodes.removeOne(node);
            else
                nodes.append(node);
        }
        // The list is already the final result, so it replaces the selection whatever the
        // modifiers are; applying them once more would count them twice.
        selection->setSelection(nodes, SelectionReplace);
    } else if (selection) {
        // For components the manager combines the sets by the modifiers. The bounds are rebuilt
        // before redrawing is allowed again.
        setRedrawAfterSelection(false);
        selection->setComponentSelection(set, uberModifierMode(modifiers));
        d.rebuildComponentCaches();
        setRedrawAfterSelection(true);
    }
    // Both collections must be emptied: the next stroke recognises its beginning by the empty
    // masks, and effectiveMask would otherwise go on merging the old stroke into what is drawn.
    d.paintMasks.clear();
    d.paintLayers.clear();
    dispatchEvent(ViewportSelectionModified, nullptr, nullptr);
    return true;
}

} // namespace krel
