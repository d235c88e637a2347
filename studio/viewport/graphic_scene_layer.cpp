#include "studio/viewport/graphic_scene_layer.h"

#include "studio/core/pool_task.h"
#include "studio/document/scene.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/graphic_size.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/node.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/pixel_format.h"
#include "kernel/raster/raster.h"
#include "kernel/render/graphic_renderer.h"

#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace krel {

const QByteArray GraphicSceneLayer::TypeName = QByteArrayLiteral("krel.layer.vector_scene");

namespace {

const bounds_i kGraphicLayerInvalid(2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1);
const int kWholeSceneDirty = 0x100;
const unsigned int kTransparentBackgroundParameter = 5;
const unsigned int kBackgroundColorParameter = 4;

// Copies between the view's 8-bit rows and rows of 16-bit words, both
// blue, green, red, alpha; `toWide` chooses the direction; `wide` covers
// the view from (x0, y0).
void convertViewRows(row_accessor<unsigned char>& view, row_accessor<unsigned char>& wide, int x0, int y0,
                     bool toWide)
{
    for (unsigned y = 0; y < wide.height(); ++y) {
        unsigned char* v = view.row_ptr(int(y) + y0) + std::size_t(x0) * 4;
        unsigned char* w = wide.row_ptr(int(y));
        for (unsigned x = 0; x < wide.width(); ++x, v += 4, w += 8) {
            for (unsigned c = 0; c < 4; ++c) {
                std::uint16_t word;
                if (toWide) {
                    word = static_cast<std::uint16_t>(v[c] * 257u);
                    std::memcpy(w + 2 * c, &word, 2);
                } else {
                    std::memcpy(&word, w + 2 * c, 2);
                    v[c] = static_cast<unsigned char>((word + 128u) / 257u);
                }
            }
        }
    }
}

// Draws the graphic into the view's rows as the layer always has: 8-bit
// scenes straight into the rows, 16-bit ones at their depth through
// `scratch` over the asked area.
void renderGraphic(GraphicRenderer& renderer, row_accessor<unsigned char>& rows, Graphic* graphic,
                   const trans_affine& transform, const bounds_d& rect, PixelFormat format,
                   std::vector<unsigned char>& scratch)
{
    // The view's rows hold four 8-bit channels; a 16-bit scene (grey
    // included) is drawn at its depth into four 16-bit channels below, and
    // every other scene as four 8-bit channels.
    const bool wide = format == RGBA16 || format == Gray16;
    if (!wide) {
        renderer.setFormat(RGBA8);
        renderer.render_pre(rows, graphic, transform, rect);
        return;
    }
    // The view's 4-byte rows cannot hold those pixels: render into a buffer
    // of four 16-bit channels over the asked area and convert it back for
    // display.
    renderer.setFormat(RGBA16);
    const bool whole = !(rect.x1 < rect.x2) && !(rect.y1 < rect.y2);
    const int x0 = whole ? 0 : std::max(0, int(std::floor(rect.x1)));
    const int y0 = whole ? 0 : std::max(0, int(std::floor(rect.y1)));
    const int x1 = whole ? int(rows.width()) : std::min(int(rows.width()), int(std::ceil(rect.x2)));
    const int y1 = whole ? int(rows.height()) : std::min(int(rows.height()), int(std::ceil(rect.y2)));
    if (x1 <= x0 || y1 <= y0)
        return;
    const unsigned w = unsigned(x1 - x0);
    const unsigned h = unsigned(y1 - y0);
    scratch.resize(std::size_t(w) * h * 8);
    row_accessor<unsigned char> own(scratch.data(), w, h, int(w * 8));
    convertViewRows(rows, own, x0, y0, true);
    renderer.render_pre(own, graphic, transform * trans_affine::translation(-x0, -y0), bounds_d(0, 0, w, h));
    convertViewRows(rows, own, x0, y0, false);
}

// The whole pixels of the clip within the rows, widened by `margin` on each
// side; the whole rows for an unset clip when `unsetIsAll`.
QRect clipPixels(const bounds_d& rect, const row_accessor<unsigned char>& rows, int margin, bool unsetIsAll)
{
    const QRect all(0, 0, int(rows.width()), int(rows.height()));
    if (unsetIsAll && !(rect.x1 < rect.x2) && !(rect.y1 < rect.y2))
        return all;
    if (!(rect.x1 <= rect.x2) || !(rect.y1 <= rect.y2) || (!unsetIsAll && !(rect.x1 < rect.x2 && rect.y1 < rect.y2)))
        return QRect();
    const double limit = 1e9;
    const int x0 = int(std::max(-limit, std::floor(rect.x1))) - margin;
    const int y0 = int(std::max(-limit, std::floor(rect.y1))) - margin;
    const int x1 = int(std::min(limit, std::ceil(rect.x2))) + margin;
    const int y1 = int(std::min(limit, std::ceil(rect.y2))) + margin;
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)) & all;
}

