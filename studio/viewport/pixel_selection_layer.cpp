/*
 * Fills an area with a moving brush pattern and lets it show only on the outline of the scene's
 * pixel selection. Scene events and view changes just raise needsRebuild; the next paint then has
 * remakeMask draw the selection into a grey raster in viewport pixels, which edgeFilter turns into
 * the outline. A timer, running while there is a selection, steps the phase and asks for a redraw
 * that reuses the finished mask. The layer has to stop listening to a scene before either of them
 * goes.
 */
#include "studio/viewport/pixel_selection_layer.h"

#include "studio/core/core.h"
#include "studio/core/settings.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/row_strips.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/raster/raster.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <limits>

namespace krel {

const QByteArray PixelSelectionLayer::TypeName = QByteArrayLiteral("krel.layer.pixel_selection");

namespace {

// The minimum corner is the largest int and the maximum corner the smallest, which is written as a
// subtraction because 2147483648 does not fit an int.
const bounds_i kPixelLayerInvalid(2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1);
// In milliseconds. The phase takes ten values, so one round lasts 1.2 seconds.
const int kAntsInterval = 120;

// Inverted bounds stand for having no mask area; paint relies on isValid refusing them.
bounds_d emptyMaskBounds()
{
    const double m = std::numeric_limits<double>::max();
    return bounds_d(m, m, -m, -m);
}

QBrush antsBrush()
{
    if (Settings* s = core::settings())
        return s->marchingAntsBrush();
    // Without the application's settings: the same idea in plain black and
    // white diagonals.
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    // The sum wraps at 8, the size of the tile, so the stripes join across tiles: (3, 0) is black,
    // (4, 0) white, and (4, 4) black again because 8 % 8 is 0.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tile.setPixel(x, y, ((x + y) % 8) < 4 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return QBrush(tile);
}

} // namespace

// Owns the timer and the mask, while the scene is only borrowed. The mask holds the outline, not
// the filled selection, and its top left pixel lies at the minimum corner of maskBounds.
struct PixelSelectionLayer::Impl
{
    QTimer* timer = nullptr;
    bounds_d maskBounds = emptyMaskBounds();
    Raster* mask = nullptr;
    double phase = 0.0;
    bool needsRebuild = true;
    // The scene this layer listens to.
    Scene* listened = nullptr;
};

PixelSelectionLayer::PixelSelectionLayer(QObject* parent)
    : ViewportLayer(TypeName, parent), d(std::make_unique<Impl>())
{
    // Has no parent, so the destructor must delete it.
    d->timer = new QTimer();
    d->timer->setInterval(kAntsInterval);
    connect(d->timer, &QTimer::timeout, this, &PixelSelectionLayer::nextFrame);
    setIsHidden(true);
}

PixelSelectionLayer::~PixelSelectionLayer()
{
    if (d->listened)
        d->listened->removeEventListener(this);
    delete d->mask;
    delete d->timer;
}

void PixelSelectionLayer::init()
{
    ViewportLayer::init();
    // Switched on only in the pixel mode, so that other work never pays for
    // its picture. The mode only announces changes: a viewport made while
    // the pixel mode is on starts from it.
    SelectionManager* selection = ViewportController::selectionManager();
    selectionModeChanged(selection ? selection->selectionMode() : Component(0));
    if (selection)
        connect(selection, &SelectionManager::selectionModeChanged, this, &PixelSelectionLayer::selectionModeChanged);
}

void PixelSelectionLayer::selectionModeChanged(Component mode)
{
    setEnabled(int(mode) == PixelSelectionMode);
}

int PixelSelectionLayer::category() const { return 6; }

void PixelSelectionLayer::viewportSceneWillChange(Scene* scene, SceneCache*)
{
    // Releases both the scene named here and the remembered one, in case they differ.
    if (scene)
        scene->removeEventListener(this);
    if (d->listened && d->listened != scene)
        d->listened->removeEventListener(this);
    d->listened = nullptr;
}

// Keeps the timer running only while there is something to animate; a null scene stops it. On a
// running timer, start begins the interval afresh.
void PixelSelectionLayer::followSelection(Scene* scene)
{
    if (scene && scene->hasPixelSelection())
        d->timer->start(kAntsInterval);
    else
        d->timer->stop();
}

void PixelSelectionLayer::viewportSceneDidChange(Scene* scene, SceneCache*)
{
    if (!scene)
        return;
    scene->addEventListener(this, QByteArrayLiteral("PixelSelectionLayer"));
    d->listened = scene;
    d->needsRebuild = true;
    followSelection(scene);
    requestRedraw(kPixelLayerInvalid);
}

void PixelSelectionLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    ViewportLayer::receiveEvent(code, sender, a, b);
    if (code != PixelSelectionChanged)
        return;
    d->needsRebuild = true;
    followSelection(viewport() ? rootScene() : nullptr);
    requestRedraw(kPixelLayerInvalid);
}

