/*
 * Draws the rows and header of the layer tree, turns clicks on them into model changes or node
 * selections, and shows the application's selection as lit rows. Selection runs in a circle: a
 * press reaches a delegate, the SelectionManager is asked for a change, and its
 * nodeSelectionChanged signal comes back to light the rows. The view's own selection mode is off,
 * so rows are lit from that signal or from restoreSelection. Painting, hit testing and section
 * sizes share one column order, counted from the model's channel count. Scrolling and relighting
 * that thousands of rows would repeat are put off and done once.
 */
#include "plugins/standard/panels/layer_rows.h"

#include "plugins/standard/panels/bolt_menu.h"
#include "plugins/standard/panels/layer_model.h"

#include "studio/commands/delete_bolt_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/scene.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/bolt.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/layer.h"
#include "studio/gui/node_menu.h"
#include "studio/widgets/krel_line_edit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDebug>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace krel::standard {

namespace {

// Used both for the section sizes and for the separator lines in paintEvent; the two must agree or
// the lines leave the column edges.
constexpr int kPreviewWidth = 32;

QPen outlinePen(const QBrush& brush)
{
    return QPen(brush, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The channel mask of a preview column: the first four channels have a bit
// each; beyond them the default channel (0) stands in.
unsigned int previewMask(int column) { return column >= 1 && column <= 4 ? 1u << unsigned(column - 1) : 0u; }

// The pixmap scaled into the inner rectangle and centred there.
void drawCentred(QPainter* painter, const QRect& inner, const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return;
    const QRect image(QPoint(0, 0), pixmap.size());
    // QRect's right and bottom are the last pixel inside, so both midpoints are taken the same
    // way. An inner rectangle from 2 to 29 and an image 20 wide give 15 - 9 = 6: the image covers
    // 6 to 25, with four pixels free on either side.
    const int x = (inner.left() + inner.right()) / 2 - (image.left() + image.right()) / 2;
    const int y = (inner.top() + inner.bottom()) / 2 - (image.top() + image.bottom()) / 2;
    painter->drawPixmap(x, y, pixmap);
}

void drawDot(QPainter* painter, const QRect& inner)
{
    const QPoint c = inner.center();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(QColor(100, 100, 100), Qt::SolidPattern));
    // Both corner points belong to the rectangle, so the dot is six pixels across: a centre at 15
    // gives 12 to 17.
    painter->drawEllipse(QRect(QPoint(c.x() - 3, c.y() - 3), QPoint(c.x() + 2, c.y() + 2)));
}

SelectionManager* selectionManager()
{
    return core::selection();
}

// Bolts sit in square slots as wide as the row is high, the layout LayerDelegate::paint draws. In
// a cell that starts at 300 and is 32 high, a click at x 370 gives 70 / 32 = slot 2. The result is
// -1 left of the cell or for a cell without height. The slot is not compared with the number of
// bolts; callers look it up with boltAtIndex and test the result for null.
int boltIndexAt(const QPoint& pos, const QRect& cell)
{
    const int h = cell.height();
    const int dx = pos.x() - cell.left();
    return h > 0 && dx >= 0 ? dx / h : -1;
}

} // namespace

// ---- Header ----

LayerHeaderView::LayerHeaderView(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

void LayerHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    auto* model = qobject_cast<LayerModel*>(this->model());
    if (!model || !model->sceneGraph() || logicalIndex == 0)
        return;
    // With n channels the sections are 0 for the name, 1 to n for the previews, n + 1 for the
    // lock, n + 2 for visibility and n + 3 for the bolts. Two channels therefore put the lock at
    // 3, visibility at 4 and the bolts at 5. The delegate's paint, editorEvent and helpEvent count
    // the same way, so a new column has to be added in all of them.
    const int n = model->channelCount();
    const QRect inner = rect.adjusted(2, 2, -2, -2);
    painter->save();
    if (logicalIndex >= 1 && logicalIndex <= n) {
        painter->drawText(inner, Qt::AlignCenter, QString::number(logicalIndex));
    } else if (logicalIndex == n + 1 || logicalIndex == n + 2) {
        const QByteArray icon = logicalIndex == n + 1 ? QByteArrayLiteral("krel.panel.layer.lock")
                                                      : QByteArrayLiteral("krel.panel.layer.visible.hidden");
        painter->drawPixmap(rect.left() + 2, rect.top() + 2, createPixmapIcon(icon, QSize(16, 16)));
    } else {
        painter->drawText(QRectF(inner), model->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString(),
                          QTextOption());
    }
    painter->restore();
}

// ---- Layer delegate ----

LayerDelegate::LayerDelegate(QObject* parent) : QAbstractItemDelegate(parent) {}

// Appends the row itself and then everything below it, parents before their children: a layer with
// children a and b, where a holds c, gives layer, a, c, b. The walk goes through column 0, as
// child rows hang under the first column; callers move to the column they need with
// siblingAtColumn.
void LayerDelegate::getAllChildren(const QModelIndex& index, QModelIndexList& out, const QAbstractItemModel* model)
{
    if (!index.isValid() || !model)
        return;
    const QModelIndex first = index.siblingAtColumn(0);
    out.append(first);
    const int rows = model->rowCount(first);
    for (int r = 0; r < rows; ++r)
        getAllChildren(model->index(r, 0, first), out, model);
}

void LayerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* model = qobject_cast<const LayerModel*>(index.model());
    Layer* layer = model ? model->layerForIndex(index) : nullptr;
    if (!layer || !model->sceneGraph())
        return;
    const int n = model->channelCount();
    const int column = index.column();
    const QRect r = option.rect;
    const QRect inner = r.adjusted(2, 2, -2, -2);
    // This is zero or negative in a cell of four pixels or less, which is why the preview branch
    // tests it before scaling.
    const QSize iconSize(r.width() - 4, r.height() - 4);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (column == 0) {
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(r, option.palette.brush(QPalette::Highlight));
        painter->setBrush(Qt::NoBrush);
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                                 : index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(QRectF(r), index.data(Qt::DisplayRole).toString(), QTextOption());
    } else if (column >= 1 && column <= n) {
        // The scene cache, the layer's cache and the thumbnail can each be missing; the cell then
        // stays blank. Column 3 asks for mask 4, the third bit.
        LayerCache* cache = model->sceneCache() ? model->sceneCache()->cacheForLayer(layer) : nullptr;
        const QImage image = cache ? cache->dataCacheThumbnail(previewMask(column)) : QImage();
        if (!image.isNull() && iconSize.width() > 0 && iconSize.height() > 0)
            drawCentred(painter, inner,
                        QPixmap::fromImage(image.scaled(iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else if (column == n + 1) {
        if (layer->isLocked())
            drawCentred(painter, inner, createPixmapIcon("krel.panel.layer.lock", iconSize));
        else
            drawDot(painter, inner);
    } else if (column == n + 2) {
        // The value comes from the model as a number and is compared with the Layer constants.
        // Whatever is neither Never nor Always shows the plain dot.
        const int v = index.data(Qt::DisplayRole).toInt();
        if (v == Layer::Never)
            drawCentred(painter, inner, createPixmapIcon("krel.panel.layer.visible.hidden", iconSize));
        else if (v == Layer::Always)
            drawCentred(painter, inner, createPixmapIcon("krel.panel.layer.visible.always", iconSize));
        else
            drawDot(painter, inner);
    } else if (column == n + 3) {
        // Slot i starts i row heights from the left, and boltIndexAt relies on that. In a row 32
        // high the icon of bolt 1 starts at 36 and is 24 wide, and its outline runs from 34 to 61,
        // inside the slot from 32 to 63.
        const int h = r.height();
        painter->setPen(outlinePen(option.palette.brush(QPalette::Highlight)));
        painter->setBrush(Qt::NoBrush);
        const QList<Bolt*> bolts = layer->bolts();
        for (int i = 0; i < bolts.size(); ++i) {
            Bolt* bolt = bolts.at(i);
            // Four pixels are kept free on each side, so a row of eight pixels or less has no room
            // for the icon.
            if (h > 8)
                painter->drawPixmap(QRect(r.left() + 4 + i * h, r.top() + 4, h - 8, h - 8),
                                    bolt->drawIcon(QSize(h - 8, h - 8)));
            if (bolt->isSelected())
                painter->drawRect(QRect(QPoint(r.left() + 2 + i * h, r.top() + 2),
                                        QPoint(r.left() + 2 + i * h + h - 5, r.bottom() - 2)));
        }
    }
    painter->restore();
}

// The height equals kPreviewWidth, so preview cells come out square unless the name column asks
// for a taller row.
QSize LayerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    return QSize(32, 32);
}

// Handles clicks in every column but the name, which the panel gives to ChildSelectDelegate. It
// returns true where a value in the model was changed, which marks the event as used, and false
// where the press only selected something or opened a menu.
bool LayerDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    auto* layerModel = qobject_cast<LayerModel*>(model);
    Layer* layer = layerModel ? layerModel->layerForIndex(index) : nullptr;
    if (!layer || !layerModel->sceneGraph())
        return false;
    const int n = layerModel->channelCount();
    const int column = index.column();
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    // Null for other event types; each branch below that reads it has tested for a press or a
    // double click first.
    auto* mouse = press || doubleClick ? static_cast<QMouseEvent*>(event) : nullptr;

    if (column >= 1 && column <= n && press) {
        // A press on a preview selects the node that renders this channel, not the layer. The row
        // still lights up, because rowOf leads from a scene node to its layer. A layer without
        // such a node leaves the selection alone.
        SceneNode* render = layer->renderNode(previewMask(column));
        if (SelectionManager* selection = render ? selectionManager() : nullptr)
            selection->setSelection(static_cast<Node*>(render), SelectionReplace);
        return false;
    }
    // The second of two quick clicks arrives as a double click instead of a press, so both are
    // taken and fast clicking keeps stepping through the states.
    if (column == n + 2 && (press || doubleClick)) {
        const int v = index.data(Qt::DisplayRole).toInt();
        // Each click moves one value on, and after Always the cycle starts again at Parent. The
        // next value is worked out once from the clicked row, so with Ctrl the whole subtree ends
        // up in the same state, whatever its layers had before.
        const int next = v == Layer::Always ? Layer::Parent : v + 1;
        model->setData(index, next, Qt::EditRole);
        if (mouse->modifiers() & Qt::ControlModifier) {
            QModelIndexList family;
            getAllChildren(index, family, model);
            for (const QModelIndex& row : qAsConst(family))
                model->setData(row.siblingAtColumn(n + 2), next, Qt::EditRole);
        }
        return true;
    }
    if (column == n + 3 && press) {
        const QPoint at(int(std::lround(mouse->localPos().x())), int(std::lround(mouse->localPos().y())));
        const int i = boltIndexAt(at, option.rect);
        Bolt* bolt = i >= 0 ? layer->boltAtIndex(i) : nullptr;
        // The right button opens the menu of the bolt under the pointer, or the layer's own bolt
        // menu where the slot is empty. Other buttons select the bolt or, on an empty slot, clear
        // the selection.
        if (mouse->buttons() & Qt::RightButton) {
            if (bolt) {
                BoltMenu menu(bolt, nullptr);
                menu.exec(QCursor::pos());
            } else {
                BoltMenu menu(layer, nullptr);
                menu.exec(QCursor::pos());
            }
        } else if (bolt) {
            emit selectBolt(bolt);
        } else {
            emit clearBoltSelection();
        }
        return false;
    }
    if (column == n + 1 && press) {
        if (mouse->modifiers() & Qt::ControlModifier) {
            QModelIndexList family;
            getAllChildren(index, family, model);
            const bool own = mouse->modifiers() & Qt::ShiftModifier;
            // Read before the loop, because the clicked layer is itself in the family and its lock
            // changes on the first pass. With Ctrl every member takes this one value; with Ctrl
            // and Shift each flips its own lock, so a mixed subtree stays mixed.
            const bool value = !layer->isLocked();
            for (const QModelIndex& row : qAsConst(family)) {
                Layer* member = layerModel->layerForIndex(row);
                if (member)
                    model->setData(row.siblingAtColumn(n + 1), own ? !member->isLocked() : value, Qt::EditRole);
            }
        } else {
            model->setData(index, !layer->isLocked(), Qt::EditRole);
        }
        return true;
    }
    return false;
}

bool LayerDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    auto* model = qobject_cast<const LayerModel*>(index.model());
    Layer* layer = model ? model->layerForIndex(index) : nullptr;
    if (layer && event && event->type() == QEvent::ToolTip && index.column() == model->channelCount() + 3) {
        const int i = boltIndexAt(event->pos(), option.rect);
        Bolt* bolt = i >= 0 ? layer->boltAtIndex(i) : nullptr;
        // An empty text makes QToolTip hide the tip, so moving from a bolt to an empty slot takes
        // the old name away.
        QToolTip::showText(event->globalPos(), bolt ? bolt->name() : QString(), view);
        return true;
    }
    return QAbstractItemDelegate::helpEvent(event, view, option, index);
}

// ---- Name column ----

ChildSelectDelegate::ChildSelectDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Searches the subtree depth first and stops at the first selected row; the index itself does not
// count. Looking at column 0 is enough, since the tree view selects whole rows. It runs each time
// an unselected name cell is painted, so its cost grows with the number of rows below that cell.
bool ChildSelectDelegate::childrenSelected(const QModelIndex& index) const
{
    if (!m_selectionModel || !index.isValid())
        return false;
    const QAbstractItemModel* model = index.model();
    const QModelIndex first = index.siblingAtColumn(0);
    const int rows = model->rowCount(first);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex child = model->index(r, 0, first);
        if (m_selectionModel->isSelected(child) || childrenSelected(child))
            return true;
    }
    return false;
}

void ChildSelectDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem copy(option);
    initStyleOption(&copy, index);
    const bool rowSelected = m_selectionModel && m_selectionModel->isSelected(index);
    // The models are compared because a selection model can only answer for indexes of its own
    // model.
    if (!rowSelected && m_selectionModel && m_selectionModel->model() == index.model() && childrenSelected(index)) {
        // The style draws the item after the outline, so a background brush would cover the lines.
        copy.backgroundBrush = QBrush(Qt::NoBrush);
        const bool enabled = copy.widget ? copy.widget->isEnabled() : bool(copy.state & QStyle::State_Enabled);
        const QRect r = copy.rect;
        painter->save();
        painter->setPen(
            outlinePen(copy.palette.brush(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Highlight)));
        painter->setBrush(Qt::NoBrush);
        // The pen is two pixels wide and centred on the line, so the rectangle is drawn one pixel
        // in to keep it within the cell.
        painter->drawRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right() - 1, r.bottom() - 1)));
        painter->restore();
    }
    QStyle* style = copy.widget ? copy.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &copy, painter, copy.widget);
}

QWidget* ChildSelectDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    return new KrelLineEdit(parent);
}

// The click is announced on the press, not on the release, so the selection is settled before a
// drag can start from the row. LayerTreeView::handleClick receives it and decides from the
// modifiers.
bool ChildSelectDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    if (event && event->type() == QEvent::MouseButtonPress)
        emit clicked(index, int(static_cast<QMouseEvent*>(event)->modifiers()));
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- Tree view ----

