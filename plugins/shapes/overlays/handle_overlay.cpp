/*
 * Turns the curve handles of selected vector nodes into a pixel-space list of records and uses
 * that list for drawing, hit testing and presses. Selection changes and node edits rebuild a
 * node's records from one copy of its selection graphic; a new scene transform only moves the
 * records already there. Both paths end in rebuildBounds, which sets the area that redraw requests
 * cover. The hit scan in contains stores the handle under the pointer, and the hover, paint and
 * press code all read that stored pair, so the scan has to run before them.
 */
#include "plugins/shapes/overlays/handle_overlay.h"

#include "studio/gui/application.h"
#include "studio/core/help_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/parameters/data_type.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "studio/core/core.h"

#include <QPainter>
#include <QPen>

#include <climits>
#include <cmath>

namespace krel::shapes {

const QByteArray HandleOverlay::ViewportLayerId = QByteArrayLiteral("krel.core.layer.handle");

namespace {

// Pixel positions far outside any viewport are clamped before they become
// integers, and a non-finite one is no position at all.
bool handleOverlayPixel(double v, int* out)
{
    if (!std::isfinite(v))
        return false;
    *out = int(std::trunc(std::max(-1.0e9, std::min(1.0e9, v))));
    return true;
}

// Builds the 10 pixel square centred on the handle, which serves both as hit area and as the place
// of the disc. A handle at (100.7, 50.2) gives the corners (95, 45) and (105, 55).
bool handleOverlayRect(const point_d& handle, bounds_i* out)
{
    int x = 0;
    int y = 0;
    if (!handleOverlayPixel(handle.x - 5.0, &x) || !handleOverlayPixel(handle.y - 5.0, &y))
        return false;
    *out = bounds_i(x, y, x + 10, y + 10);
    return true;
}

QPixmap handleOverlayDisc(const QColor& outline)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(outline, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::white);
    // The adjusted rectangle starts at 1 and is 7 wide, so the 1 pixel outline spans 0.5 to 8.5
    // and its soft edge is not cut by the 10 pixel pixmap.
    painter.drawEllipse(QRect(0, 0, 10, 10).adjusted(1, 1, -2, -2));
    return pixmap;
}

// The node a layer key stands for: the layer's own cache for a node inside
// a layer, the cache itself for a layer.
NodeCache* handleOverlayLayerKey(SceneNodeCache* cache)
{
    if (!cache)
        return nullptr;
    if (NodeCache* layer = cache->layerCache())
        return layer;
    Node* node = cache->node();
    // A node that is neither inside a layer nor a layer itself has no key; it is then not tracked
    // in m_layers and replaces no other node's handles.
    return node && (node->attributes() & Node::LayerAttribute) ? cache : nullptr;
}

bool handleOverlayOutputsVector(SceneNodeCache* cache)
{
    // The type is asked of the layer's render node, not of the selected node itself. A null cache,
    // node or render node counts as not vector.
    Node* node = cache ? cache->node() : nullptr;
    Node* render = node ? Layer::getRenderNode(node, 0) : nullptr;
    return render && render->defaultOutputDataType() == DataGraphic;
}

const Graphic* handleOverlaySelectionGraphic(SceneNodeCache* cache)
{
    return cache ? static_cast<const Graphic*>(cache->selectionData(0)) : nullptr;
}

} // namespace

// Leaves spanIndex and index at 0; buildHandles fills both in before it stores the record.
HandleSelectionData::HandleSelectionData(HandleDirection direction_, SceneNodeCache* cache_,
                                         std::shared_ptr<Graphic> graphic_, const GraphicId& id,
                                         std::uint32_t pointIndex_, const bounds_i& rectangle_, const point_d& anchor_)
    : graphic(std::move(graphic_)),
      graphicId(id),
      cache(cache_),
      pointIndex(pointIndex_),
      anchor(anchor_),
      rectangle(rectangle_),
      direction(direction_)
{
}

HandleOverlay::HandleOverlay(QObject* parent)
    : ViewportSelectionLayer(ViewportLayerId, parent),
      m_normalPixmap(handleOverlayDisc(Qt::black)),
      m_hoveredPixmap(handleOverlayDisc(Qt::cyan)),
      m_ringPixmap(2 * RingRadius, 2 * RingRadius)
{
    m_ringPixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the constructor goes on, so the pixmap is no
        // longer being painted on when it is first used. The 2 pixel pen on a circle inset by 2
        // covers 1 to 23 of the 24 pixels.
        QPainter painter(&m_ringPixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Qt::green, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(m_ringPixmap.rect().adjusted(2, 2, -2, -2));
    }
    setIsHidden(true);
    setCoordinateSpace(ViewportSpace);
    setTransformSpace(HierarchyTransformSpace);
}

