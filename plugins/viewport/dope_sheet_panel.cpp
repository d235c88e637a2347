/*
 * Lays keys out on a grid of parameter rows and frames, and turns mouse and key presses into edits
 * of the tracks. keyPosition and its inverse frameAt hold the horizontal geometry, so painting,
 * hit testing and dragging agree. A press stores the key found by keyAt, moves change only a
 * previewed frame, and the release writes the track once through moveKey. The rows are read afresh
 * on each call, so selectedRow looks the stored key up again before an edit.
 */
#include "plugins/viewport/dope_sheet_panel.h"
#include "studio/core/core.h"

#include "studio/gui/krel_core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/graph/node.h"
#include "studio/parameters/track.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace krel {
namespace viewport {

const QByteArray DopeSheetPanel::PanelId = QByteArrayLiteral("krel.panel.dope-sheet");

namespace {

// The callers test the result for null; without a controller the ruler runs from frame 0 to 1.
CacheController* dopeSheetController()
{
    return core::controller();
}

// Within this many pixels of a key's centre a press takes the key.
constexpr int KeyReach = 6;

// A tick every so many frames, so that labels stay apart.
int tickStep(double pixelsPerFrame)
{
    // Takes the first step whose ticks are at least 40 pixels apart, the width of a label's box in
    // paintEvent. At 3 pixels per frame a step of 10 gives only 30 pixels, so the step is 20.
    for (int step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000})
        if (step * pixelsPerFrame >= 40.0)
            return step;
    return 100000;
}

// The radius runs from the centre to a corner: the radius 5 used for keys keeps the shape just
// inside KeyReach.
QPainterPath diamond(const QPointF& centre, double radius)
{
    QPainterPath path;
    path.moveTo(centre.x(), centre.y() - radius);
    path.lineTo(centre.x() + radius, centre.y());
    path.lineTo(centre.x(), centre.y() + radius);
    path.lineTo(centre.x() - radius, centre.y());
    path.closeSubpath();
    return path;
}

} // namespace

DopeSheetView::DopeSheetView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("krel.dope_sheet.view"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(NameWidth + 120, RulerHeight + RowHeight);
}

double DopeSheetView::firstFrame() const
{
    CacheController* controller = dopeSheetController();
    return controller ? controller->firstFrame() : 0.0;
}

double DopeSheetView::lastFrame() const
{
    CacheController* controller = dopeSheetController();
    const double last = controller ? controller->lastFrame() : 0.0;
    // keyPosition and paintEvent divide by the span, so it must not be zero: a range of 5 to 5
    // becomes 5 to 6.
    return std::max(last, firstFrame() + 1.0);
}

QPoint DopeSheetView::keyPosition(int row, double frame) const
{
    const double span = lastFrame() - firstFrame();
    const double width = std::max(1, this->width() - NameWidth - 2 * Margin);
    // In a view 580 pixels wide the frame area has 580 - 160 - 20 = 400 pixels, so over frames 0
    // to 100 frame 25 lands at 170 + 100 = 270. Frames outside the range are not clamped.
    const double x = NameWidth + Margin + (frame - firstFrame()) * width / span;
    return QPoint(int(std::lround(x)), RulerHeight + row * RowHeight + RowHeight / 2);
}

double DopeSheetView::frameAt(int x) const
{
    const double span = lastFrame() - firstFrame();
    // The lower limit of 1 keeps the division below valid in a view too narrow for any frame area.
    const double width = std::max(1, this->width() - NameWidth - 2 * Margin);
    const double frame = firstFrame() + (x - NameWidth - Margin) * span / width;
    // A drag past either end stops at that end of the range. In the example of keyPosition, x =
    // 271 gives 25.25 and so frame 25.
    return std::clamp(std::round(frame), firstFrame(), lastFrame());
}

int DopeSheetView::rowAt(int y) const
{
    // Integer division rounds towards zero, so without this test a press on the ruler would count
    // as row 0.
    if (y < RulerHeight)
        return -1;
    // May lie past the last row; callers compare it with the number of rows.
    return (y - RulerHeight) / RowHeight;
}