LayerTreeView::LayerTreeView(QWidget* parent) : QTreeView(parent)
{
    // Registered by name so that a bolt pointer can travel as a signal argument through a queued
    // connection.
    qRegisterMetaType<krel::standard::BoltPtr>("krel::standard::BoltPtr");
    m_layerDelegate = new LayerDelegate(this);
    // Clicks must not select rows by themselves: handleClick asks the SelectionManager, and the
    // rows follow its answer. The selection model still exists and is filled by code.
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragEnabled(true);
    setUniformRowHeights(true);
    setHeaderHidden(false);
    setAutoExpandDelay(500);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // This serves all columns until the panel sets its own delegate for column 0.
    setItemDelegate(m_layerDelegate);
    setFrameShape(QFrame::NoFrame);
    setHeader(new LayerHeaderView(Qt::Horizontal, this));
    if (SelectionManager* selection = selectionManager())
        connect(selection, &SelectionManager::nodeSelectionChanged, this,
                QOverload<SelectionManager::SelectionData>::of(&LayerTreeView::selectionChanged));
    connect(this, &QTreeView::expanded, this, &LayerTreeView::layerExpanded);
    connect(this, &QTreeView::collapsed, this, &LayerTreeView::layerCollapsed);
    connect(m_layerDelegate, &LayerDelegate::selectBolt, this, &LayerTreeView::selectBolt);
    connect(m_layerDelegate, &LayerDelegate::clearBoltSelection, this, &LayerTreeView::clearBoltSelection);
    m_deleteAction = new QAction(QStringLiteral("Delete"), this);
    m_deleteAction->setShortcut(QKeySequence(Qt::Key_Delete));
    addAction(m_deleteAction);
    connect(m_deleteAction, &QAction::triggered, this, &LayerTreeView::deleteTriggered);
}