HandleOverlay::~HandleOverlay()
{
    // Records share the graphic copies; dropping the tables frees them.
    m_handles.clear();
    m_pressedGraphic.reset();
}

QByteArray HandleOverlay::layerId() const { return ViewportLayerId; }

bounds_i HandleOverlay::bounds() const { return m_bounds; }

int HandleOverlay::category() const { return 5; }

bool HandleOverlay::isInteractive() const { return true; }

Color HandleOverlay::fillColor() const { return Color(); }

trans_affine HandleOverlay::screenTransform(SceneNodeCache* cache, const Graphic& sub) const
{
    trans_affine m = sub.globalTransform();
    // Without a cache the node's own transform is left out and the sub-graphic is placed directly
    // in the scene.
    if (cache)
        m.multiply(cache->globalTransform());
    m.multiply(m_sceneTransform);
    return m;
}

// Hover pairs hold a bare cache pointer, so they are reset along with the tables; otherwise they
// would go on naming a node that has no records. The m_layers entry is left to the caller, which
// either replaces or removes it.
void HandleOverlay::dropNode(SceneNodeCache* cache)
{
    m_handles.remove(cache);
    m_rings.remove(cache);
    if (m_hovered.second == cache)
        m_hovered = {-1, nullptr};
    if (m_lastRedrawn.second == cache)
        m_lastRedrawn = {-1, nullptr};
}

void HandleOverlay::requestBoundsRedraw()
{
    if (viewport())
        requestRedraw(m_bounds);
}

// Makes the node the one shown for its layer, gives it empty entries, and then builds its handles
// if it outputs vectors. Other nodes keep an empty list and a NoRing entry, so hasNode is true for
// them as well.
void HandleOverlay::nodeSelectionAdded(SceneNodeCache* cache, const GraphicMask& mask)
{
    if (!cache)
        return;
    if (NodeCache* key = handleOverlayLayerKey(cache)) {
        // Each layer shows the handles of the node selected last.
        auto it = m_layers.find(key);
        if (it != m_layers.end()) {
            // Selecting the same node again must not count as a replacement; only a different node
            // loses its records here.
            if (it.value() != cache)
                dropNode(it.value());
            it.value() = cache;
        } else {
            m_layers.insert(key, cache);
        }
    }
    // This entry has to exist before componentSelectionModified is called, because that method
    // ignores nodes missing from m_handles.
    m_handles.insert(cache, {});
    m_rings.insert(cache, point_d(NoRing, NoRing));
    if (handleOverlayOutputsVector(cache))
        componentSelectionModified(cache, mask);
}

void HandleOverlay::componentSelectionModified(SceneNodeCache* cache, const GraphicMask& mask)
{
    // The output type is tested before the selection data is read, since the helper casts that
    // data to a Graphic without a check of its own.
    if (!handleOverlayOutputsVector(cache) || !m_handles.contains(cache))
        return;
    const Graphic* selected = handleOverlaySelectionGraphic(cache);
    if (selected)
        buildHandles(cache, *selected, mask, cache->globalTransform());
    else
        m_handles[cache].clear();
    // Bounds come first: the redraw request below passes m_bounds as its area.
    rebuildBounds();
    requestBoundsRedraw();
    selectionDidChange();
}

