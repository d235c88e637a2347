// The block's shapes in its five states and its painting. Geometry is
// computed here on state changes only; the paint functions read it.

#include "plugins/standard/diagram/block.h"

#include "plugins/standard/diagram/layer_lane.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/core/settings.h"
#include "studio/document/scene.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_channel.h"
#include "studio/graph/scene_node.h"

#include <QHash>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace krel::standard {

namespace {

// Text flags: single line, vertically centred, left or centred.
constexpr int BlockRowLabelFlags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignLeft;
constexpr int BlockNameFlags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::AlignHCenter;

// Turns a rectangle into a path so that `subtracted` and `intersected` can cut with it.
QPainterPath blockRectPath(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

// Left, top, left + width and top + height rounded (halves upward); the
// last two less one are the inclusive right and bottom edges.
QRect blockRoundedRect(const QRectF& rect)
{
    // Rounding the four edges, rather than the position and the size, keeps shared edges shared:
    // two rectangles that touch at x = 20.4 both round that edge to 20. For the standalone body
    // (5, 10, 140, 40) this gives left 5, top 10, right floor(145.5) - 1 = 144 and bottom
    // floor(50.5) - 1 = 49.
    const int left = int(std::floor(rect.left() + 0.5));
    const int top = int(std::floor(rect.top() + 0.5));
    const int right = int(std::floor(rect.left() + rect.width() + 0.5)) - 1;
    const int bottom = int(std::floor(rect.top() + rect.height() + 0.5)) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The hit shape: the block rectangle with the port tabs that are shown.
QPainterPath blockTabbedShape(const QRect& blockRect, bool topTab, bool bottomTab)
{
    QPainterPath shape;
    // The bottom tab starts on the last pixel row of the block and overlaps it by one pixel: a
    // block with rows 10 to 49 covers y 10 to 50 as a QRectF, and its tab starts at 49. With the
    // default odd-even rule that overlap would count as a hole in the hit shape.
    shape.setFillRule(Qt::WindingFill);
    shape.addRect(QRectF(blockRect));
    // Integer centre of the inclusive edges: (5 + 144) / 2 = 74, so a tab spans x 64 to 84.
    const int c = (blockRect.left() + blockRect.right()) / 2;
    if (topTab)
        shape.addRect(QRectF(c - 10, blockRect.top() - 10, 20, 10));
    if (bottomTab)
        shape.addRect(QRectF(c - 10, blockRect.bottom(), 20, 10));
    return shape;
}

// A block's body and the two strips cut from it depend only on its kind,
// dock state and row count. Clipping paths is costly, and a diagram of
// thousands of blocks would clip the same few shapes thousands of times, so
// each is clipped once and shared (painter paths are shared on copy).
struct BlockOutlines
{
    QPainterPath body, left, right;
};

// Returns the outlines stored under `key` and runs `make` only on the first request for it. On a
// hit `make` is not called, so the key must encode every value that `make` depends on; otherwise a
// block would get the outline of a different one. Entries stay until the program ends. The
// reference points into the hash, so use it before asking for another outline.
template <class Make>
const BlockOutlines& blockOutlines(int key, Make make)
{
    // A static in a function template exists once per instantiation. Each calling lambda has its
    // own type and so fills its own hash.
    static QHash<int, BlockOutlines> made;
    auto it = made.find(key);
    if (it == made.end())
        it = made.insert(key, make());
    return it.value();
}

// The lowest bit tells layers from other blocks, which is why the two bases that take `+ 1` are
// even. A layer with three rows gets 4 + 1 + 2 * 3 = 11, and a plain block with three rows gets
// 10.
enum BlockOutlineKey : int
{
    StandaloneOutline = 0, // + 1 for a layer
    DockedTopOutline = 2,
    DockedBottomOutline = 3,
    ExposedOutline = 4, // + 1 for a layer, + 2 per row
};

} // namespace

bool Block::isLayerNode() const
{
    return (m_node->attributes() & Node::LayerAttribute) != 0;
}

// Layers are refused even when they carry the scene node attribute. `paintStandalone` uses the
// answer both to paint the flag and to narrow the name's box, so the two stay in step.
bool Block::showsRenderFlag() const
{
    const int attributes = m_node->attributes();
    if (!(attributes & Node::SceneNodeAttribute) || (attributes & Node::LayerAttribute))
        return false;
    auto* sceneNode = dynamic_cast<SceneNode*>(m_node);
    return sceneNode && sceneNode->isRenderable();
}

// The single point where a finished layout is stored. The layout functions compute everything
// first and hand it over together, so the paths, the hit shape and the bounds belong to the same
// state.
void Block::setShape(const QPainterPath& body, const QPainterPath& leftStrip, const QPainterPath& rightStrip,
                     const QRect& blockRect, const QPainterPath& shape, const QRectF& cellRect,
                     const QRectF& bounds)
{
    // Qt requires this call before the value returned by `boundingRect` changes. Without it the
    // scene's index keeps the old bounds, and repaints and hits can miss the block.
    prepareGeometryChange();
    m_bodyPath = body;
    m_leftStripPath = leftStrip;
    m_rightStripPath = rightStrip;
    m_blockRect = blockRect;
    m_shapePath = shape;
    m_cellRect = cellRect;
    m_boundingRect = bounds;
}

// Picks the layout from the dock flags. A neighbour on both sides makes a middle block, one above
// makes this the bottom block, and otherwise a docked block is laid out as the top one. Parameter
// rows change the shape only while the block is undocked, because the dock test comes first.
void Block::layoutBlock()
{
    if (m_dockType != 0) {
        if ((m_dockType & DockedAbove) && (m_dockType & DockedBelow))
            layoutDockedMiddle();
        else if (m_dockType & DockedAbove)
            layoutDockedBottom();
        else
            layoutDockedTop();
    } else if (parametersAreVisible()) {
        layoutStandaloneExposed();
    } else {
        layoutStandalone();
    }
    // Must follow the layout, since the port centres are derived from the `m_blockRect` and rows
    // just set. The lane is told last, when the new geometry is complete.
    refreshPortCenters();
    if (m_lane)
        m_lane->markDirty();
}

// The undocked shape without rows. The body leaves 10 pixels above and below it in the cell, which
// is the height of a port tab. A layer's radius of 20 is half the body height, so its ends become
// half circles.
void Block::layoutStandalone()
{
    const bool layer = isLayerNode();
    const QRectF bodyRect(5, 10, 140, 40);
    const BlockOutlines& outlines = blockOutlines(StandaloneOutline + int(layer), [&] {
        const double radius = layer ? 20.0 : 6.0;
        BlockOutlines o;
        o.body.addRoundedRect(bodyRect, radius, radius);
        // Each strip is what remains after most of the body is cut away. The left cut starts at x
        // = 20 and leaves 5 to 20. The right cut ends at -10 + 140 = 130 and leaves 130 to 145, or
        // ends at 120 for a layer, whose wider strip makes up for the strong curve.
        o.left = o.body.subtracted(blockRectPath(QRectF(20, 0, 140, 50)));
        o.right = o.body.subtracted(blockRectPath(QRectF(layer ? -20 : -10, 0, 140, 50)));
        return o;
    });
    const QRect blockRect = blockRoundedRect(bodyRect);
    const QRectF cell = bodyRect.adjusted(-5, -10, 5, 10);
    // The shape reaches from y = 0 to 59 with both tabs. The bounds add 2 pixels on each side,
    // because a stroke is centred on its path and half of it falls outside.
    const QPainterPath shape = blockTabbedShape(blockRect, true, true);
    setShape(outlines.body, outlines.left, outlines.right, blockRect, shape, cell,
             shape.boundingRect().adjusted(-2, -2, 2, 2));
}

// The undocked shape with a row area. Each row adds 20 pixels: with two rows the body spans y 10
// to 90, with the header down to 36, the rows from 36 to 76 and the foot below them. Without rows
// the body equals that of `layoutStandalone`.
void Block::layoutStandaloneExposed()
{
    const bool layer = isLayerNode();
    const int n = m_rows.size();
    const BlockOutlines& outlines = blockOutlines(ExposedOutline + int(layer) + 2 * n, [&] {
        const double radius = layer ? 20.0 : 6.0;
        BlockOutlines o;
        o.body.addRoundedRect(QRectF(5, 10, 140, 40 + 20 * n), radius, radius);
        o.left = o.body.subtracted(blockRectPath(QRectF(20, 0, 140, 50 + 20 * n)));
        // With rows present the right strip stops at y = 35, above the first row, so the menu
        // button stays within the header.
        o.right = o.body.intersected(blockRectPath(QRectF(layer ? 120 : 130, 0, 50, n > 0 ? 35 : 50)));
        if (n > 0) {
            // The rows are painted between the header and the foot.
            const QPainterPath rows = blockRectPath(QRectF(0, 36, 150, 20 * n));
            // The hole matters for the paint order: `paintStandalone` draws the rows before it
            // fills the body, and a body without the hole would cover them.
            o.body = o.body.subtracted(rows);
            o.left = o.left.subtracted(rows);
        }
        return o;
    });
    // Row rectangles belong to this block and are set on each layout, even when the outlines come
    // from the cache. Row 1 covers y 56 to 75 inclusive.
    for (int i = 0; i < n; ++i)
        m_rows[i].rect = QRect(QPoint(5, 36 + 20 * i), QPoint(144, 55 + 20 * i));
    const QRect blockRect(QPoint(5, 10), QPoint(144, 49 + 20 * n));
    const QPainterPath shape = blockTabbedShape(blockRect, true, true);
    const QRectF cell = shape.boundingRect();
    setShape(outlines.body, outlines.left, outlines.right, blockRect, shape, cell, cell.adjusted(-2, -2, 2, 2));
}

// The top block of a stack has rounded upper corners and a flat lower edge at y = 40, where the
// cell ends as well, so the body reaches right down to the next cell. The output tab is part of
// the hit shape only when outputs are forced.
void Block::layoutDockedTop()
{
    const BlockOutlines& outlines = blockOutlines(DockedTopOutline, [] {
        BlockOutlines o;
        o.body.moveTo(5, 30);
        // Angles are in degrees, counted counter-clockwise from three o'clock, and a negative
        // sweep runs clockwise. `arcTo` first draws a line to the start of its arc: this one goes
        // from (5, 30) to (5, 13) and bends to (8, 10), and the next goes from (142, 10) to (145,
        // 13).
        o.body.arcTo(QRectF(5, 10, 6, 6), 180, -90);
        o.body.arcTo(QRectF(139, 10, 6, 6), -270, -90);
        o.body.lineTo(145, 40);
        o.body.lineTo(5, 40);
        o.body.closeSubpath();
        o.left = o.body.subtracted(blockRectPath(QRectF(20, 0, 140, 40)));
        o.right = o.body.subtracted(blockRectPath(QRectF(-10, 0, 140, 40)));
        return o;
    });
    const QRect blockRect(QPoint(5, 10), QPoint(144, 39));
    const QPainterPath shape = blockTabbedShape(blockRect, true, m_forcePorts & ForceOutputs);
    // The bounds get a margin at the sides and the top but none below: the height grows by 2 only
    // to make up for the raised top. This keeps them from reaching further into a block docked
    // underneath.
    const QRectF s = shape.boundingRect();
    setShape(outlines.body, outlines.left, outlines.right, blockRect, shape, QRectF(0, 0, 150, 40),
             QRectF(s.x() - 2, s.y() - 2, s.width() + 4, s.height() + 2));
}

// A middle block is a plain rectangle that fills the height of its cell, so there is nothing to
// clip and no need for the outline cache. Both tabs depend on the forced ports. The strips are 15
// pixels wide, the same as those of a plain standalone block.
void Block::layoutDockedMiddle()
{
    const QRectF bodyRect(5, 0, 140, 25);
    const QPainterPath body = blockRectPath(bodyRect);
    const QRectF cell(0, 0, 150, 25);
    const int cx = int(cell.left() + cell.width() / 2);
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    shape.addRect(bodyRect);
    if (m_forcePorts & ForceInputs)
        shape.addRect(QRectF(cx - 10, -10, 20, 10));
    if (m_forcePorts & ForceOutputs)
        shape.addRect(QRectF(cx - 10, 25, 20, 10));
    // Neighbours adjoin on both sides, so the margin is added only to the left and right.
    const QRectF s = shape.boundingRect();
    setShape(body, blockRectPath(QRectF(5, 0, 15, 25)), blockRectPath(QRectF(130, 0, 15, 25)),
             QRect(QPoint(5, 0), QPoint(144, 24)), shape, cell, QRectF(s.x() - 2, s.y(), s.width() + 4, s.height()));
}

// Mirrors the top block: flat above at y = 0 and rounded below, ending at y = 30. The cell is 40
// high, which leaves 10 pixels for the output tab. The input tab is present only when inputs are
// forced.
void Block::layoutDockedBottom()
{
    const BlockOutlines& outlines = blockOutlines(DockedBottomOutline, [] {
        BlockOutlines o;
        o.body.moveTo(5, 0);
        o.body.lineTo(145, 0);
        // Runs clockwise from (145, 27) to (142, 30); the next arc runs from (8, 30) to (5, 27),
        // and closing the path returns to (5, 0).
        o.body.arcTo(QRectF(139, 24, 6, 6), 0, -90);
        o.body.arcTo(QRectF(5, 24, 6, 6), -90, -90);
        o.body.closeSubpath();
        o.left = o.body.subtracted(blockRectPath(QRectF(20, 0, 140, 40)));
        o.right = o.body.subtracted(blockRectPath(QRectF(-10, 0, 140, 40)));
        return o;
    });
    const QRect blockRect(QPoint(5, 0), QPoint(144, 29));
    const QPainterPath shape = blockTabbedShape(blockRect, m_forcePorts & ForceInputs, true);
    const QRectF s = shape.boundingRect();
    setShape(outlines.body, outlines.left, outlines.right, blockRect, shape, QRectF(0, 0, 150, 40),
             QRectF(s.x() - 2, s.y(), s.width() + 4, s.height() + 2));
}

// Places the ports by the current block rectangle. Paint, hover and selection marks read these
// centres, so this has to run after each change of shape or rows.
void Block::refreshPortCenters()
{
    const int left = m_blockRect.left();
    const int right = m_blockRect.right();
    const int top = m_blockRect.top();
    const int bottom = m_blockRect.bottom();
    // `h` is the full pixel height of the inclusive rectangle, while `w` is the distance between
    // its edge columns and so one less than the pixel width: 139 for x 5 to 144.
    const int h = bottom - top + 1;
    const int w = right - left;
    if (m_genericInput)
        m_genericInput->center = QPointF(10, h / 2);
    if (m_genericOutput)
        m_genericOutput->center = QPointF(w - 9, h / 2);

    // Spreads `k` ports evenly and centred along an edge. With w = 139 and left = 5, one port
    // lands at 5 + 140 / 2 = 75. Two ports have a step of 100 / 2 = 50 and land at 50 and 100.
    // Three have a step of 33 and land at 42, 75 and 108. The early return also prevents a
    // division by zero.
    auto spread = [&](const QVector<BlockPort*>& records, int k, int y) {
        if (k <= 0)
            return;
        const int step = (w - 39) / k;
        const int first = left + (w - (k - 1) * step + 1) / 2;
        for (int i = 0; i < records.size(); ++i)
            records.at(i)->center = QPointF(first + i * step, y);
    };
    spread(m_dataInputs, m_node->dataInputCount(), top);
    spread(m_dataOutputs, m_node->dataOutputCount(), bottom);

    // Row i starts at y = 36 + 20 * i and is 20 high, so 46 + 20 * i is its middle. A row may have
    // an input, an output, both or neither.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).inputPort)
            m_rows.at(i).inputPort->center = QPointF(left + 5, 46 + 20 * i);
        if (m_rows.at(i).outputPort)
            m_rows.at(i).outputPort->center = QPointF(right - 5, 46 + 20 * i);
    }
}

QRectF Block::boundingRect() const
{
    return m_boundingRect;
}

QPainterPath Block::shape() const
{
    return m_shapePath;
}

// Tests the same stored path that `shape` returns, so the visible tabs count as part of the block
// and the cell around them does not.
bool Block::contains(const QPointF& point) const
{
    return m_shapePath.contains(point);
}

// ---- Painting ----

void Block::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    const double levelOfDetail = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
    // The dock flags choose the painter in the same way as `layoutBlock` chooses the layout, so
    // each paint function finds the paths made for its state.
    const bool above = m_dockType & DockedAbove;
    const bool below = m_dockType & DockedBelow;
    if (!isDocked() || (!above && !below))
        paintStandalone(painter, levelOfDetail);
    else if (above && below)
        paintDockedMiddle(painter, levelOfDetail);
    else if (above)
        paintDockedBottom(painter, levelOfDetail);
    else
        paintDockedTop(painter, levelOfDetail);