void LayerTreeView::setLayerModel(LayerModel* model)
{
    m_model = model;
    // The model goes in before the rest: the header has sections only then, and the view's own
    // reset handling is connected ahead of the modelReset connection below. The view thus forgets
    // its open rows first, and modelReset opens them again afterwards.
    setModel(model);
    QHeaderView* h = header();
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setMinimumWidth(5);
    h->setMinimumSectionSize(5);
    h->setDefaultSectionSize(22);
    h->setStretchLastSection(true);
    if (h->count() > 0)
        h->setSectionResizeMode(0, QHeaderView::Interactive);
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &LayerTreeView::modelReset);
        connect(model, &LayerModel::layersDropped, this, &LayerTreeView::modelReset);
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { m_rowsGoing = false; });
    }
}

void LayerTreeView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Stays up until the model's rowsRemoved signal arrives; in between, currentChanged takes a
    // new current row as one handed on by the removal.
    m_rowsGoing = true;
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void LayerTreeView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QTreeView::rowsInserted(parent, start, end);
    // A layer moved by undo or redo leaves its row and comes back in a new
    // one, which the item selection does not hold; a selected layer's row
    // lights up again. Once per turn of the event loop, so that thousands of
    // rows coming one by one do not each light every selected row.
    if (m_relightOwed)
        return;
    m_relightOwed = true;
    // With the view as context object, the queued call is dropped if the view is destroyed before
    // it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_relightOwed = false;
            restoreSelection();
        },
        Qt::QueuedConnection);
}

void LayerTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // A row taken out hands the current row on to its neighbour, and the
    // view scrolls to it; while rows go the view has no layout, so each
    // scroll would lay out every row again, and taking out thousands of
    // rows one by one would cost the square of their number. The scroll
    // waits until control is back in the event loop and goes to the row
    // that is current then.
    if (!m_rowsGoing || !hasAutoScroll()) {
        QTreeView::currentChanged(current, previous);
        return;
    }
    // Scrolling is off just for the base call, which still does the rest of its work for the new
    // current row.
    setAutoScroll(false);
    QTreeView::currentChanged(current, previous);
    setAutoScroll(true);
    if (m_scrollOwed)
        return;
    m_scrollOwed = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scrollOwed = false;
            // Looked up now and not captured, since further removals may have moved the current
            // row again. Visibility and auto scroll are tested here for the same reason: they may
            // have changed since the call was queued.
            const QModelIndex at = currentIndex();
            if (at.isValid() && isVisible() && hasAutoScroll())
                scrollTo(at);
        },
        Qt::QueuedConnection);
}

void LayerTreeView::applySectionSizes()
{
    if (!m_model)
        return;
    const int n = m_model->channelCount();
    QHeaderView* h = header();
    // Setting the mode of a section the header does not have is an error in Qt, so the count is
    // checked first. With two channels, sections 3 and 4 need a header of at least five. They keep
    // the default width of 22, which paintEvent counts on.
    if (h->count() > n + 2) {
        h->setSectionResizeMode(n + 1, QHeaderView::Fixed);
        h->setSectionResizeMode(n + 2, QHeaderView::Fixed);
    }
    for (int k = 1; k <= n && k < h->count(); ++k) {
        h->setSectionResizeMode(k, QHeaderView::Fixed);
        setColumnWidth(k, kPreviewWidth);
    }
}

// The model must already hold the same scene, as the widths come from its channel count. With null
// the sections stay as they are; the separators between previews disappear, because paintEvent
// asks for m_scene.
void LayerTreeView::setSceneGraph(Scene* scene)
{
    if (scene == m_scene)
        return;
    m_scene = scene;
    if (m_scene)
        applySectionSizes();
}

void LayerTreeView::modelReset()
{
    if (!m_model || !m_model->sceneGraph())
        return;
    // expand would otherwise emit expanded, and layerExpanded would write back to each layer the
    // state just read from it. The former blocking state is put back at the end, so a caller that
    // had blocked signals keeps them blocked.
    const bool blocked = blockSignals(true);
    for (Node* node : m_model->sceneGraph()->nodes()) {
        if (node->nodeType() != Layer::TypeName)
            continue;
        auto* layer = static_cast<Layer*>(node);
        if (LayerModel::layerIsExpanded(layer))
            expand(m_model->indexForLayer(layer));
    }
    if (m_scene)
        applySectionSizes();
    blockSignals(blocked);
}

