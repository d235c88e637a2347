/*
 * Turns a pen drag into a list of samples and two pictures of it: a fitted graphic built by the
 * node's own `drawLine` and the raw path through the samples. A press starts the timer and the
 * list, and each move appends a sample and rebuilds both pictures. The release emits `commitLayer`
 * while the list is still filled, so a slot has to read `strokes()` before it returns. After the
 * emit the overlay listens to the viewport's cache until that reports clean or goes away.
 */
#include "plugins/shapes/pen/virudi_pen_preview_overlay.h"

#include "plugins/shapes/pen/virudi_pen_node.h"
#include "plugins/shapes/pen/virudi_pen_tool.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/parameters/event_code.h"
#include "studio/tools/viewport_mouse_event.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/render/graphic_renderer.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

namespace krel::shapes {

const QByteArray VirudiPenPreviewOverlay::ViewportLayerId = QByteArrayLiteral("krel.plugin.layer.paint_preview");

VirudiPenPreviewOverlay::VirudiPenPreviewOverlay(VirudiPenTool* tool) : ViewportLayer(ViewportLayerId), m_tool(tool)
{
    setIsHidden(true);
    setCoordinateSpace(ViewportSpace);
    setTransformSpace(ViewTransformSpace);
}

VirudiPenPreviewOverlay::~VirudiPenPreviewOverlay()
{
    stopListening();
}

bool VirudiPenPreviewOverlay::isInteractive() const { return true; }
int VirudiPenPreviewOverlay::category() const { return 9; }
Color VirudiPenPreviewOverlay::fillColor() const { return Color(); }

// `m_tool` is a QPointer and reads null once the tool is destroyed, so the layer can outlive its
// tool and then shows the base class's cursor.
QCursor VirudiPenPreviewOverlay::cursor(CursorStyle style) const
{
    return m_tool ? m_tool->cursor(style) : ViewportLayer::cursor(style);
}

void VirudiPenPreviewOverlay::appendSample(ViewportMouseEvent* event, qint32 time)
{
    StrokeData sample;
    const point_d p = event->scenePosition();
    sample.x = p.x;
    sample.y = p.y;
    sample.pressure = event->pressure();
    sample.rotation = event->rotation();
    sample.tiltX = event->tilt().x;
    sample.tiltY = event->tilt().y;
    sample.time = time;
    m_samples.append(sample);
}

// Relies on the last release having emptied `m_samples`, as nothing is cleared here. The first
// sample has time 0, and later times count from this restart.
int VirudiPenPreviewOverlay::mousePressEvent(ViewportMouseEvent* event)
{
    if (!event)
        return NotTaken;
    m_drawing = true;
    m_timer.restart();
    appendSample(event, 0);
    return Taken;
}

// Times wrap about every 4.29 s and are stored signed: 3 s is 3000000000 ns, kept as -1294967296.
// Differences between samples therefore need unsigned 32-bit arithmetic.
int VirudiPenPreviewOverlay::mouseMoveEvent(ViewportMouseEvent* event)
{
    if (!m_drawing || !event)
        return NotTaken;
    // The stored time keeps the low 32 bits of the nanoseconds.
    appendSample(event, qint32(quint32(quint64(m_timer.nsecsElapsed()) & 0xffffffffu)));
    remakePreview();
    return Taken;
}

int VirudiPenPreviewOverlay::mouseReleaseEvent(ViewportMouseEvent* event)
{
    Q_UNUSED(event)
    if (!m_drawing)
        return NotTaken;
    // Has to run before the samples are cleared, because the tool reads them during the emit. The
    // release adds no sample of its own, so the stroke ends at the last move, and a plain click
    // holds a single sample.
    commitStroke();
    m_samples.clear();
    m_preview.clear();
    m_path = QPainterPath();
    requestRedraw(bounds_i());
    m_drawing = false;
    return ReleaseMouse;
}

void VirudiPenPreviewOverlay::remakePreview()
{
    m_preview.clear();
    if (m_samples.size() < 2)
        return;
    const int thickness = m_tool ? m_tool->parameterValue(VirudiPenTool::ThicknessParameter).toInt() : 0;
    // Both figures must match what the committed node draws. A refinement of 20, the tool's
    // default and the fallback here, gives a tolerance of 2.0.
    const double refinement =
        m_tool ? m_tool->parameterValue(VirudiPenTool::RefinementParameter).toDouble() : 20.0;
    QPainterPath path;
    path.moveTo(m_samples.first().x, m_samples.first().y);
    for (int i = 1; i < m_samples.size(); ++i)
        path.lineTo(m_samples[i].x, m_samples[i].y);
    m_path = path;
    VirudiPenNode::drawLine(m_samples, &m_preview, refinement / 10.0, VirudiPenNode::FittedCurves, false,
                            thickness);
    requestRedraw(bounds_i());
}

void VirudiPenPreviewOverlay::paint(QPainter* painter, row_accessor<unsigned char> rows,
                                    const trans_affine& transform, const bounds_d& rect)
{
    if (!painter)
        return;
    // Source mode overwrites the old pixels with transparency, where SourceOver would leave them
    // as they are. Clearing comes before the empty test so that an emptied preview also wipes its
    // last picture.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(painter->clipBoundingRect(), Qt::transparent);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_preview.isEmpty())
        return;
    GraphicRenderer renderer;
    renderer.setFormat(RGBA8);
    if (Settings* settings = core::settings())
        renderer.setMaterial(settings->material());
    renderer.render_pre(rows, &m_preview, transform, rect);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QBrush(Qt::cyan), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // QTransform takes its terms as m11, m12, m21, m22, dx, dy, hence `shy` before `shx`. Mapping
    // the path instead of the painter keeps this transform from scaling the 2.0 wide pen.
    const QTransform t(transform.sx, transform.shy, transform.shx, transform.sy, transform.tx, transform.ty);
    painter->drawPath(t.map(m_path));
}

void VirudiPenPreviewOverlay::commitStroke()
{
    emit commitLayer(this);
    // Drops a wait left over from an earlier stroke, so the overlay is not registered twice.
    // Registering after the emit means that events sent while the slot runs cannot end the new
    // wait.
    stopListening();
    if (SceneCache* watched = cache()) {
        watched->addEventListener(this, QByteArrayLiteral("BrushPreviewLayer"));
        m_listenedCache = watched;
        m_listening = true;
    }
}

// Unregisters from the remembered cache instead of asking `cache()` again, so it is the same
// object the listener was added to. A repeated call does nothing, since both fields are reset.
void VirudiPenPreviewOverlay::stopListening()
{
    if (m_listening && m_listenedCache)
        m_listenedCache->removeEventListener(this);
    m_listenedCache = nullptr;
    m_listening = false;
}

void VirudiPenPreviewOverlay::receiveEvent(int code, void* sender, void* a, void* b)
{
    ViewportLayer::receiveEvent(code, sender, a, b);
    // The sender arrives as a bare `void*`, so the cache is cast to its AbstractParameterModel
    // base before comparing. With several bases, the address of that part can differ from the
    // address of the cache itself.
    if (!m_listening || !m_listenedCache || sender != static_cast<AbstractParameterModel*>(m_listenedCache))
        return;
    if (code == CacheClean) {
        stopListening();
        // A new stroke may have begun meanwhile: its preview stays.
        if (!m_drawing)
            m_preview.clear();
        requestRedraw(bounds_i());
    } else if (code == CacheDeleted || code == ModelWillBeDestroyed) {
        // The cache is going: it must not be touched again.
        m_listenedCache = nullptr;
        m_listening = false;
    }
}

void VirudiPenPreviewOverlay::fitToScene()
{
    if (!viewport())
        return;
    const bounds_d b = sceneBounds();
    // Fractions are cut off, not rounded: a scene 1920.7 wide gives a layer 1920 wide.
    resize(size_i(detail::truncToInt(b.x2 - b.x1), detail::truncToInt(b.y2 - b.y1)));
}

void VirudiPenPreviewOverlay::addedToViewport(ViewportController* controller)
{
    ViewportLayer::addedToViewport(controller);
    fitToScene();
}

void VirudiPenPreviewOverlay::removedFromViewport(ViewportController* controller)
{
    stopListening();
    ViewportLayer::removedFromViewport(controller);
}

void VirudiPenPreviewOverlay::sceneBoundsDidChange(const bounds_d& bounds)
{
    ViewportLayer::sceneBoundsDidChange(bounds);
    fitToScene();
}

void VirudiPenPreviewOverlay::viewportWasZoomed() {}
void VirudiPenPreviewOverlay::enterEvent(ViewportMouseEvent*) {}
void VirudiPenPreviewOverlay::leaveEvent() {}
void VirudiPenPreviewOverlay::updateTool() {}

} // namespace krel::shapes