    // Rings a port in its hover radius without filling it, so the port stays visible inside. A
    // port that takes several connections gets a longer ring, upright for parameters and lying for
    // the others: with a radius of 6 it is 12 by 18 or 18 by 12.
    auto highlight = [painter](const BlockPort* record, const QColor& color) {
        painter->setPen(QPen(color, 2));
        painter->setBrush(Qt::NoBrush);
        const int r = record->hoverRadius;
        const double cx = record->center.x();
        const double cy = record->center.y();
        if (record->port && record->port->allowMultiple()) {
            if (record->port->isParameter())
                painter->drawRoundedRect(QRect(int(cx - r), int(cy - 1.5 * r), 2 * r, 3 * r), r, r);
            else
                painter->drawRoundedRect(QRect(int(cx - 1.5 * r), int(cy - r), 3 * r, 2 * r), r, r);
        } else {
            painter->drawEllipse(record->center, r, r);
        }
    };
    if (m_hoverPort)
        highlight(m_hoverPort, m_hoverPort->color);
    // Drawn last, so cyan wins when the selected port is also the hovered one.
    if (m_selectedPort)
        highlight(m_selectedPort, Qt::cyan);
}

// Paints from back to front: rows, body with its gap for them, render flag, icon and name, menu
// button, outline, ports. Several steps rely on a later one to cover their edges, so the order
// matters.
void Block::paintStandalone(QPainter* painter, double levelOfDetail)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(Qt::black, 2));
    const QBrush brush = fillBrush();
    const bool layer = isLayerNode();
    const int left = m_blockRect.left();
    const int right = m_blockRect.right();
    const int top = m_blockRect.top();
    const int bottom = m_blockRect.bottom();

    if (layer) {
        painter->setBrush(brush);
        painter->drawPath(m_bodyPath);
    }
    const bool showsRows = parametersAreVisible() && !m_rows.isEmpty();
    if (showsRows) {
        // The frame reaches under the header and the foot: with two rows it spans y 20 to 79, the
        // rows only 36 to 75. The body fill further down is painted over the surplus.
        const QRect area(QPoint(left + 5, top + 10), QPoint(right - 5, bottom - 10));
        painter->fillRect(area, Qt::white);
        // The index is checked because it may mean no row or exceed the current row count.
        if (m_hoveredRow >= 0 && m_hoveredRow < m_rows.size()) {
            const QRect row = m_rows.at(m_hoveredRow).rect;
            painter->fillRect(QRect(QPoint(row.left() + 5, row.top()), QPoint(row.right() - 5, row.bottom())),
                              Qt::cyan);
        }
        // Labels start at x = 20 and are 144 - 5 - 24 = 115 wide, which keeps them clear of the
        // port centres at x = 10 and x = 139.
        for (const ParameterDetails& row : qAsConst(m_rows))
            QDrawingUtils::drawTextInRect(painter,
                                          QRectF(row.rect.left() + 15, row.rect.top(),
                                                 row.rect.right() - row.rect.left() - 24, row.rect.height()),
                                          row.label, BlockRowLabelFlags);
        painter->setPen(QPen(QColor(230, 230, 230), 2));
        // Separators go between rows only, so two rows get one line and a single row gets none.
        for (int i = 0; i + 1 < m_rows.size(); ++i) {
            const int y = m_rows.at(i).rect.bottom();
            painter->drawLine(QPoint(left + 5, y), QPoint(right - 5, y));
        }
        painter->setPen(QPen(Qt::black, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(area);
    }

    painter->setPen(Qt::NoPen);
    painter->fillPath(m_bodyPath, brush);

    bool flagPainted = false;
    if (showsRenderFlag()) {
        paintRenderFlag(painter);
        flagPainted = true;
    }

    painter->setPen(Qt::black);
    // Names and icons are left out once the view is zoomed out to half size or less. The menu
    // button holds on until 0.3.
    if (levelOfDetail > 0.5) {
        // Rows suppress the icon, because the middle of the taller block lies in the row area. A
        // 16 pixel icon in a block from 10 to 49 gets y = 10 + (49 - 26 + 1) / 2 = 22, with 12
        // pixels free on both sides.
        if (!m_icon.isNull() && !showsRows) {
            const int y = int(top + (bottom - (top + m_icon.height()) + 1) * 0.5);
            painter->drawPixmap(QPoint(right - 30, y), m_icon);
        }
        // Both boxes are centred on x = 75, so the name does not move when the flag narrows its
        // box from 130 to 110 pixels. With parameters visible the box ends at y = 34, still inside
        // the header.
        const int xl = flagPainted ? 20 : 10;
        const int xr = flagPainted ? 129 : 139;
        const int height = parametersAreVisible() ? 22 : 36;
        QDrawingUtils::drawTextInRect(painter, QRectF(xl, 12, xr - xl + 1, height), m_node->name(), BlockNameFlags);
    }
    if (levelOfDetail > 0.3)
        paintMenuButton(painter);

    paintOutline(painter);

    painter->setPen(QPen(Qt::black, m_outlineWidth));
    // Ports come after the outline so that it does not cut through them. A record without a port
    // is drawn as a circle. Ports that take several connections are upright for parameters and
    // twice as wide as high for the rest.
    for (const BlockPort* record : qAsConst(m_allPorts)) {
        painter->setBrush(record->color);
        const int r = record->radius;
        const double cx = record->center.x();
        const double cy = record->center.y();
        if (!record->port || !record->port->allowMultiple())
            painter->drawEllipse(record->center, r, r);
        else if (record->type == BlockPort::ParameterPort)
            painter->drawRoundedRect(QRect(int(cx - r), int(cy - 1.5 * r), 2 * r, 3 * r), r, r);
        else
            painter->drawRoundedRect(QRect(int(cx - 2 * r), int(cy - r), 4 * r, 2 * r), r, r);
    }
}

// Common to the three docked states, which differ only in where the name starts: 16 for the top
// block, whose body begins at y = 10, and 1 for the others, whose body begins at 0. The flag and
// the button decide for themselves whether to appear.
void Block::paintDocked(QPainter* painter, double levelOfDetail, int nameTop)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->fillPath(m_bodyPath, fillBrush());
    paintRenderFlag(painter);
    paintMenuButton(painter);
    paintOutline(painter);
    if (levelOfDetail > 0.5) {
        painter->setPen(Qt::black);
        QDrawingUtils::drawTextInRect(painter, QRectF(20, nameTop, 110, 23), m_node->name(), BlockNameFlags);
    }
    painter->strokePath(m_bodyPath, QPen(Qt::black, 2));
}