// The open state is kept on the layer and not in the view, so it outlasts a model reset and a
// change of scene; modelReset reads it back.
void LayerTreeView::layerExpanded(const QModelIndex& index)
{
    if (Layer* layer = m_model ? m_model->layerForIndex(index) : nullptr)
        LayerModel::setLayerIsExpanded(layer, true);
}

void LayerTreeView::layerCollapsed(const QModelIndex& index)
{
    if (Layer* layer = m_model ? m_model->layerForIndex(index) : nullptr)
        LayerModel::setLayerIsExpanded(layer, false);
}

void LayerTreeView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // The name column gets what is left after 200 pixels for the other columns, but never less
    // than 5: a view 500 wide gives 300, one of 150 gives 5.
    const int w = std::max(5, width() - 200);
    header()->resizeSection(0, w);
    setColumnWidth(0, w);
}

void LayerTreeView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    QPainter painter(viewport());
    painter.setPen(QPen(QBrush(QColor(255, 255, 255, 20)), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The lines are drawn over the finished rows, starting on the last pixel of the name column.
    // With a name column of 300 and two channels they fall at 299 and 331, then at 363, 385 and
    // 407 around the lock and visibility columns. The steps repeat the widths 32 and 22 set
    // elsewhere in this class, so those must change together.
    int x = columnWidth(0) - 1;
    const int bottom = height() - 1;
    if (m_scene && m_model) {
        for (int k = 0; k < m_model->channelCount(); ++k) {
            painter.drawLine(x, 0, x, bottom);
            x += kPreviewWidth;
        }
    }
    for (int step : {0, 22, 44})
        painter.drawLine(x + step, 0, x + step, bottom);
}

void LayerTreeView::selectSceneOrClear()
{
    SelectionManager* selection = selectionManager();
    if (!selection)
        return;
    if (m_model && m_model->sceneGraph())
        selection->setSelection(static_cast<Node*>(m_model->sceneGraph()), SelectionReplace);
    else
        selection->clearSelection();
}

void LayerTreeView::mousePressEvent(QMouseEvent* event)
{
    // Cleared before the base class runs, because the base call leads through the delegate to
    // handleClick, which may set it anew for this very press.
    m_narrowOnRelease = QPersistentModelIndex();
    // A press on empty space has no index and so reaches no delegate; it is dealt with here and
    // selects the scene itself.
    if (!indexAt(event->pos()).isValid()) {
        clearFocus();
        selectSceneOrClear();
    }
    QTreeView::mousePressEvent(event);
}

void LayerTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    // handleClick left this row when a plain press hit one of several selected nodes. It is held
    // as a persistent index, so it turns invalid if the row is removed before the button comes up.
    const QModelIndex pending = m_narrowOnRelease;
    m_narrowOnRelease = QPersistentModelIndex();
    QTreeView::mouseReleaseEvent(event);
    if (!pending.isValid() || event->button() != Qt::LeftButton || !m_model)
        return;
    const QModelIndex under = indexAt(event->pos());
    // Letting go over another row, or over none, keeps the whole selection.
    if (!under.isValid() || under.siblingAtColumn(0) != pending)
        return;
    Layer* layer = m_model->layerForIndex(pending);
    SelectionManager* selection = selectionManager();
    if (!layer || !selection)
        return;
    Node* node = layer;
    if (m_narrowModifiers & Qt::AltModifier)
        if (SceneNode* render = layer->renderNode(0))
            node = render;
    // Tested again, as the selection may have changed between press and release.
    if (node->isSelected() && selection->currentNodeSelection().size() > 1)
        selection->setSelection(node, SelectionReplace);
}

void LayerTreeView::startDrag(Qt::DropActions supportedActions)
{
    // The press began a drag of the whole selection, not a click.
    m_narrowOnRelease = QPersistentModelIndex();
    QTreeView::startDrag(supportedActions);
}

void LayerTreeView::mouseDoubleClickEvent(QMouseEvent* event) { QTreeView::mouseDoubleClickEvent(event); }

void LayerTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    // An invalid index has column -1, so this also covers a click on empty space.
    if (index.column() != 0 || !m_model)
        return;
    Layer* layer = m_model->layerForIndex(index);
    if (!layer)
        return;
    // The menu deletes itself when it closes.
    auto* menu = new NodeMenu(layer);
    menu->exec(event->globalPos());
}

// Row changes end here and are not passed on to the SelectionManager, so lighting rows from its
// signal cannot start a new round.
void LayerTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
}