bool DopeSheetView::keyAt(const QPoint& point, int* row, double* frame) const
{
    const QVector<KeyedParameter> all = rows();
    const int at = rowAt(point.y());
    if (at < 0 || at >= all.size() || point.x() < NameWidth)
        return false;
    const KeyedParameter& shown = all.at(at);
    // Starting one past the reach lets only keys 0 to 6 pixels away win, and the outputs stay
    // untouched otherwise. Only horizontal distance counts, and of two keys equally near the
    // earlier one is taken, as the frames ascend.
    int best = KeyReach + 1;
    for (double key : keyFramesOf(shown.node->parameterTrack(shown.id))) {
        const int distance = std::abs(keyPosition(at, key).x() - point.x());
        if (distance < best) {
            best = distance;
            *frame = key;
        }
    }
    if (best > KeyReach)
        return false;
    *row = at;
    return true;
}

int DopeSheetView::selectedRow() const
{
    if (!m_selected.node)
        return -1;
    // Matches by node and id, not by label, so renaming a node keeps its key selected. Gives -1
    // once the parameter is no longer listed.
    return int(rows().indexOf(m_selected));
}

bool DopeSheetView::deleteSelectedKey()
{
    const int row = selectedRow();
    if (row < 0)
        return false;
    const KeyedParameter target = rows().at(row);
    const double frame = m_selectedFrame;
    // Cleared even if the key has meanwhile left that frame, for example through an undo:
    // removeKey then returns false, and the next Delete stops at the row test.
    m_selected = KeyedParameter();
    const bool removed = removeKey(target.node, target.id, frame);
    update();
    return removed;
}

void DopeSheetView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), QColor(48, 50, 56));
    painter.fillRect(QRect(0, 0, width(), RulerHeight), QColor(36, 38, 42));

    // The ruler: ticks with frame numbers across the scene's range.
    const double first = firstFrame();
    const double last = lastFrame();
    // The same width as in keyPosition, so the step is chosen for the spacing the ticks really
    // get.
    const double pixelsPerFrame = double(std::max(1, width() - NameWidth - 2 * Margin)) / (last - first);
    const int step = tickStep(pixelsPerFrame);
    painter.setPen(QColor(170, 170, 170));
    QFont small = font();
    small.setPixelSize(10);
    painter.setFont(small);
    // Starts at the first multiple of the step within the range: frames 7 to 50 with a step of 10
    // give ticks at 10, 20, 30, 40 and 50.
    for (double frame = std::ceil(first / step) * step; frame <= last; frame += step) {
        const int x = keyPosition(0, frame).x();
        painter.drawLine(x, RulerHeight - 6, x, RulerHeight - 1);
        painter.drawText(QRect(x - 20, 2, 40, RulerHeight - 9), Qt::AlignCenter, QString::number(frame));
    }

    // One row per keyed parameter.
    const QVector<KeyedParameter> all = rows();
    const KeyedParameter chosen = ChosenParameter::instance()->resolve(all);
    const int selectedAt = int(all.indexOf(m_selected));
    QFont names = font();
    names.setPixelSize(12);
    painter.setFont(names);
    for (int row = 0; row < all.size(); ++row) {
        const KeyedParameter& shown = all.at(row);
        const QRect band(0, RulerHeight + row * RowHeight, width(), RowHeight);
        painter.fillRect(band, row % 2 ? QColor(52, 54, 60) : QColor(58, 60, 66));
        if (shown == chosen)
            painter.fillRect(QRect(0, band.top(), NameWidth, RowHeight), QColor(70, 90, 130));
        painter.setPen(QColor(225, 225, 225));
        painter.drawText(QRect(6, band.top(), NameWidth - 10, RowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(shown.label, Qt::ElideRight, NameWidth - 10));
        painter.setRenderHint(QPainter::Antialiasing, true);
        // A key outside the scene's frame range would land on the names or
        // past the edge: keys are drawn in the frame area only.
        painter.setClipRect(QRect(NameWidth + 1, band.top(), std::max(0, width() - NameWidth - 1), RowHeight));
        for (double key : keyFramesOf(shown.node->parameterTrack(shown.id))) {
            const bool selected = row == selectedAt && key == m_selectedFrame;
            // While dragging, only the drawn diamond follows the pointer; the track keeps its key
            // at the old frame until the release.
            const double at = selected && m_dragging && m_moved ? m_dragFrame : key;
            painter.setPen(QPen(QColor(20, 20, 20), 1.0));
            painter.setBrush(selected ? QColor(255, 200, 40) : QColor(200, 200, 200));
            painter.drawPath(diamond(keyPosition(row, at), 5.0));
        }
        painter.setClipping(false);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    // The name column's edge and the current frame.
    painter.setPen(QColor(30, 30, 30));
    painter.drawLine(NameWidth, 0, NameWidth, height());
    if (CacheController* controller = dopeSheetController()) {
        const double current = controller->requestedFrame();
        // keyPosition does not clamp, so a frame outside the range would put the line over the
        // names or past the edge.
        if (current >= first && current <= last) {
            const int x = keyPosition(0, current).x();
            painter.setPen(QPen(QColor(230, 60, 50), 1.0));
            painter.drawLine(x, 0, x, height());
        }
    }
}

void DopeSheetView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // keyAt reads its own list, yet its row is used as an index into this one: choosing a
    // parameter must not change which parameters are listed.
    const QVector<KeyedParameter> all = rows();
    const int row = rowAt(event->pos().y());
    // A press anywhere in the row chooses its parameter, with or without a key under it.
    if (row >= 0 && row < all.size())
        ChosenParameter::instance()->choose(all.at(row));
    int keyRow = -1;
    double frame = 0.0;
    if (keyAt(event->pos(), &keyRow, &frame)) {
        m_selected = all.at(keyRow);
        m_selectedFrame = frame;
        m_dragging = true;
        m_moved = false;
        m_pressPosition = event->pos();
        m_dragFrame = frame;
        if (CacheController* controller = dopeSheetController())
            controller->gotoFrame(frame);
    } else {
        m_selected = KeyedParameter();
        m_dragging = false;
    }
    update();
}