// The pixels a paint over `rect` can change, a pixel wider on each side
// than the clip's whole pixels, within the rows; the whole rows for an unset
// clip.
QRect paintArea(const bounds_d& rect, const row_accessor<unsigned char>& rows)
{
    return clipPixels(rect, rows, 1, true);
}

// The area's pixels, row after row.
void copyOut(const row_accessor<unsigned char>& rows, const QRect& area, std::vector<unsigned char>& out)
{
    const std::size_t line = std::size_t(area.width()) * 4;
    out.resize(line * std::size_t(area.height()));
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(out.data() + line * std::size_t(y), rows.row_ptr(area.y() + y) + std::size_t(area.x()) * 4, line);
}

// `part` of the rows against, or from, the same part of pixels kept over
// `whole`, row after row.
bool samePart(const row_accessor<unsigned char>& rows, const QRect& part, const QRect& whole,
              const std::vector<unsigned char>& kept)
{
    const std::size_t line = std::size_t(whole.width()) * 4;
    if (!whole.contains(part) || kept.size() != line * std::size_t(whole.height()))
        return false;
    const std::size_t bytes = std::size_t(part.width()) * 4;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const unsigned char* from
            = kept.data() + line * std::size_t(y - whole.y()) + std::size_t(part.x() - whole.x()) * 4;
        if (std::memcmp(from, rows.row_ptr(y) + std::size_t(part.x()) * 4, bytes) != 0)
            return false;
    }
    return true;
}

void copyPart(row_accessor<unsigned char>& rows, const QRect& part, const QRect& whole,
              const std::vector<unsigned char>& kept)
{
    const std::size_t line = std::size_t(whole.width()) * 4;
    const std::size_t bytes = std::size_t(part.width()) * 4;
    for (int y = part.top(); y <= part.bottom(); ++y)
        std::memcpy(rows.row_ptr(y) + std::size_t(part.x()) * 4,
                    kept.data() + line * std::size_t(y - whole.y()) + std::size_t(part.x() - whole.x()) * 4, bytes);
}

bool sameTransform(const trans_affine& a, const trans_affine& b)
{
    return a.sx == b.sx && a.shy == b.shy && a.shx == b.shx && a.sy == b.sy && a.tx == b.tx && a.ty == b.ty;
}

bool sameClip(const bounds_d& a, const bounds_d& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// Fills the scene's rectangle of the view as the layer does before it
// renders, in the painter's current state.
void fillScene(QPainter* painter, const QRect& area, bool transparent, const QColor& colour)
{
    if (transparent) {
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(area, QColor(Qt::transparent));
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        painter->fillRect(area, colour);
    }
}

} // namespace

// What one paint rendered: the output copy (by address and the controller's
// count, as an address can come again), the view, and the area's pixels
// before and after the render.
struct GraphicSceneLayer::Kept
{
    const Graphic* graphic = nullptr;
    quint64 serial = 0;
    trans_affine transform;
    bounds_d clip;
    unsigned width = 0;
    unsigned height = 0;
    PixelFormat format = RGBA8;
    QRect area;
    std::vector<unsigned char> before;
    std::vector<unsigned char> after;
    bool valid = false;

    bool sameRequest(const Kept& other) const
    {
        return valid && other.valid && graphic == other.graphic && serial == other.serial
               && sameTransform(transform, other.transform) && sameClip(clip, other.clip) && width == other.width
               && height == other.height && format == other.format;
    }
};