// Ctrl toggles the node and wins over Shift, Shift adds a range, and a plain press selects just
// this node. If the node is already one of several selected, the change waits for
// mouseReleaseEvent, so that the whole selection can be dragged. With Alt, a toggle or a plain
// press acts on the layer's render node if it has one.
void LayerTreeView::handleClick(const QModelIndex& index, int modifiers)
{
    if (!index.isValid()) {
        clearFocus();
        selectSceneOrClear();
        return;
    }
    if (index.column() != 0 || !m_model)
        return;
    Layer* layer = m_model->layerForIndex(index);
    SelectionManager* selection = selectionManager();
    if (!layer || !selection)
        return;
    clearFocus();
    Node* node = layer;
    if (modifiers & Qt::AltModifier)
        if (SceneNode* render = layer->renderNode(0))
            node = render;
    if (modifiers & Qt::ControlModifier) {
        selection->setSelection(node, SelectionToggle);
    } else if (modifiers & Qt::ShiftModifier) {
        // A range is possible only among siblings, so an anchor under another parent makes the
        // press do nothing. The anchor may lie below the clicked row: anchor 5 and a press on row
        // 2 give rows 2 to 5.
        if (!m_anchor.isValid() || m_anchor.parent() != index.parent())
            return;
        const int low = std::min(m_anchor.row(), index.row());
        const int high = std::max(m_anchor.row(), index.row());
        // One request for the whole range: each request tells every panel.
        QList<Node*> range;
        // Only the first row is looked up; the others follow through nextSibling, which relies on
        // the model listing siblings in that same order.
        Layer* step = m_model->layerForIndex(index.sibling(low, 0));
        for (int row = low; step && row <= high; ++row) {
            range.append(step);
            step = step->nextSibling();
        }
        selection->setSelection(range, SelectionAdd);
    } else if (!node->isSelected()) {
        selection->setSelection(node, SelectionReplace);
    } else if (selection->currentNodeSelection().size() > 1) {
        m_narrowOnRelease = index.siblingAtColumn(0);
        m_narrowModifiers = modifiers;
    }
}

// Leads from a layer or a scene node inside it to the layer's row. The result is invalid for null,
// for nodes without the scene node attribute and for layers the model has no row for; rowsOf skips
// those.
QModelIndex LayerTreeView::rowOf(Node* node) const
{
    if (!node || !(node->attributes() & Node::SceneNodeAttribute) || !m_model)
        return QModelIndex();
    Layer* layer = node->layer();
    if (!layer || !(layer->attributes() & Node::LayerAttribute))
        return QModelIndex();
    const QModelIndex index = m_model->indexForLayer(layer);
    if (!index.isValid())
        qDebug() << "index invalid";
    return index;
}

QItemSelection LayerTreeView::rowsOf(const QList<Node*>& nodes, QModelIndex* last) const
{
    struct Row
    {
        QModelIndex parent;
        QModelIndex index;
    };
    QVector<Row> rows;
    rows.reserve(nodes.size());
    for (Node* node : nodes) {
        const QModelIndex index = rowOf(node);
        if (index.isValid())
            rows.append({index.parent(), index});
    }
    // Taken before sorting, so it is the row of the last node in the caller's order; it becomes
    // the anchor for Shift ranges.
    if (last)
        *last = rows.isEmpty() ? QModelIndex() : rows.last().index;
    // Rows next to each other under one parent become one range: the
    // selection model compares every range it is given with every range it
    // holds, so a range per row makes selecting thousands of layers cost
    // the square of their count.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // The parent's id only brings siblings together; the order among different parents has no
        // meaning.
        const quintptr pa = a.parent.internalId(), pb = b.parent.internalId();
        return pa != pb ? pa < pb : a.index.row() < b.index.row();
    });
    QItemSelection selection;
    for (int i = 0; i < rows.size();) {
        int j = i;
        // Rows 3, 1, 7, 2 under one parent are sorted to 1, 2, 3, 7 and give the ranges 1 to 3 and
        // 7. Accepting an equal row as well lets two nodes of the same layer fall into one range.
        while (j + 1 < rows.size() && rows.at(j + 1).parent == rows.at(i).parent
               && rows.at(j + 1).index.row() <= rows.at(j).index.row() + 1)
            ++j;
        selection.append(QItemSelectionRange(rows.at(i).index, rows.at(j).index));
        i = j + 1;
    }
    return selection;
}