void Block::paintOutline(QPainter* painter)
{
    // The selection band is clipped to the body, so it only ever grows
    // inwards.
    if (m_selected) {
        // With an outline of width 2 the band's pen is 6 wide. The clip keeps the inner 3 pixels,
        // the black outline then covers 1 of them, and 2 pixels of cyan remain. The visible band
        // is 2 pixels for other widths too.
        painter->setClipPath(m_bodyPath);
        painter->strokePath(m_bodyPath, QPen(Qt::cyan, m_outlineWidth + 4));
        painter->setClipping(false);
    }
    painter->strokePath(m_bodyPath, QPen(Qt::black, m_outlineWidth));
}

// Paints the ports of the wanted directions. The docked painters pass the same conditions their
// layouts use for the tabs, so a port is drawn where the hit shape has room for it.
void Block::paintPortShapes(QPainter* painter, bool inputs, bool outputs, bool parameterShapes)
{
    Q_UNUSED(parameterShapes)
    painter->setPen(QPen(Qt::black, 2));
    for (const BlockPort* record : qAsConst(m_allPorts)) {
        if ((record->isInput && !inputs) || (!record->isInput && !outputs))
            continue;
        painter->setBrush(record->color);
        const int r = record->radius;
        if (!record->port || !record->port->allowMultiple())
            painter->drawEllipse(record->center, r, r);
        else
            painter->drawRoundedRect(QRect(int(record->center.x() - 2 * r), int(record->center.y() - r), 4 * r, 2 * r),
                                     r, r);
    }
}

