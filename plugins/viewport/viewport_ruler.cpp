#include "plugins/viewport/viewport_ruler.h"

#include "plugins/viewport/viewport_canvas.h"

#include "studio/document/viewport_guide.h"
#include "studio/viewport/viewport_controller.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <vector>

namespace krel {
namespace viewport {

namespace {

// Labels are this much apart at least, besides their own width.
const int kLabelGap = 8;
const int kMinimumLabelSpacing = 40;
// Minor ticks closer than this are left out.
const double kMinimumMinorSpacing = 5.0;
// Beyond this a tick's index no longer counts in whole steps.
const double kLargestTickIndex = 1e12;
const int kLabelPixelSize = 9;

// The mantissa (1, 2 or 5) of a step of the 1-2-5 sequence.
int mantissaOf(double step)
{
    const double m = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return m < 1.5 ? 1 : (m < 3.5 ? 2 : 5);
}

// Decimals a label of the step needs: none for whole steps.
int decimalsFor(double step)
{
    return step >= 1.0 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
}

QString labelText(double value, double step)
{
    // The tick at zero may come out as a tiny negative from the division.
    if (std::fabs(value) < step * 1e-6)
        value = 0.0;
    return QString::number(value, 'f', decimalsFor(step));
}

QFont labelFont(const QFont& base)
{
    QFont font(base);
    font.setPixelSize(kLabelPixelSize);
    return font;
}

} // namespace

QMimeData* makeGuideDragData(bool vertical)
{
    auto* mime = new QMimeData();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(vertical ? 1 : 0);
    mime->setData(ViewportGuide::GuideDragMime, bytes);
    return mime;
}

ViewportRuler::ViewportRuler(Qt::Orientation orientation, ViewportCanvas* canvas, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_canvas(canvas), m_watched(canvas)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(Thickness);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::SplitVCursor);
    } else {
        setFixedWidth(Thickness);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setCursor(Qt::SplitHCursor);
    }
    if (!canvas)
        return;
    // The canvas moving or resizing moves the view under the ruler.
    canvas->installEventFilter(this);
    if (ViewportController* c = canvas->controller()) {
        const auto follow = [this] { update(); };
        connect(c, &ViewportController::scaleWasSet, this, follow);
        connect(c, &ViewportController::offsetWasSet, this, follow);
        connect(c, &ViewportController::sceneBoundsChanged, this, follow);
        connect(c, &ViewportController::contentChanged, this, follow);
    }
}

ViewportRuler::~ViewportRuler() = default;

Qt::Orientation ViewportRuler::orientation() const { return m_orientation; }
bool ViewportRuler::pullsVerticalGuides() const { return m_orientation == Qt::Vertical; }

QSize ViewportRuler::sizeHint() const { return QSize(Thickness, Thickness); }
QSize ViewportRuler::minimumSizeHint() const { return QSize(Thickness, Thickness); }

bool ViewportRuler::mapping(double* scale, double* shift) const
{
    ViewportController* c = m_canvas ? m_canvas->controller() : nullptr;
    if (!c || !c->cache())
        return false;
    // Guides are placed through the shown scene's hierarchy and the view,
    // so the marks are too: a guide dropped at a mark lies at its value.
    const trans_affine t = c->hierarchyTransform() * c->transform();
    const QPoint origin = mapFromGlobal(m_canvas->mapToGlobal(QPoint(0, 0)));
    const bool across = m_orientation == Qt::Horizontal;
    const double s = across ? t.sx : t.sy;
    const double o = (across ? t.tx : t.ty) + (across ? origin.x() : origin.y());
    if (!std::isfinite(s) || !std::isfinite(o) || s <= 0.0)
        return false;
    *scale = s;
    *shift = o;
    return true;
}

double ViewportRuler::majorStepFor(double scale, double first, double last) const
{
    const QFontMetrics metrics(labelFont(font()));
    // The smallest step whose labels fit between their ticks: the labels
    // at both ends of the ruler are the widest for that step.
    int exponent = int(std::floor(std::log10(kMinimumLabelSpacing / scale)));
    for (int tries = 0; tries < 40; ++tries, ++exponent) {
        for (int m : {1, 2, 5}) {
            const double step = m * std::pow(10.0, exponent);
            const int widest = std::max(metrics.horizontalAdvance(labelText(std::floor(first / step) * step, step)),
                                        metrics.horizontalAdvance(labelText(std::ceil(last / step) * step, step)));
            if (step * scale >= std::max(kMinimumLabelSpacing, widest + kLabelGap))
                return step;
        }
    }
    return 0.0;
}

