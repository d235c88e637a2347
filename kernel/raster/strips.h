#pragma once
// Parallel processing of images in horizontal strips. Every whole-image
// pixel kernel of the system that runs on several threads cuts its image by
// the one rule in subdivideViews and runs the strips with blockingStripMap
// on Qt's global thread pool; the caller waits until every strip is done.
// Strips are views into the caller's pixels, never copies.

#include "kernel/geometry/primitives.h"

#include <boost/gil/image_view.hpp>
#include <boost/gil/image_view_factory.hpp>
#include <boost/gil/typedefs.hpp>

#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace krel {

class Raster;

using bgra8_view = boost::gil::bgra8_view_t;
using bgra16_view = boost::gil::bgra16_view_t;
using gray8_view = boost::gil::gray8_view_t;
using gray16_view = boost::gil::gray16_view_t;
using bgra8c_view = boost::gil::bgra8c_view_t;
using bgra16c_view = boost::gil::bgra16c_view_t;
using gray8c_view = boost::gil::gray8c_view_t;
using gray16c_view = boost::gil::gray16c_view_t;

// The number of hardware threads the strip rule plans for: the platform's
// figure, unless a test fixed it with setStripThreadCount.
int stripThreadCount();
// Fixes the figure stripThreadCount reports (tests and benchmarks); a
// negative value returns to the platform's figure.
void setStripThreadCount(int threads);

// A view of every pixel of a raster, with the raster's scan width as row
// stride. The pixel type must match the raster's format; the caller checks.
template <class View>
View rasterView(Raster& raster);
template <class View>
View rasterView(const Raster& raster);

// Strip rule: images under 10 000 pixels, and machines reporting at most one
// thread, are not cut. Otherwise n = max(1, T - 2) strips of H / n rows,
// the remainder going to the last strip. With an overlap every strip but
// the first starts `overlap` rows higher (never above row 0), the first
// runs `overlap` rows further down, and the last reaches the bottom.
template <class View>
QList<View> subdivideViews(const View& view, int overlap)
{
    QList<View> strips;
    const std::int64_t w = std::int64_t(view.width());
    const std::int64_t h = std::int64_t(view.height());
    // Small images are never cut, so they never ask for the thread count
    // (the platform reads it afresh on every call).
    if (w * h < 10000) {
        strips.append(view);
        return strips;
    }
    const int threads = stripThreadCount();
    if (threads <= 1) {
        strips.append(view);
        return strips;
    }
    const std::int64_t n = std::max(1, threads - 2);
    const std::int64_t s = h / n;
    if (n == 1) {
        strips.append(boost::gil::subimage_view(view, 0, 0, int(w), int(h)));
        return strips;
    }
    const std::int64_t ov = std::max(0, overlap);
    for (std::int64_t k = 0; k + 1 < n; ++k) {
        const std::int64_t top = std::max<std::int64_t>(0, k * s - ov);
        const std::int64_t rows = std::min(h, s + ov);
        strips.append(boost::gil::subimage_view(view, 0, int(top), int(w), int(std::min(rows, h - top))));
    }
    const std::int64_t top = std::max<std::int64_t>(0, (n - 1) * s - ov);
    strips.append(boost::gil::subimage_view(view, 0, int(top), int(w), int(h - top)));
    return strips;
}

namespace detail {
// Runs `work(k)` for every k below `count` on the calling thread and on
// helpers from Qt's global thread pool, and returns when every call has
// returned. The caller takes items too and waits only for items a helper
// has already taken, so a caller that is itself a pool thread never waits
// for a helper that cannot start. Everything it hands over is ordered with
// std:: atomics and locks (see blockingStripMap).
void runStrips(std::size_t count, const std::function<void(std::size_t)>& work);
} // namespace detail

// Runs `fn(item)` for every item of `items` (a random-access sequence)
// concurrently and returns when every call has returned.
//
// Qt's own concurrent maps order their thread engine, their items and their
// results with their callers through atomics and futexes inside Qt's
// libraries, which are not built for the thread checker: it saw every
// strip's pixels, and the engine itself, as unordered with the caller. This
// map orders everything it hands over with std:: atomics and locks, which
// the checker sees.
template <class Sequence, class Fn>
void blockingStripMap(Sequence& items, Fn&& fn)
{
    const auto first = items.begin();
    const std::size_t count = std::size_t(items.end() - first);
    detail::runStrips(count, [&fn, first](std::size_t k) { fn(*(first + std::ptrdiff_t(k))); });
}