// The top block always shows its inputs, while its outputs face the next block and appear only
// when forced. `paintDockedBottom` is the reverse, and a middle block shows just what is forced.
void Block::paintDockedTop(QPainter* painter, double levelOfDetail)
{
    paintDocked(painter, levelOfDetail, 16);
    paintPortShapes(painter, true, m_forcePorts & ForceOutputs, false);
}

void Block::paintDockedMiddle(QPainter* painter, double levelOfDetail)
{
    paintDocked(painter, levelOfDetail, 1);
    if (m_forcePorts != ForceNone)
        paintPortShapes(painter, m_forcePorts & ForceInputs, m_forcePorts & ForceOutputs, false);
}

void Block::paintDockedBottom(QPainter* painter, double levelOfDetail)
{
    paintDocked(painter, levelOfDetail, 1);
    paintPortShapes(painter, m_forcePorts & ForceInputs, true, false);
}

// Fills the left strip with one coloured stripe per channel the node renders to. A hovered node
// with no channel gets an empty white strip instead, and without hover nothing is painted.
void Block::paintRenderFlag(QPainter* painter)
{
    if (!(m_node->attributes() & Node::SceneNodeAttribute))
        return;
    auto* sceneNode = dynamic_cast<SceneNode*>(m_node);
    if (!sceneNode)
        return;
    // The stripes are plain rectangles; the clip fits them to the rounded corners and, in a block
    // with rows, to the gap between header and foot.
    painter->setClipPath(m_leftStripPath);
    const unsigned int mask = sceneNode->renderChannels();
    QList<SceneChannel> shown;
    if (Scene* scene = sceneNode->scene())
        for (const SceneChannel& channel : scene->channels())
            if (channel.id() & mask)
                shown.append(channel);
    const QRectF r = m_leftStripPath.boundingRect();
    const QRect a = r.toAlignedRect();
    const QRect column(QPoint(a.right(), a.top()), QPoint(a.right() + 1, a.bottom()));
    if (shown.isEmpty() && m_hovering) {
        painter->fillRect(a, Qt::white);
        painter->fillRect(column, Qt::black);
    } else if (!shown.isEmpty()) {
        // Three channels in a 15 pixel strip get 5 pixels each. The division is cut to whole
        // pixels, so four channels get 3 each and the last 3 pixels keep the body's fill.
        const int stripe = int(r.width() / shown.size());
        int offset = 0;
        for (const SceneChannel& channel : qAsConst(shown)) {
            painter->fillRect(QRect(QPoint(a.left() + offset, a.top()), QPoint(a.left() + offset + stripe - 1, a.bottom())),
                              channel.color());
            offset += stripe;
        }
        painter->fillRect(column, Qt::black);
    }
    // This switches clipping off and does not bring back an earlier clip, so a caller must set its
    // own again after this call.
    painter->setClipping(false);
}