// Only raises the flag, so several moves between two paints cost one rebuild. Without a selection
// there is no outline that could be out of place.
void PixelSelectionLayer::viewportWasOffset()
{
    Scene* root = viewport() ? rootScene() : nullptr;
    if (root && root->hasPixelSelection())
        d->needsRebuild = true;
}

void PixelSelectionLayer::viewportWasZoomed() { viewportWasOffset(); }
void PixelSelectionLayer::viewportWasResized() { viewportWasOffset(); }

void PixelSelectionLayer::nextFrame()
{
    // Runs 0, -1 and so on down to -9, then returns to 0.
    d->phase -= 1.0;
    if (d->phase <= -10.0)
        d->phase = 0.0;
    requestRedraw(kPixelLayerInvalid);
}

// The two rasters must be separate, since each sum reads neighbours that a shared one would
// already have overwritten. With a mask of 0 and 255, a pixel deep inside sums to 0, one just
// outside a straight edge to 255, and one just inside it to -1020 + 765 = -255, which is stored as
// 1. The outline therefore shows on the unselected side. Empty or unequal sizes leave the edges
// untouched.
void PixelSelectionLayer::edgeFilter(const Raster& mask, Raster& edges)
{
    const int w = int(mask.width());
    const int h = int(mask.height());
    if (w <= 0 || h <= 0 || int(edges.width()) != w || int(edges.height()) != h || !mask.pixelData()
        || !edges.pixelData())
        return;
    const unsigned char* m = mask.pixelData();
    unsigned char* e = edges.pixelData();
    const std::int64_t ms = mask.scanWidth();
    const std::int64_t es = edges.scanWidth();
    // Each strip writes its own rows of the edges and only reads the mask, so strips can run side
    // by side.
    forEachRowStrip(w, h, [&](int top, int end) {
        for (int y = top; y < end; ++y) {
            const unsigned char* row = m + y * ms;
            const unsigned char* up = y > 0 ? row - ms : nullptr;
            const unsigned char* down = y + 1 < h ? row + ms : nullptr;
            unsigned char* out = e + y * es;
            for (int x = 0; x < w; ++x) {
                float sum = -4.0f * float(row[x]);
                if (x > 0)
                    sum += float(row[x - 1]);
                if (x + 1 < w)
                    sum += float(row[x + 1]);
                if (up)
                    sum += float(up[x]);
                if (down)
                    sum += float(down[x]);
                // Goes through int because converting a negative float straight to an unsigned
                // type is undefined. A pixel outside with two selected neighbours sums to 510 and
                // keeps 254.
                out[x] = static_cast<unsigned char>(static_cast<unsigned int>(int(sum)) & 0xFFu);
            }
        }
    });
}

void PixelSelectionLayer::remakeMask()
{
    // Lowered before the early returns, so an empty result is not worked out again on every
    // animation step.
    d->needsRebuild = false;
    Scene* root = viewport() ? rootScene() : nullptr;
    auto dropMask = [this] {
        delete d->mask;
        d->mask = nullptr;
        d->maskBounds = emptyMaskBounds();
    };
    if (!root || !root->hasPixelSelection()) {
        dropMask();
        return;
    }
    const trans_affine t = sceneTransform();
    bounds_i s = root->pixelSelectionBounds();
    // Leaves three scene units of room on each side for the outline, which falls on unselected
    // pixels. Drawing at (3, 3) below makes up for this shift.
    if (s.isValid())
        s = bounds_i(s.x1 - 3, s.y1 - 3, s.x2 + 3, s.y2 + 3);
    else
        s = kPixelLayerInvalid;
    const bounds_i b = t.mapBounds(s);
    const bounds_i shown = viewportBounds();
    if (!b.isValid() || !shown.isValid() || !b.intersects(shown)) {
        dropMask();
        return;
    }
    // The mask reaches three pixels past the view on every side: where a
    // selection runs on past the view, the cut lies outside it and draws no
    // outline along the view's border.
    const bounds_i v(shown.x1 - 3, shown.y1 - 3, shown.x2 + 3, shown.y2 + 3);
    d->maskBounds = bounds_d(std::max(b.x1, v.x1), std::max(b.y1, v.y1), std::min(b.x2, v.x2), std::min(b.y2, v.y2));
    const int w = int(d->maskBounds.x2 - d->maskBounds.x1);
    const int h = int(d->maskBounds.y2 - d->maskBounds.y1);
    if (w <= 0 || h <= 0) {
        dropMask();
        return;
    }
    Color black;
    black.fromQColor(QColor(0, 0, 0, 0));
    auto* m = new Raster(unsigned(w), unsigned(h), Gray8, black);
    m->position = point_d(d->maskBounds.x1, d->maskBounds.y1);
    if (m->pixelData()) {
        for (int y = 0; y < h; ++y)
            std::memset(m->pixelData() + std::int64_t(y) * m->scanWidth(), 0, std::size_t(w));
    }
    Raster* p = root->pixelSelection();
    // The painter draws on mi but the loops below read m, so this depends on toQImage giving an
    // image over m's own pixels. A second copy of mi alive while painting would make Qt detach it,
    // and m would stay empty.
    QImage mi = m->toQImage();
    QImage pi = p ? static_cast<const Raster*>(p)->toQImage() : QImage();
    if (mi.isNull() || pi.isNull()) {
        delete m;
        return;
    }
    {
        QPainter painter(&mi);
        // Set while the painter has no transform yet, so it counts in mask pixels. It keeps a
        // border of two pixels at 0: for a selection that runs past the left of the view, drawing
        // starts at column 2, one pixel outside the view, and the outline falls on column 1, still
        // out of sight.
        painter.setClipRect(QRect(2, 2, w - 4, h - 4), Qt::ReplaceClip);
        // Where the mapped selection starts before the mask does, the drawing moves back by the
        // part cut off: b.x1 at -86 and v.x1 at -3 give -83.
        const double dx = b.x1 < v.x1 ? double(b.x1 - v.x1) : 0.0;
        const double dy = b.y1 < v.y1 ? double(b.y1 - v.y1) : 0.0;
        painter.setTransform(QTransform(t.sx, t.shy, t.shx, t.sy, dx, dy));
        // At zoom 2 without an offset, a selection starting at scene x 10 has b.x1 at 14. Its
        // first pixel is drawn at 6 in the mask, which is 20 in the viewport, as it should be.
        painter.drawImage(QPointF(3, 3), pi);
    }
    for (int y = 0; y < h; ++y) {
        unsigned char* row = m->pixelData() + std::int64_t(y) * m->scanWidth();
        // A grey such as 40 becomes 255, so the filter meets only two levels and leaves no stray
        // values inside the selection.
        for (int x = 0; x < w; ++x)
            row[x] = row[x] ? 255 : 0;
    }
    auto* e = new Raster(unsigned(w), unsigned(h), Gray8, black);
    e->position = m->position;
    if (e->pixelData()) {
        for (int y = 0; y < h; ++y)
            std::memset(e->pixelData() + std::int64_t(y) * e->scanWidth(), 0, std::size_t(w));
    }
    edgeFilter(*m, *e);
    delete m;
    delete d->mask;
    d->mask = e;
}