// A render on a worker: the shared output copy it reads, a renderer of its
// own, and a view of the whole rows as a whole repaint gives them (cleared,
// then the scene's fill), which it renders into. `cancel` is the layer's
// way to stop it; `stopped` is the worker's answer, read after it ended.
// `phase` says who may touch the output copy and the pixels: the worker
// once it has claimed them, the layer when it stopped the render before
// any worker did (it lets them go at once: a render waiting for a busy
// pool must not keep an output copy alive).
struct GraphicSceneLayer::Job
{
    enum Phase { Waiting, Claimed, StoppedWaiting };
    std::shared_ptr<const Graphic> graphic;
    GraphicRenderer renderer;
    RenderCancel cancel;
    std::atomic<int> phase {Waiting};
    Kept result;
    QImage pixels;
    bool stopped = false;
};

struct GraphicSceneLayer::Impl
{
    std::unique_ptr<GraphicRenderer> renderer;
    SceneCache* cache = nullptr;
    // Pixels of 16-bit channels for the 16-bit formats,
    // kept between paints so a pan or hover does not allocate again.
    std::vector<unsigned char> scratch;
    int renders = 0;
    int reuses = 0;
    std::size_t keepFrom = DefaultKeepSize;
    std::size_t workerFrom = DefaultWorkerSize;
    // The size of the output copy last measured.
    const Graphic* measured = nullptr;
    quint64 measuredSerial = 0;
    std::size_t measuredSize = 0;
    Kept kept;
    // The render on a worker whose picture is wanted; stopped ones are
    // held only by their tasks until they end.
    std::shared_ptr<Job> running;
    int stopped = 0;
    QThreadPool* pool = nullptr;
};

GraphicSceneLayer::GraphicSceneLayer(QObject* parent) : ViewportLayer(TypeName, parent), d(std::make_unique<Impl>())
{
    d->renderer = std::make_unique<GraphicRenderer>();
    d->renderer->setScaleStrokes(true);
    setCoordinateSpace(ViewportSpace);
    setIsHidden(true);
    setEnabled(false);
}

GraphicSceneLayer::~GraphicSceneLayer()
{
    // A render still under way holds what it reads and writes; stopped, it
    // ends at its next graphic and nobody hears of it.
    stopRunning();
    if (d->cache)
        d->cache->removeEventListener(this);
}

int GraphicSceneLayer::category() const { return 1; }

Color GraphicSceneLayer::fillColor() const
{
    Color c;
    c.fromQColor(QColor(0x33, 0x33, 0x33, 255));
    return c;
}

void GraphicSceneLayer::viewportSceneWillChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneWillChange(scene, cache);
    // The held cache is the one being left; removing from it is safe even
    // when the controller passes another.
    if (d->cache)
        d->cache->removeEventListener(this);
    d->cache = nullptr;
    d->kept = Kept();
    stopRunning();
    setEnabled(false);
}

void GraphicSceneLayer::viewportSceneDidChange(Scene* scene, SceneCache* cache)
{
    ViewportLayer::viewportSceneDidChange(scene, cache);
    NodeCache* root = cache ? cache->rootCache() : nullptr;
    Node* rootNode = root ? root->node() : nullptr;
    if (scene && cache && rootNode && rootNode->defaultOutputDataType() == DataGraphic) {
        d->cache = cache;
        cache->addEventListener(this, QByteArrayLiteral("GraphicSceneLayer"));
        setEnabled(true);
    } else {
        setEnabled(false);
    }
}

void GraphicSceneLayer::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    Q_UNUSED(b)
    if (!isEnabled())
        return;
    if (code == CacheDeleted) {
        d->cache = nullptr;
        d->kept = Kept();
        stopRunning();
        setEnabled(false);
        return;
    }
    if (code != CacheClean || !d->cache)
        return;
    const int bits = a ? *static_cast<const int*>(a) : 0;
    if (bits & kWholeSceneDirty) {
        requestRedraw(kGraphicLayerInvalid);
        return;
    }
    bounds_d dirty = d->cache->dirtyBounds();
    if (dirty.x2 < dirty.x1 || dirty.y2 < dirty.y1)
        return;
    dirty = bounds_d(std::floor(dirty.x1), std::floor(dirty.y1), std::ceil(dirty.x2), std::ceil(dirty.y2));
    const bounds_d mapped = sceneTransform().mapBounds(dirty);
    if (mapped.isValid())
        requestRedraw(bounds_i(detail::truncToInt(mapped.x1), detail::truncToInt(mapped.y1), detail::truncToInt(mapped.x2),
                               detail::truncToInt(mapped.y2)));
    else
        requestRedraw(kGraphicLayerInvalid);
}