// Shown only while the block is hovered. For a plain standalone block the strip covers x 130 to
// 144 and y 10 to 49, so the centre is (137, 29) and the three bars, each 10 by 2 pixels, start at
// y = 23, 28 and 33.
void Block::paintMenuButton(QPainter* painter)
{
    if (!m_hovering)
        return;
    painter->setClipPath(m_rightStripPath);
    const QRect a = m_rightStripPath.boundingRect().toAlignedRect();
    painter->fillRect(a, QColor(100, 100, 100));
    const int cx = (a.left() + a.right()) / 2;
    const int cy = (a.top() + a.bottom()) / 2;
    for (const int dy : {-6, -1, 4})
        painter->fillRect(QRect(QPoint(cx - 5, cy + dy), QPoint(cx + 4, cy + dy + 1)), QColor(170, 170, 170));
    painter->setClipping(false);
}

// Only an enabled, unprotected node gets a solid fill, and only there does hovering turn it cyan.
// A protected node is hatched in white while enabled, and a disabled node is hatched in red
// whether protected or not. The hatch also receives the node's own colour, unaffected by hover.
QBrush Block::fillBrush() const
{
    const QColor own = QColor(m_node->color());
    QColor c = m_hovering ? QColor(Qt::cyan) : own;
    if (m_node->attributes() & Node::ProtectedNode) {
        c = m_node->isEnabled() ? QColor(Qt::white) : QColor(Qt::red);
    } else if (m_node->isEnabled()) {
        return QBrush(c);
    } else {
        c = Qt::red;
    }
    c.setAlphaF(0.33);
    return Settings::createHashBrush(c, QSize(16, 16), 6.0, own);
}

} // namespace krel::standard