void HandleOverlay::buildHandles(SceneNodeCache* cache, const Graphic& source, const GraphicMask& mask,
                                 const trans_affine& nodeToScene)
{
    // One copy of the node's graphic serves every record: each record
    // shares it through the sub-graphic it points at.
    auto g = std::make_shared<Graphic>(source);
    // Selected components of any kind are expressed as spans here, because the in and out handles
    // belong to spans. The member keeps the result of the latest rebuild only, whichever node that
    // was for.
    m_componentMask = mask.converted(*g, SpanComponent);

    // Same order as screenTransform, but with the node's transform as handed in instead of read
    // from the cache.
    auto toScreen = [&](const Graphic& sub) {
        trans_affine m = sub.globalTransform();
        m.multiply(nodeToScene);
        m.multiply(m_sceneTransform);
        return m;
    };

    point_d ring(NoRing, NoRing);
    Graphic* active = nullptr;
    if (g->graphicForGraphicId(g->activeGraphicId(), &active) && active
        && active->activePointIndex() != NoIndex && active->activePointIndex() < active->points.size()) {
        const point_d p = toScreen(*active).map(active->points[active->activePointIndex()]);
        // Stores the top left corner of the ring pixmap, not its centre: an active point at (200,
        // 80) gives (188, 68). A node without a usable active point keeps NoRing, which paint and
        // rebuildBounds skip.
        if (std::isfinite(p.x) && std::isfinite(p.y))
            ring = point_d(p.x - double(RingRadius), p.y - double(RingRadius));
    }
    m_rings.insert(cache, ring);

    // The reference stays valid through the whole rebuild because nothing is inserted into
    // m_handles until the method returns.
    QVector<HandleSelectionData>& list = m_handles[cache];
    list.clear();

    // Maps both ends to the screen and appends a record, or nothing at all if either end is not
    // finite. That way a stored record has a usable anchor and rectangle.
    auto add = [&](HandleSelectionData::HandleDirection direction, Graphic* sub, const trans_affine& m,
                   std::uint32_t spanIndex, std::uint32_t pointIndex, const point_d& at, const point_d& handle) {
        bounds_i rectangle;
        const point_d anchor = m.map(at);
        if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y) || !handleOverlayRect(m.map(handle), &rectangle))
            return;
        // This shared_ptr points at the sub-graphic but counts as an owner of the whole copy, so a
        // single surviving record keeps the full hierarchy alive.
        HandleSelectionData record(direction, cache, std::shared_ptr<Graphic>(g, sub), sub->graphicId(), pointIndex,
                                   rectangle, anchor);
        record.spanIndex = spanIndex;
        // The index equals the record's position in the list. Skipped handles use up no number, so
        // mousePressEvent can look a record up directly by the hovered index.
        record.index = list.size();
        list.append(std::move(record));
    };

    if (m_componentMask.component == SpanComponent) {
        GraphicMask filledSpans(SpanComponent);
        const std::vector<ComponentMask>* masks = &m_componentMask.masks;
        // A filled mask stands for a selection not spelled out in its own list, so the entries are
        // generated from the graphic and used instead.
        if (m_componentMask.filled) {
            filledSpans.fillIfEmpty(g.get(), true);
            masks = &filledSpans.masks;
        }
        for (const ComponentMask& entry : *masks) {
            if (entry.blocks.empty())
                continue;
            Graphic* sub = nullptr;
            if (!g->graphicForGraphicId(entry.graphicId, &sub) || !sub)
                break;
            const trans_affine m = toScreen(*sub);
            const std::uint64_t count = sub->spanCount;
            for (const ComponentMask::MaskBlock& block : entry.blocks) {
                // Stopping here relies on the blocks being in ascending order. It also ensures
                // count is at least 1 below, so count - 1 cannot wrap around.
                if (block.first >= count)
                    break;
                // A block may reach past the last span: one from 3 to 4294967295 over 6 spans
                // visits 3, 4 and 5.
                const std::uint64_t last = std::min<std::uint64_t>(block.last, count - 1);
                for (std::uint64_t i = block.first; i <= last; ++i) {
                    const Span& span = sub->spanAtIndex(unsigned(i));
                    if (span.type != Span::Curve)
                        continue;
                    // Controls are offsets from their end of the span, not positions. With an end
                    // at (10, 0) and a controlIn of (-3, 4) the handle sits at (7, 4). A zero
                    // offset would put the handle on the point itself, so it gets no record.
                    if (span.controlIn.x != 0.0 || span.controlIn.y != 0.0)
                        add(HandleSelectionData::ControlIn, sub, m, std::uint32_t(i), span.endPoint,
                            span.endPosition,
                            point_d(span.endPosition.x + span.controlIn.x, span.endPosition.y + span.controlIn.y));
                    // The out control hangs on the start of the span, so both the position and the
                    // point index come from there. One curve can therefore yield two records.
                    if (span.controlOut.x != 0.0 || span.controlOut.y != 0.0)
                        add(HandleSelectionData::ControlOut, sub, m, std::uint32_t(i), span.startPoint,
                            span.startPosition,
                            point_d(span.startPosition.x + span.controlOut.x,
                                    span.startPosition.y + span.controlOut.y));
                }
            }
        }
    }

    // The pending handle of an active point that the selection as handed
    // in holds.
    GraphicHierarchyIterator it(g.get());
    for (; it.valid(); it.next()) {
        Graphic* sub = it.graphic();
        const std::uint32_t a = sub->activePointIndex();
        if (a == NoIndex || a >= sub->points.size())
            continue;
        ComponentMask entry;
        // This test uses the mask as handed in, not the span version, because `a` is a point index
        // and is looked up directly in the entry.
        if (!mask.hasMaskForGraphicId(sub->graphicId(), &entry) || !entry[a])
            continue;
        const point_d t = sub->temporaryHandle();
        // Written as a negated comparison so that a NaN offset is rejected together with a zero
        // one.
        if (!(t.x * t.x + t.y * t.y > 0.0))
            continue;
        const point_d p = sub->points[a];
        // A pending handle belongs to no span, hence NoIndex; sceneTransformUpdated finds it again
        // through the active point instead.
        add(HandleSelectionData::Temporary, sub, toScreen(*sub), NoIndex, a, p, point_d(p.x + t.x, p.y + t.y));
    }
}