namespace detail {
template <class View>
struct StripWork {
    View view;
    bounds_i bounds;
};
template <class View1, class View2>
struct StripPair {
    View1 first;
    View2 second;
};
} // namespace detail

// Runs `fn(strip, stripBounds)` for every strip of the view concurrently and
// returns when all have returned. `bounds` is the document rectangle the view
// covers; each strip's bounds start at the document row of its first row.
template <class View, class Fn>
void concurrentViewTransform(const View& view, const bounds_i& bounds, Fn fn)
{
    const QList<View> strips = subdivideViews(view, 0);
    const int x1 = std::min(bounds.x1, bounds.x2);
    const int x2 = std::max(bounds.x1, bounds.x2);
    QList<detail::StripWork<View>> work;
    work.reserve(strips.size());
    std::int64_t y = bounds.y1;
    for (const View& strip : strips) {
        const std::int64_t bottom = y + std::int64_t(strip.height());
        const int yTop = int(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
        const int yBottom = int(std::clamp<std::int64_t>(bottom, INT32_MIN, INT32_MAX));
        work.append({strip, bounds_i(x1, std::min(yTop, yBottom), x2, std::max(yTop, yBottom))});
        y = bottom;
    }
    blockingStripMap(work, [&fn](detail::StripWork<View>& item) { fn(item.view, item.bounds); });
}

// Runs `fn(strip1, strip2)` for every pair of strips covering the same rows
// of two views concurrently. Views of different sizes are clipped to the
// smaller one first, so the pairs always match.
template <class View1, class View2, class Fn>
void concurrentViewTransform(const View1& first, const View2& second, Fn fn)
{
    const auto w = std::min(first.width(), second.width());
    const auto h = std::min(first.height(), second.height());
    const View1 a = boost::gil::subimage_view(first, 0, 0, int(w), int(h));
    const View2 b = boost::gil::subimage_view(second, 0, 0, int(w), int(h));
    const QList<View1> stripsA = subdivideViews(a, 0);
    const QList<View2> stripsB = subdivideViews(b, 0);
    QList<detail::StripPair<View1, View2>> work;
    work.reserve(stripsA.size());
    for (int k = 0; k < stripsA.size() && k < stripsB.size(); ++k)
        work.append({stripsA.at(k), stripsB.at(k)});
    blockingStripMap(work, [&fn](detail::StripPair<View1, View2>& item) { fn(item.first, item.second); });
}

// Calls `fn(pixel)` on every pixel of a view: one run when the rows follow
// each other without a gap, otherwise row by row over exactly the width.
template <class View, class Fn>
void forEachPixel(const View& view, Fn&& fn)
{
    const std::ptrdiff_t w = view.width();
    const std::ptrdiff_t h = view.height();
    if (w <= 0 || h <= 0)
        return;
    if (view.is_1d_traversable()) {
        auto it = view.row_begin(0);
        const std::ptrdiff_t n = w * h;
        for (std::ptrdiff_t i = 0; i < n; ++i)
            fn(it[i]);
        return;
    }
    for (std::ptrdiff_t y = 0; y < h; ++y) {
        auto it = view.row_begin(y);
        for (std::ptrdiff_t x = 0; x < w; ++x)
            fn(it[x]);
    }
}

// Calls `fn(first, count)` with runs of consecutive pixels covering the
// view: one run when the rows follow each other without a gap, otherwise
// one run per row of exactly the width.
template <class View, class Fn>
void forEachRun(const View& view, Fn&& fn)
{
    const std::ptrdiff_t w = view.width();
    const std::ptrdiff_t h = view.height();
    if (w <= 0 || h <= 0)
        return;
    if (view.is_1d_traversable()) {
        fn(view.row_begin(0), std::size_t(w * h));
        return;
    }
    for (std::ptrdiff_t y = 0; y < h; ++y)
        fn(view.row_begin(y), std::size_t(w));
}

} // namespace krel