void LayerTreeView::selectionChanged(SelectionManager::SelectionData data)
{
    if (!m_model || !selectionModel())
        return;
    // A graph made active gets its kept selection back before the panels
    // hear of that graph: until the model is given the new scene it still
    // holds the scene before, which has no rows for those nodes. The rows
    // light up when the model takes the scene (restoreSelection).
    SelectionManager* selection = selectionManager();
    if (!selection || selection->activeGraph() != m_model->sceneGraph())
        return;
    // A node of a layer that draws nothing itself (a parameter node given a
    // layer of its own) shows as its layer's row, as the whole selection
    // is shown when the scene changes: its going takes that row's
    // highlight away too, unless the layer itself stays selected.
    auto asRows = [](const QList<Node*>& nodes, bool removing) {
        QList<Node*> out;
        out.reserve(nodes.size());
        for (Node* node : nodes) {
            Layer* layer = node && !(node->attributes() & (Node::SceneNodeAttribute | Node::LayerAttribute | Node::BoltAttribute))
                               ? node->layer()
                               : nullptr;
            if (!layer)
                out.append(node);
            else if (!removing || !layer->isSelected())
                out.append(layer);
        }
        return out;
    };
    // Rows go dark before others light up: when the selection moves from a layer to its own render
    // node, the same row is in both lists and must end up lit.
    const QItemSelection removed = rowsOf(asRows(data.removed, true), nullptr);
    if (!removed.isEmpty())
        selectionModel()->select(removed, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    QModelIndex last;
    const QItemSelection added = rowsOf(asRows(data.added, false), &last);
    if (added.isEmpty())
        return;
    selectionModel()->select(added, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The anchor follows the last row added, wherever the selection was made, and stays put when
    // nodes are only removed.
    m_anchor = last;
}

// Rebuilds the lit rows from the application's selection instead of from a change to it. It runs
// when the model takes a scene and, queued, after rows were inserted. Clearing first drops rows
// whose layers are no longer selected.
void LayerTreeView::restoreSelection()
{
    SelectionManager* selection = selectionManager();
    if (!selection || selection->currentNodeSelection().isEmpty() || !selectionModel())
        return;
    const QList<Node*> nodes = Layer::layersToNodes(Layer::layersUsedInList(selection->currentNodeSelection()));
    selectionModel()->clearSelection();
    QModelIndex last;
    const QItemSelection rows = rowsOf(nodes, &last);
    if (rows.isEmpty())
        return;
    selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_anchor = last;
}

// Bolts are nodes to the SelectionManager, not rows of the selection model; their outline comes
// from isSelected when the delegate paints the bolts column.
void LayerTreeView::selectBolt(BoltPtr bolt)
{
    if (SelectionManager* selection = selectionManager())
        selection->setSelection(static_cast<Node*>(bolt), SelectionReplace, SelectionManager::NoOptions);
}

void LayerTreeView::clearBoltSelection()
{
    if (SelectionManager* selection = selectionManager())
        selection->clearSelection();
}

// Bolts take precedence: if the selection holds any, only they are deleted and selected layers
// stay. Otherwise the layers that the selected nodes belong to are deleted, the same list
// restoreSelection lights.
void LayerTreeView::deleteTriggered()
{
    SelectionManager* selection = selectionManager();
    UndoManager* undo = UndoManager::current();
    if (!selection || !undo || selection->currentNodeSelection().isEmpty())
        return;
    undo->storeSelection();
    const QList<Node*> nodes = selection->currentNodeSelection();
    QList<Bolt*> bolts;
    for (Node* node : nodes)
        if (node && (node->attributes() & Node::BoltAttribute))
            bolts.append(static_cast<Bolt*>(node));
    if (!bolts.isEmpty()) {
        // The undo step has to be made while the bolts are still attached and alive, as the loop
        // below deletes them. The selection is emptied before that, so that it does not keep
        // pointers to deleted bolts.
        undo->push(new DeleteBoltUndo(bolts));
        selection->clearSelection();
        for (Bolt* bolt : qAsConst(bolts)) {
            if (Layer* layer = bolt->layer())
                layer->removeBolt(bolt);
            bolt->destroy();
            delete bolt;
        }
        return;
    }
    GraphUtils::deleteNodes(Layer::layersToNodes(Layer::layersUsedInList(nodes)));
}

} // namespace krel::standard