void HandleOverlay::nodeModified(SceneNodeCache* cache)
{
    if (handleOverlayOutputsVector(cache) && handleOverlaySelectionGraphic(cache)) {
        Node* render = Layer::getRenderNode(cache->node(), 0);
        SelectionManager* selection = ViewportController::selectionManager();
        // No mask arrives with this notification, so the point selection is fetched again and the
        // rebuild goes through the same path as a selection change.
        if (render && selection)
            componentSelectionModified(cache, GraphicMask(selection->retrieveComponentSelection(render, PointComponent)));
    }
    ViewportSelectionLayer::nodeModified(cache);
}

void HandleOverlay::nodesModified() { rebuildBounds(); }

void HandleOverlay::nodeSelectionRemoved(SceneNodeCache* cache)
{
    dropNode(cache);
    if (NodeCache* key = handleOverlayLayerKey(cache))
        m_layers.remove(key);
    rebuildBounds();
    // The whole viewport is redrawn because the bounds were just rebuilt without this node and no
    // longer cover the place where its handles were.
    if (viewport())
        requestRedraw(viewportBounds());
    selectionDidChange();
}

// Recomputes screen positions from the graphic each record shares, so panning or zooming needs
// neither a new copy nor the selection mask. The order, number and indices of the records stay the
// same, which keeps a hovered index meaningful.
void HandleOverlay::sceneTransformUpdated(const trans_affine& transform)
{
    ViewportSelectionLayer::sceneTransformUpdated(transform);
    // Has to be stored before the calls below, as screenTransform reads the member and not the
    // argument.
    m_sceneTransform = transform;
    updateActivePoints();
    for (auto it = m_handles.begin(); it != m_handles.end(); ++it) {
        SceneNodeCache* cache = it.key();
        for (HandleSelectionData& record : it.value()) {
            Graphic* sub = record.graphic.get();
            if (!sub)
                continue;
            const trans_affine m = screenTransform(cache, *sub);
            point_d at;
            point_d handle;
            if (record.direction == HandleSelectionData::Temporary) {
                const std::uint32_t a = sub->activePointIndex();
                if (a == NoIndex || a >= sub->points.size())
                    continue;
                at = sub->points[a];
                const point_d t = sub->temporaryHandle();
                handle = point_d(at.x + t.x, at.y + t.y);
            } else {
                if (record.spanIndex >= sub->spanCount)
                    continue;
                const Span& span = sub->spanAtIndex(record.spanIndex);
                if (record.direction == HandleSelectionData::ControlOut) {
                    at = span.startPosition;
                    handle = point_d(at.x + span.controlOut.x, at.y + span.controlOut.y);
                } else {
                    at = span.endPosition;
                    handle = point_d(at.x + span.controlIn.x, at.y + span.controlIn.y);
                }
            }
            const point_d anchor = m.map(at);
            bounds_i rectangle;
            // A position that cannot be mapped keeps the record's previous placement; removing the
            // record would shift the indices of those after it.
            if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y) || !handleOverlayRect(m.map(handle), &rectangle))
                continue;
            record.anchor = anchor;
            record.rectangle = rectangle;
        }
    }
    rebuildBounds();
}