void DopeSheetView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // A click a little off the key's centre must not move it.
    if (!m_moved && (event->pos() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // Stays set until the next press, so a pointer brought back near its start still moves the
    // key. Dropped on its old frame, the key is left alone by the release.
    m_moved = true;
    m_dragFrame = frameAt(event->pos().x());
    update();
}

void DopeSheetView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    if (!m_moved) {
        update();
        return;
    }
    // Looked up again because the selection or the tracks may have changed during the drag; at -1
    // the drag ends without an edit.
    const int row = selectedRow();
    const double to = frameAt(event->pos().x());
    if (row >= 0 && to != m_selectedFrame) {
        const KeyedParameter target = rows().at(row);
        // The selected frame follows only a move that was made, so that a later Delete looks where
        // the key is.
        if (moveKey(target.node, target.id, m_selectedFrame, to))
            m_selectedFrame = to;
    }
    update();
}

void DopeSheetView::keyPressEvent(QKeyEvent* event)
{
    // The key is taken only when a key was really removed; otherwise it goes on to the base class.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && deleteSelectedKey()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- DopeSheetPanel ----

DopeSheetPanel::DopeSheetPanel(QWidget* parent) : KeyPanel(PanelId, parent)
{
    m_view = new DopeSheetView(this);
    setPanelWidget(m_view);
    setFocusProxy(m_view);
}

bool DopeSheetPanel::panelKeyPress(QKeyEvent* event)
{
    // Covers Delete strokes that reach the panel rather than the view.
    if (event && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_view
        && m_view->deleteSelectedKey())
        return true;
    return KeyPanel::panelKeyPress(event);
}

void DopeSheetPanel::refresh()
{
    // The view keeps no copy of the rows, so a repaint is enough to show any change.
    if (m_view)
        m_view->update();
}

} // namespace viewport
} // namespace krel