void GraphicSceneLayer::paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
                              const bounds_d& rect)
{
    CacheController* controller = ViewportController::cacheController();
    if (!controller || !d->cache)
        return;
    const CacheData& data = controller->cacheData();
    if (!data.data() || data.dataType() != DataGraphic)
        return;
    const bounds_d sb = transform.mapBounds(sceneBounds());
    QRect sceneArea;
    const bool transparent = d->cache->boolValue(kTransparentBackgroundParameter);
    const QColor background(d->cache->colorValue(kBackgroundColorParameter));
    if (sb.isValid()) {
        sceneArea = QRect(detail::truncToInt(sb.x1), detail::truncToInt(sb.y1), detail::truncToInt(sb.x2 - sb.x1),
                          detail::truncToInt(sb.y2 - sb.y1));
        fillScene(painter, sceneArea, transparent, background);
    }
    PixelFormat format = RGBA8;
    if (Scene* s = d->cache->scene())
        format = PixelFormat(s->pixelFormat(1));
    d->renderer->setGamma(1.3);
    auto* graphic = static_cast<Graphic*>(data.data());

    const quint64 serial = controller->outputSerial();
    if (d->measured != graphic || d->measuredSerial != serial) {
        d->measured = graphic;
        d->measuredSerial = serial;
        d->measuredSize = graphicHierarchySize(*graphic);
    }
    const bool keep = d->measuredSize >= d->keepFrom;
    Kept asked;
    asked.graphic = graphic;
    asked.serial = serial;
    asked.transform = transform;
    asked.clip = rect;
    asked.width = rows.width();
    asked.height = rows.height();
    asked.format = format;
    asked.valid = true;
    // What a render on a worker of this view is asked for: the whole view.
    const bounds_d everything(0, 0, double(rows.width()), double(rows.height()));
    Kept whole = asked;
    whole.clip = everything;
    whole.area = QRect(0, 0, int(rows.width()), int(rows.height()));
    // A render under way for another output or view draws what nobody
    // wants any more, whichever way this paint goes.
    if (d->running && !d->running->result.sameRequest(whole))
        stopRunning();
    const QRect area = paintArea(rect, rows);
    if (keep && !area.isEmpty() && d->kept.sameRequest(asked) && d->kept.area == area
        && samePart(rows, area, area, d->kept.before)) {
        copyPart(rows, area, area, d->kept.after);
        ++d->reuses;
        return;
    }

    // A very large graphic goes to a worker, rendered over the whole view
    // as the redraw it asks for when done will paint it. A worker's render
    // of this very request that did not fit what the rows held is done
    // here instead: asking again would only give the same.
    const std::shared_ptr<const Graphic> shared = controller->sharedGraphicOutput();
    const bool onWorker = d->measuredSize >= d->workerFrom && shared.get() == graphic;
    if (onWorker && d->kept.sameRequest(whole) && d->kept.area == whole.area && !sameClip(rect, everything)) {
        // Part of a view a worker rendered whole: rendering the part here
        // would cost as much as the whole, so the whole render's pixels of
        // the part are shown where the rows under them are as they were.
        const QRect part = clipPixels(rect, rows, 0, false);
        if (!part.isEmpty() && samePart(rows, part, d->kept.area, d->kept.before)) {
            copyPart(rows, part, d->kept.area, d->kept.after);
            ++d->reuses;
            return;
        }
    }
    const bool triedOnWorker = d->kept.sameRequest(whole);
    if (onWorker && !area.isEmpty() && !triedOnWorker) {
        if (d->running)
            return;
        auto job = std::make_shared<Job>();
        job->graphic = shared;
        job->renderer = *d->renderer;
        job->renderer.setCancel(&job->cancel);
        job->result = whole;
        job->pixels = QImage(int(rows.width()), int(rows.height()), QImage::Format_ARGB32_Premultiplied);
        if (!job->pixels.isNull()) {
            job->pixels.fill(Qt::transparent);
            if (sceneArea.isValid()) {
                QPainter fill(&job->pixels);
                fillScene(&fill, sceneArea, transparent, background);
            }
            startJob(job);
            return;
        }
    }

    if (keep && !area.isEmpty()) {
        asked.area = area;
        // The last picture's lists take the new one: a view's worth of
        // fresh memory on every paint would cost more than copying it.
        asked.before = std::move(d->kept.before);
        asked.after = std::move(d->kept.after);
        d->kept = Kept();
        copyOut(rows, area, asked.before);
    }
    ++d->renders;
    renderGraphic(*d->renderer, rows, graphic, transform, rect, format, d->scratch);
    if (keep && !area.isEmpty()) {
        copyOut(rows, area, asked.after);
        d->kept = std::move(asked);
    }
}