// Reads the node's current selection graphic rather than the copy held by the records. Where no
// active point can be found or mapped, the ring entry keeps its earlier value.
void HandleOverlay::updateActivePoints()
{
    for (auto it = m_rings.begin(); it != m_rings.end(); ++it) {
        SceneNodeCache* cache = it.key();
        const Graphic* g = handleOverlaySelectionGraphic(cache);
        if (!g)
            continue;
        const Graphic* sub = nullptr;
        if (!g->graphicForGraphicId(g->activeGraphicId(), &sub) || !sub)
            continue;
        const std::uint32_t a = sub->activePointIndex();
        if (a == NoIndex || a >= sub->points.size())
            continue;
        const point_d p = screenTransform(cache, *sub).map(sub->points[a]);
        if (std::isfinite(p.x) && std::isfinite(p.y))
            it.value() = point_d(p.x - double(RingRadius), p.y - double(RingRadius));
    }
}

void HandleOverlay::rebuildBounds()
{
    bounds_i b;
    int x = 0;
    int y = 0;
    for (const QVector<HandleSelectionData>& list : qAsConst(m_handles)) {
        for (const HandleSelectionData& record : list) {
            if (record.rectangle.isValid()) {
                b.include(record.rectangle.x1, record.rectangle.y1);
                b.include(record.rectangle.x2, record.rectangle.y2);
            }
            // The anchor is included because the connecting line runs to it, often well outside
            // the disc's rectangle.
            if (handleOverlayPixel(record.anchor.x, &x) && handleOverlayPixel(record.anchor.y, &y))
                b.include(x, y);
        }
    }
    for (const point_d& ring : qAsConst(m_rings)) {
        // Negated so that a NaN position is skipped along with NoRing.
        if (!(ring.x < NoRing))
            continue;
        if (handleOverlayPixel(ring.x, &x) && handleOverlayPixel(ring.y, &y)) {
            b.include(x, y);
            // Adds the opposite corner: a ring stored at (188, 68) extends the bounds to (212,
            // 92).
            if (handleOverlayPixel(ring.x + 2.0 * RingRadius, &x) && handleOverlayPixel(ring.y + 2.0 * RingRadius, &y))
                b.include(x, y);
        }
    }
    if (b.isValid())
        m_bounds = b.expanded(1);
    else
        m_bounds = bounds_i();
}

// The first hit wins. Within one node that follows build order, so pending handles come after
// those of the spans; between nodes it follows the hash's order, which is unspecified. A miss
// leaves m_hovered as it was, and hoverLeaveEvent is what clears it.
bool HandleOverlay::contains(const point_i& point) const
{
    for (auto it = m_handles.constBegin(); it != m_handles.constEnd(); ++it) {
        for (const HandleSelectionData& record : it.value()) {
            if (record.rectangle.contains(point.x, point.y)) {
                // The hovered handle is what the press reads; the scan is
                // the only place that finds it.
                m_hovered = {record.index, it.key()};
                return true;
            }
        }
    }
    return false;
}

void HandleOverlay::paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
                          const bounds_d& rect)
{
    if (nodes().isEmpty() || !painter)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    QPen pen(Qt::black);
    pen.setWidth(0);
    // A cosmetic pen keeps the connecting lines one pixel thin whatever transform the painter
    // carries.
    pen.setCosmetic(true);
    painter->setPen(pen);
    int x = 0;
    int y = 0;
    for (auto it = m_handles.constBegin(); it != m_handles.constEnd(); ++it) {
        for (const HandleSelectionData& record : it.value()) {
            if (!handleOverlayPixel(record.anchor.x, &x) || !handleOverlayPixel(record.anchor.y, &y))
                continue;
            // Both halves of the pair are compared, because every node numbers its records from 0.
            const bool hovered = record.index == m_hovered.first && it.key() == m_hovered.second;
            paintHandle(painter, QPoint(x, y), QPoint(record.rectangle.x1, record.rectangle.y1),
                        hovered ? Hovered : Normal);
        }
    }
    for (const point_d& ring : qAsConst(m_rings))
        if (ring.x < NoRing && handleOverlayPixel(ring.x, &x) && handleOverlayPixel(ring.y, &y))
            painter->drawPixmap(x, y, m_ringPixmap);
    // Hands the base class a painter without the pen, brush and hints set above.
    painter->restore();
    ViewportSelectionLayer::paint(painter, rows, transform, rect);
}