// The brush first fills the whole mask rectangle through the painter, then the loop scales those
// pixels through rows, so both must address the same buffer. Other content in that rectangle would
// be scaled away too.
void PixelSelectionLayer::paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine&,
                                const bounds_d&)
{
    if (d->needsRebuild)
        remakeMask();
    Scene* root = viewport() ? rootScene() : nullptr;
    if (!root || !d->maskBounds.isValid())
        return;
    const int x1 = int(std::floor(d->maskBounds.x1));
    const int y1 = int(std::floor(d->maskBounds.y1));
    const int x2 = int(std::ceil(d->maskBounds.x2));
    const int y2 = int(std::ceil(d->maskBounds.y2));
    QBrush brush = antsBrush();
    // A phase of -3 moves the pattern three pixels right and three up.
    brush.setTransform(QTransform::fromTranslate(-d->phase, d->phase));
    painter->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), brush);
    if (!d->mask || !d->mask->pixelData())
        return;
    // The ants stay only where the outline is, weighted by it.
    const int w = std::min<int>(x2 - x1, int(d->mask->width()));
    const int h = std::min<int>(y2 - y1, int(d->mask->height()));
    for (int j = 0; j < h; ++j) {
        const int y = y1 + j;
        // The mask can start outside the view: with y1 at -3, its first three rows are skipped.
        if (y < 0 || y >= int(rows.height()))
            continue;
        const unsigned char* m = d->mask->pixelData() + std::int64_t(j) * d->mask->scanWidth();
        unsigned char* row = rows.row_ptr(y);
        for (int i = 0; i < w; ++i) {
            const int x = x1 + i;
            if (x < 0 || x >= int(rows.width()))
                continue;
            unsigned char* px = row + std::int64_t(x) * 4;
            // The colours shrink by the same value that becomes the alpha. 255 keeps the brush
            // colour, 0 clears the pixel, and the 1 found on the inner side turns 200 into 0.
            const double f = m[i] / 255.0;
            px[0] = static_cast<unsigned char>(int(px[0] * f));
            px[1] = static_cast<unsigned char>(int(px[1] * f));
            px[2] = static_cast<unsigned char>(int(px[2] * f));
            px[3] = m[i];
        }
    }
}

double PixelSelectionLayer::phase() const { return d->phase; }
// Still owned by the layer: a rebuild deletes it, so callers must not keep the pointer. Null while
// there is no outline.
const Raster* PixelSelectionLayer::mask() const { return d->mask; }
bounds_d PixelSelectionLayer::maskBounds() const { return d->maskBounds; }
bool PixelSelectionLayer::needsRebuild() const { return d->needsRebuild; }
bool PixelSelectionLayer::isAnimating() const { return d->timer->isActive(); }

} // namespace krel