void GraphicSceneLayer::startJob(const std::shared_ptr<Job>& job)
{
    d->running = job;
    ++d->renders;
    QThreadPool* pool = d->pool ? d->pool : QThreadPool::globalInstance();
    startPoolTask(
        pool,
        [job] {
            int waiting = Job::Waiting;
            if (!job->phase.compare_exchange_strong(waiting, Job::Claimed)) {
                job->stopped = true;
                return;
            }
            if (!job->cancel.isCancelled()) {
                QImage& image = job->pixels;
                row_accessor<unsigned char> rows(image.bits(), unsigned(image.width()), unsigned(image.height()),
                                                 image.bytesPerLine());
                const QRect& area = job->result.area;
                copyOut(rows, area, job->result.before);
                std::vector<unsigned char> scratch;
                renderGraphic(job->renderer, rows, const_cast<Graphic*>(job->graphic.get()), job->result.transform,
                              job->result.clip, job->result.format, scratch);
                if (!job->renderer.isCancelled())
                    copyOut(rows, area, job->result.after);
            }
            job->stopped = job->cancel.isCancelled();
            // The worker lets go of what it read: the output copy may be the
            // last holder's, and its pixels are in the result now.
            job->graphic.reset();
            job->pixels = QImage();
        },
        this, [this, job] { jobDone(job); });
}

void GraphicSceneLayer::jobDone(const std::shared_ptr<Job>& done)
{
    if (done->stopped)
        ++d->stopped;
    if (done != d->running)
        return;
    d->running.reset();
    if (done->stopped)
        return;
    CacheController* controller = ViewportController::cacheController();
    const CacheData* data = controller ? &controller->cacheData() : nullptr;
    const bool current = data && data->data() == done->result.graphic
                         && controller->outputSerial() == done->result.serial;
    if (current && d->cache) {
        d->kept = std::move(done->result);
        requestRedraw(kGraphicLayerInvalid);
    }
}

void GraphicSceneLayer::stopRunning()
{
    if (!d->running)
        return;
    d->running->cancel.cancel();
    int waiting = Job::Waiting;
    if (d->running->phase.compare_exchange_strong(waiting, Job::StoppedWaiting)) {
        d->running->graphic.reset();
        d->running->pixels = QImage();
    }
    d->running.reset();
}

GraphicRenderer* GraphicSceneLayer::renderer() const { return d->renderer.get(); }
int GraphicSceneLayer::renderCount() const { return d->renders; }
int GraphicSceneLayer::reuseCount() const { return d->reuses; }
bool GraphicSceneLayer::isRenderingInBackground() const { return d->running != nullptr; }
int GraphicSceneLayer::stoppedRenderCount() const { return d->stopped; }
void GraphicSceneLayer::setWorkerPool(QThreadPool* pool) { d->pool = pool; }

void GraphicSceneLayer::setLargeGraphicSizes(std::size_t keepFrom, std::size_t workerFrom)
{
    d->keepFrom = keepFrom;
    d->workerFrom = workerFrom;
    d->kept = Kept();
}

} // namespace krel