void HandleOverlay::paintHandle(QPainter* painter, const QPoint& anchor, const QPoint& topLeft, int style) const
{
    if (!painter)
        return;
    // The line starts at the disc's centre, (100, 50) for a top left of (95, 45), and is drawn
    // first so that the disc covers its end.
    painter->drawLine(topLeft + QPoint(HandleRadius, HandleRadius), anchor);
    if (style == Normal)
        painter->drawPixmap(topLeft, m_normalPixmap);
    else if (style == Hovered)
        painter->drawPixmap(topLeft, m_hoveredPixmap);
}

void HandleOverlay::showHint()
{
    HelpHint hint;
    using Codes = QList<HintOption::ActionCode>;
    // These options are only announced; the mouse handlers here never look at modifier keys.
    hint.options << HintOption(QStringLiteral("Move Handle"), Codes {HintOption::Drag})
                 << HintOption(QStringLiteral("Disconnect Handles"), Codes {HintOption::Alt})
                 << HintOption(QStringLiteral("Constrain Handle to Axis"), Codes {HintOption::Shift});
    core::showHint(hint);
}

int HandleOverlay::hoverEnterEvent(ViewportMouseEvent*)
{
    m_pressedGraphic.reset();
    requestBoundsRedraw();
    if (m_hovered.first >= 0)
        m_lastRedrawn = m_hovered;
    showHint();
    return Taken;
}

int HandleOverlay::hoverMoveEvent(ViewportMouseEvent*)
{
    m_pressedGraphic.reset();
    // Redraws only when the pointer has reached a different handle than the one last redrawn, so
    // moving about within one disc costs nothing.
    if (m_hovered.first >= 0 && m_hovered != m_lastRedrawn) {
        requestBoundsRedraw();
        m_lastRedrawn = m_hovered;
    }
    return Taken;
}

int HandleOverlay::hoverLeaveEvent(ViewportMouseEvent*)
{
    m_pressedGraphic.reset();
    if (m_hovered.first >= 0)
        requestBoundsRedraw();
    m_hovered = {-1, nullptr};
    // With this pair cleared too, coming back to the same handle counts as a change again.
    m_lastRedrawn = {-1, nullptr};
    return Taken;
}

int HandleOverlay::mousePressEvent(ViewportMouseEvent* event)
{
    m_pressedGraphic.reset();
    if (!event || nodes().isEmpty() || m_hovered.first < 0 || !m_handles.contains(m_hovered.second))
        return NotTaken;
    const QVector<HandleSelectionData>& list = m_handles[m_hovered.second];
    // The list may have been rebuilt shorter since the scan stored the index, so the index is
    // checked again before use.
    if (m_hovered.first >= list.size())
        return NotTaken;
    const HandleSelectionData& record = list[m_hovered.first];
    ViewportMouseEvent::SceneInfo info;
    info.cache = record.cache;
    info.graphic = record.graphic.get();
    info.pointIndex = qint32(record.pointIndex);
    info.spanIndex = qint32(record.spanIndex);
    info.segmentIndex = -1;
    info.pathIndex = -1;
    info.graphicId = record.graphicId;
    info.targetGraphicId = record.graphicId;
    // ControlOut keeps this default; the other two directions override it.
    int type = ViewportMouseEvent::HandleSelection1;
    if (record.direction == HandleSelectionData::ControlIn)
        type = ViewportMouseEvent::HandleSelection2;
    else if (record.direction == HandleSelectionData::Temporary)
        type = ViewportMouseEvent::HandleSelection3;
    // The press hands out the record's graphic; it stays alive for the drag
    // that follows, whatever re-evaluations rebuild the records meanwhile.
    m_pressedGraphic = record.graphic;
    event->setSelectionType(type, info);
    return Taken;
}

int HandleOverlay::mouseDoubleClickEvent(ViewportMouseEvent*) { return NotTaken; }

int HandleOverlay::mouseMoveEvent(ViewportMouseEvent*) { return Taken; }

// The pressed graphic is not let go here: the next hover event or press resets it, so it outlasts
// the release itself.
int HandleOverlay::mouseReleaseEvent(ViewportMouseEvent*)
{
    if (m_hovered.first >= 0) {
        requestBoundsRedraw();
        m_lastRedrawn = m_hovered;
    }
    return ReleaseMouse;
}

} // namespace krel::shapes