double ViewportRuler::majorStep() const
{
    double scale = 0.0;
    double shift = 0.0;
    if (!mapping(&scale, &shift))
        return 0.0;
    const double length = m_orientation == Qt::Horizontal ? width() : height();
    return majorStepFor(scale, -shift / scale, (length - shift) / scale);
}

QString ViewportRuler::label(double value) const
{
    const double step = majorStep();
    return step > 0.0 ? labelText(value, step) : QString();
}

QVector<ViewportRuler::Tick> ViewportRuler::ticks() const
{
    QVector<Tick> result;
    double scale = 0.0;
    double shift = 0.0;
    if (!mapping(&scale, &shift))
        return result;
    const double length = m_orientation == Qt::Horizontal ? width() : height();
    const double first = -shift / scale;
    const double last = (length - shift) / scale;
    const double step = majorStepFor(scale, first, last);
    if (step <= 0.0)
        return result;
    // Minor ticks split a step into tens, fifths or halves of a 1, quarters
    // or halves of a 2, fifths of a 5: the finest that keeps them apart.
    static const std::vector<int> kDivisions[] = {{10, 5, 2}, {4, 2}, {5}};
    const int mantissa = mantissaOf(step);
    int divisions = 1;
    for (int candidate : kDivisions[mantissa == 1 ? 0 : (mantissa == 2 ? 1 : 2)]) {
        if (step / candidate * scale >= kMinimumMinorSpacing) {
            divisions = candidate;
            break;
        }
    }
    const double minor = step / divisions;
    const double from = std::ceil(first / minor);
    const double to = std::floor(last / minor);
    if (std::fabs(from) > kLargestTickIndex || std::fabs(to) > kLargestTickIndex || to - from > length + 2)
        return result;
    for (double i = from; i <= to; i += 1.0) {
        const long long index = (long long)i;
        Tick tick;
        tick.value = i * step / divisions;
        tick.position = tick.value * scale + shift;
        tick.major = index % divisions == 0;
        result.append(tick);
    }
    return result;
}

void ViewportRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.window());
    const bool across = m_orientation == Qt::Horizontal;
    // The edge against the canvas.
    painter.setPen(colours.color(QPalette::Mid));
    if (across)
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    else
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);

    const QVector<Tick> marks = ticks();
    if (marks.isEmpty())
        return;
    const double step = majorStep();
    painter.setFont(labelFont(font()));
    const QFontMetrics metrics(painter.font());
    painter.setPen(colours.color(QPalette::WindowText));
    for (const Tick& tick : marks) {
        const int at = int(std::floor(tick.position));
        // Major ticks cross the ruler; minor ones stand at the canvas edge.
        const int reach = tick.major ? Thickness : Thickness / 4;
        if (across)
            painter.drawLine(at, Thickness - reach, at, Thickness - 1);
        else
            painter.drawLine(Thickness - reach, at, Thickness - 1, at);
        if (!tick.major)
            continue;
        const QString text = labelText(tick.value, step);
        if (across) {
            painter.drawText(at + 2, metrics.ascent(), text);
        } else {
            // Read from below, beside the tick.
            painter.save();
            painter.translate(metrics.ascent(), at + 2 + metrics.horizontalAdvance(text));
            painter.rotate(-90);
            painter.drawText(0, 0, text);
            painter.restore();
        }
    }
}

void ViewportRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressAt = event->pos();
    event->accept();
}

void ViewportRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if ((event->pos() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressed = false;
    startGuideDrag();
}

void ViewportRuler::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void ViewportRuler::startGuideDrag()
{
    // The canvas's drop handling makes, moves and places the guide; the
    // drag only carries what kind of guide it is. Qt deletes the drag.
    auto* drag = new QDrag(this);
    drag->setMimeData(makeGuideDragData(pullsVerticalGuides()));
    drag->exec(Qt::CopyAction);
}

bool ViewportRuler::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by address only: the canvas reports its focus leaving while
    // it is being destroyed, when it is no longer a canvas.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched == m_watched)
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace viewport
} // namespace krel
