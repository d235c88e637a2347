/*
 * Holds a block of pixels with its format, position and premultiplied flag, and fills, copies,
 * inverts, trims and converts it to and from QImage. The pixels in m_data are either owned, with
 * m_capacity recording the size they were allocated with, or borrowed from the raster kept alive
 * by m_lender. Layout comes first, from init or copySettingsFrom; then a buffer of that size is
 * put in place, and attach points m_buffer at it. Rows lie m_scanWidth bytes apart, which can
 * exceed width times pitch after an image import, so pixel loops step by that stride. Trimming is
 * decided by planTrim and carried out by cutBuffer.
 */
#include "kernel/raster/raster.h"

#include "kernel/geometry/kernel_logging.h"
#include "kernel/raster/pixel_buffer.h"
#include "kernel/raster/premultiply.h"
#include "kernel/raster/strips.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <utility>

namespace krel {

QByteArray Raster::RasterMime = QByteArrayLiteral("application/x-krelraster");

namespace {

// Oversized dimensions are cut without an error, so a raster can come out smaller than the size
// asked for.
constexpr unsigned clampDimension(unsigned v)
{
    return v > Raster::MaxDimension ? Raster::MaxDimension : v;
}

// The raster format and premultiplied flag an image of this format becomes;
// false for formats that are not imported as they are.
bool importFormat(QImage::Format f, PixelFormat* format, bool* premultiplied)
{
    switch (f) {
    case QImage::Format_ARGB32: *format = RGBA8; *premultiplied = false; return true;
    case QImage::Format_ARGB32_Premultiplied: *format = RGBA8; *premultiplied = true; return true;
    case QImage::Format_Grayscale8: *format = Gray8; *premultiplied = false; return true;
    case QImage::Format_RGBA64: *format = RGBA16; *premultiplied = false; return true;
    case QImage::Format_RGBA64_Premultiplied: *format = RGBA16; *premultiplied = true; return true;
    case QImage::Format_Grayscale16: *format = Gray16; *premultiplied = false; return true;
    default: return false;
    }
}

// The bytes one colour writes into one pixel of a format.
struct PixelValue {
    // Eight bytes hold the largest pixel, the four words of RGBA16.
    unsigned char bytes[8] = {};
    // Stays 0 for an unknown format, which the fills take as the sign to write nothing.
    unsigned size = 0;
};

// Scaled by 255 and not 256, so that 1.0 becomes 255 instead of wrapping to 0 in the cast; t16
// does the same with 65535.
inline std::uint8_t t8(double c)
{
    return std::uint8_t(detail::truncToInt(c * 255.0));
}
inline std::uint16_t t16(double c)
{
    return std::uint16_t(detail::truncToInt(c * 65535.0));
}

// The three-channel cases share the code of their four-channel partners: alpha is written into the
// array as well, but size stops short of it, so it never reaches the pixels. Opaque red in RGBA8
// gives the bytes 0, 0, 255, 255 with size 4, in RGB8 the same bytes with size 3.
PixelValue pixelValueOf(PixelFormat format, const Color& c)
{
    PixelValue v;
    auto put16 = [&v](unsigned index, std::uint16_t w) { std::memcpy(v.bytes + 2 * index, &w, 2); };
    switch (format) {
    case RGB8:
    case RGBA8:
        v.bytes[0] = t8(c.blue());
        v.bytes[1] = t8(c.green());
        v.bytes[2] = t8(c.red());
        v.bytes[3] = t8(c.alpha());
        v.size = format == RGBA8 ? 4 : 3;
        break;
    case RGB16:
    case RGBA16:
        put16(0, t16(c.blue()));
        put16(1, t16(c.green()));
        put16(2, t16(c.red()));
        put16(3, t16(c.alpha()));
        v.size = format == RGBA16 ? 8 : 6;
        break;
    case Gray8:
        v.bytes[0] = t8(c.gray());
        v.size = 1;
        break;
    case Gray16:
        put16(0, t16(c.gray()));
        v.size = 2;
        break;
    }
    return v;
}

// Writes `count` copies of the pixel value from `dst` on, doubling the
// written run with each copy.
void fillRun(unsigned char* dst, std::size_t count, const PixelValue& v)
{
    if (count == 0 || v.size == 0)
        return;
    const std::size_t total = count * v.size;
    std::size_t done = v.size;
    if (v.size == 4) {
        // Four-byte pixels, the commonest, start with up to a thousand
        // stored word by word, which the compiler writes as vector stores:
        // doubling from one pixel costs a call per step, ten for a short
        // row of a dirty region. Longer runs double on from there.
        std::uint32_t word;
        std::memcpy(&word, v.bytes, 4);
        const std::size_t first = std::min<std::size_t>(count, 1024);
        for (std::size_t i = 0; i < first; ++i)
            std::memcpy(dst + 4 * i, &word, 4);
        done = first * 4;
    } else {
        std::memcpy(dst, v.bytes, v.size);
    }
    // Each step copies what is already written to the place right behind it. As n is at most done,
    // the two ranges never overlap and memcpy is enough. Five pixels of 6 bytes make a total of
    // 30: done goes 6, 12, 24, and the last step copies just the missing 6.
    while (done < total) {
        const std::size_t n = std::min(done, total - done);
        std::memcpy(dst + done, dst, n);
        done += n;
    }
}

// Fills `rows` rows of `pixels` pixels from `first`, rows `stride` bytes
// apart; packed rows go as one run.
void fillRect(unsigned char* first, std::size_t pixels, std::size_t rows, std::size_t stride, const PixelValue& v)
{
    if (!first || pixels == 0 || rows == 0 || v.size == 0)
        return;
    // With no gap between rows the rectangle is one run, which doubles on across row ends. With a
    // gap it has to go row by row, so that the bytes between the rows stay untouched: a Gray8 row
    // of 5 pixels at stride 8 gets 5 bytes written and 3 left alone.
    if (stride == pixels * v.size) {
        if (v.size == 1)
            std::memset(first, v.bytes[0], pixels * rows);
        else
            fillRun(first, pixels * rows, v);
        return;
    }
    for (std::size_t y = 0; y < rows; ++y) {
        if (v.size == 1)
            std::memset(first + y * stride, v.bytes[0], pixels);
        else
            fillRun(first + y * stride, pixels, v);
    }
}

// Filling is bound by memory: below about four megabytes handing strips to
// the thread pool (waking and waiting for its threads) costs more than the
// fill itself, which is what a dirty region of a few tiles needs.
constexpr std::size_t kConcurrentFillPixels = std::size_t(1) << 20;

// Fills on the calling thread below the threshold and in strips from it on: 1000 x 1000 pixels
// stay here, 1024 x 1024 is exactly the limit and is split. The bounds serve the strip call alone
// and do not affect which pixels are written.
void fillBgra8(const bgra8_view& view, const bounds_i& bounds, const PixelValue& v)
{
    auto fillStrip = [&v](const bgra8_view& strip) {
        forEachRun(strip, [&v](bgra8_view::x_iterator first, std::size_t count) {
            fillRun(reinterpret_cast<unsigned char*>(&*first), count, v);
        });
    };
    // Widened before multiplying, so that the product of two int dimensions cannot overflow.
    if (std::size_t(view.width()) * std::size_t(view.height()) < kConcurrentFillPixels) {
        fillStrip(view);
        return;
    }
    // fillStrip and v are captured by reference, which relies on the transform having finished its
    // strips when it returns.
    concurrentViewTransform(view, bounds, [&fillStrip](const bgra8_view& strip, const bounds_i&) { fillStrip(strip); });
}

// Runs fn on the pixels of all strips. The strips share the one fn by reference and may run at the
// same time, so fn must not change state of its own.
template <class Fn>
void forEachStripOf16(const bgra16_view& view, Fn fn)
{
    QList<bgra16_view> strips = subdivideViews(view, 0);
    blockingStripMap(strips, [&fn](bgra16_view& strip) { forEachPixel(strip, fn); });
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and lifetime

Raster::Raster() : colorSpace(QColorSpace::SRgb), color(false) {}

// The order matters: init gives the size allocate needs, and fill needs the buffer in place. The
// fill also gives the pixels their first defined values, as allocate leaves the memory as it
// comes.
Raster::Raster(unsigned int width, unsigned int height, PixelFormat format, const Color& c) : Raster()
{
    init(width, height, format);
    allocate();
    attach();
    fill(c);
}

Raster::Raster(unsigned char* data, unsigned int width, unsigned int height, PixelFormat format, bool copy)
    : Raster()
{
    fill(data, width, height, format, copy);
}

// The unnamed bool has no effect: the pixels are copied either way, so the raster does not depend
// on the image's lifetime.
Raster::Raster(const QImage& image, bool) : Raster()
{
    PixelFormat format;
    bool premultiplied = false;
    if (importFormat(image.format(), &format, &premultiplied)) {
        takeImage(image);
        return;
    }
    // Anything else (a null image too) goes through premultiplied ARGB32.
    const QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A null image stays null through the conversion and has no format to import, so takeImage
    // refuses it; what remains is an empty premultiplied RGBA8 raster.
    if (!takeImage(converted)) {
        init(0, 0, RGBA8);
        m_premultiplied = true;
    }
}

// A deep copy even when the other raster borrows its pixels, as the lender is not taken over.
// allocate goes by byteSize, which copySettingsFrom sets to 0 for a source without pixels, so no
// buffer is made for those.
Raster::Raster(const Raster& other) : Raster()
{
    copySettingsFrom(other);
    allocate();
    if (m_data && other.m_data)
        std::memcpy(m_data, other.m_data, byteSize);
    attach();
}

Raster::Raster(Raster&& other) : Raster()
{
    *this = std::move(other);
}

// Null gives an empty raster; otherwise a deep copy through assignment.
Raster::Raster(const Raster* other) : Raster()
{
    if (other)
        *this = *other;
}

// Makes a raster that reads the source's pixels without copying them; the caller owns the result.
// It stores the bare address, so the source has to keep its present buffer for as long as it is
// borrowed: the shared pointer keeps the source alive, not its buffer in place.
Raster* Raster::sharingPixelsOf(std::shared_ptr<const Raster> source)
{
    if (!source)
        return nullptr;
    auto* r = new Raster();
    r->copySettingsFrom(*source);
    if (source->m_data) {
        // Dropping const is acceptable because the pixel operations of this class replace a
        // borrowed buffer by a copy before they write.
        r->m_data = const_cast<unsigned char*>(source->m_data);
        // Set just when there are pixels to borrow: a lender marks m_data as not ours to free.
        r->m_lender = std::move(source);
    }
    r->attach();
    return r;
}

Raster::~Raster()
{
    release();
}

// The new buffer is allocated and filled before anything here changes, so a failed allocation
// leaves the raster as it was. copySettingsFrom does not touch m_capacity or m_lender, which
// dropPixels still needs to let go of the old pixels properly.
Raster& Raster::operator=(const Raster& other)
{
    if (this == &other)
        return *this;
    unsigned char* old = m_data;
    unsigned char* fresh = other.byteSize && other.m_data ? newPixelBuffer(other.byteSize) : nullptr;
    if (fresh)
        std::memcpy(fresh, other.m_data, other.byteSize);
    copySettingsFrom(other);
    dropPixels(old);
    m_data = fresh;
    m_capacity = fresh ? other.byteSize : 0;
    attach();
    return *this;
}

Raster& Raster::operator=(Raster&& other)
{
    // Without this check release would free the very pixels about to be taken over.
    if (this == &other)
        return *this;
    release();
    // Has to run while other still holds its pixels, since byteSize is taken as 0 from a raster
    // without any.
    copySettingsFrom(other);
    m_data = other.m_data;
    m_lender = std::move(other.m_lender);
    m_capacity = other.m_capacity;
    attach();
    other.m_lender.reset();
    // Cleared before makeNull, whose release would otherwise free the buffer this raster has just
    // taken over.
    other.m_data = nullptr;
    other.m_capacity = 0;
    other.makeNull();
    return *this;
}

// Copies layout, colour settings and position, but no pixels and no ownership: m_data, m_capacity,
// m_lender and m_buffer stay as they are. Until the caller puts a matching buffer in place and
// attaches it, the sizes describe memory this raster does not have.
void Raster::copySettingsFrom(const Raster& o)
{
    colorSpace = o.colorSpace;
    color = o.color;
    m_width = o.m_width;
    m_height = o.m_height;
    m_pitch = o.m_pitch;
    m_channelCount = o.m_channelCount;
    m_channelSize = o.m_channelSize;
    m_scanWidth = o.m_scanWidth;
    byteSize = o.m_data ? o.byteSize : 0;
    position = o.position;
    m_attributes = o.m_attributes;
    hasAlpha = o.hasAlpha;
    m_premultiplied = o.m_premultiplied;
    m_format = o.m_format;
}

// Sets the layout for tightly packed rows and leaves the current buffer, its capacity and the
// premultiplied flag alone. RGBA16 at a width of 100 gives a pitch of 8 and a scan width of 800.
// An unknown format keeps the channel count and size from before, and the pitch follows from
// those.
void Raster::init(unsigned int width, unsigned int height, PixelFormat format)
{
    m_width = width;
    m_height = height;
    m_format = format;
    const PixelFormatInfo info = pixelFormatInfo(format);
    if (info.known) {
        m_channelCount = info.channelCount;
        m_channelSize = info.channelSize;
        hasAlpha = info.hasAlpha;
    }
    m_width = clampDimension(m_width);
    m_height = clampDimension(m_height);
    m_pitch = m_channelSize / 8 * m_channelCount;
    m_scanWidth = quint64(m_width) * m_pitch;
    // Multiplied in 64 bits, as a large raster can exceed what 32 bits hold.
    byteSize = quint64(m_height) * m_scanWidth;
}

void Raster::release()
{
    dropPixels(m_data);
    m_data = nullptr;
}

// Lets go of pixels this raster held. Borrowed ones belong to the lender, so dropping the
// reference is all there is to do, and old is ignored.
void Raster::dropPixels(unsigned char* old)
{
    if (m_lender) {
        m_lender.reset();
        return;
    }
    // Goes by m_capacity and not byteSize, which the callers may already have set for the new
    // layout. The size has to be the true one, because a kept buffer is handed out again for
    // requests of exactly that size: too large a figure would lead to writes past its end.
    deletePixelBuffer(old, std::size_t(m_capacity));
    m_capacity = 0;
}

// Called before pixels are written. A raster without a lender returns at once; a borrower gets a
// buffer of its own, so the write does not show in the lender. It may change m_data, so addresses
// and views taken before the call must not be used after it.
void Raster::ownPixels()
{
    if (!m_lender)
        return;
    unsigned char* own = m_data && byteSize ? newPixelBuffer(byteSize) : nullptr;
    if (own)
        std::memcpy(own, m_data, byteSize);
    // After the copy, since this may release the last reference to the source and with it the
    // pixels being read.
    m_lender.reset();
    m_data = own;
    m_capacity = own ? byteSize : 0;
    attach();
}

// Replaces the buffer by one of byteSize bytes with undefined content, or by none when byteSize is
// 0. The caller still has to write the pixels and call attach.
void Raster::allocate()
{
    release();
    if (byteSize > 0) {
        m_data = newPixelBuffer(byteSize);
        m_capacity = byteSize;
    }
}

// m_buffer holds a bare address, size and row stride, so it has to be renewed after each change of
// m_data or of the layout, or it would go on pointing at memory already let go.
void Raster::attach()
{
    m_buffer.attach(m_data, clampDimension(m_width), clampDimension(m_height), int(m_scanWidth));
}

// Format, pitch, position and the premultiplied flag survive, so an emptied raster still knows
// what kind it was.
void Raster::makeNull()
{
    release();
    m_width = 0;
    m_height = 0;
    m_scanWidth = 0;
    byteSize = 0;
    attach();
}

// Takes ownership of data, which must come from new[] and hold height times scanWidth bytes.
// Format and pitch are not set here and must already fit. The old pixels are dropped first, so
// anything still needed from them has to be copied before the call.
void Raster::adoptBuffer(unsigned char* data, unsigned width, unsigned height, quint64 scanWidth)
{
    const bool fresh = data != m_data;
    if (fresh)
        dropPixels(m_data);
    m_data = data;
    m_width = width;
    m_height = height;
    m_scanWidth = scanWidth;
    byteSize = quint64(height) * scanWidth;
    // The same buffer handed in again keeps its recorded capacity, even if the new layout uses
    // less of it, because the capacity describes the allocation and not the picture.
    if (fresh)
        m_capacity = data ? byteSize : 0;
    attach();
}

// With copy, data must hold byteSize bytes in packed rows and stays the caller's. Without it, the
// raster takes data over and later frees it with delete[], so it must come from new[]. The
// premultiplied flag is left as it was.
void Raster::fill(unsigned char* data, unsigned int width, unsigned int height, PixelFormat format, bool copy)
{
    unsigned char* old = m_data;
    m_data = nullptr;
    init(width, height, format);
    if (copy) {
        if (byteSize > 0) {
            m_data = newPixelBuffer(byteSize);
            if (data)
                std::memcpy(m_data, data, byteSize);
            else
                std::memset(m_data, 0, byteSize);
        }
    } else if (data || byteSize == 0) {
        m_data = data;
    } else {
        // Nothing handed over: keep the size honest with a blank buffer.
        m_data = newPixelBuffer(byteSize);
        std::memset(m_data, 0, byteSize);
    }
    // Old pixels go last, so data may point into them when copying. Handing in the current buffer
    // itself without copy changes the layout alone: nothing is freed and the capacity stays.
    if (old != m_data) {
        // The old buffer's size is still the one on record.
        dropPixels(old);
        m_capacity = m_data ? byteSize : 0;
    }
    attach();
}

void Raster::fill(const unsigned char* data, unsigned int width, unsigned int height, PixelFormat format, bool copy)
{
    // Adopting memory handed over as const is what the caller asked for:
    // the raster becomes its owner either way.
    fill(const_cast<unsigned char*>(data), width, height, format, copy);
}

// Copies the image's rows with their own stride, so the stride init worked out for packed rows is
// replaced in adoptBuffer. An image of another format returns false before anything here has
// changed.
bool Raster::takeImage(const QImage& image)
{
    PixelFormat format;
    bool premultiplied = false;
    if (!importFormat(image.format(), &format, &premultiplied))
        return false;
    const unsigned w = image.isNull() ? 0u : clampDimension(unsigned(image.width()));
    const unsigned h = image.isNull() ? 0u : clampDimension(unsigned(image.height()));
    init(w, h, format);
    const quint64 scan = image.isNull() ? 0 : quint64(image.bytesPerLine());
    unsigned char* fresh = nullptr;
    const quint64 bytes = quint64(h) * scan;
    if (bytes > 0) {
        fresh = newPixelBuffer(bytes);
        std::memcpy(fresh, image.constBits(), bytes);
        // An image's rows are padded to four bytes, and what lies after the
        // pixels is whatever its memory held before (a PNG decoder writes
        // only the pixels): cleared, so that two rasters of the same pixels
        // hold the same bytes, and hashes and comparisons of whole buffers
        // do not depend on the state of the heap.
        const quint64 used = quint64(w) * m_pitch;
        // A Gray8 image 5 pixels wide with 8 bytes per line has used at 5 and scan at 8, so the
        // last 3 bytes of each row are cleared.
        if (used < scan) {
            for (quint64 y = 0; y < h; ++y)
                std::memset(fresh + y * scan + used, 0, std::size_t(scan - used));
        }
    }
    adoptBuffer(fresh, w, h, fresh ? scan : 0);
    m_premultiplied = premultiplied;
    return true;
}

// Unlike the constructor this does not convert: an image in a format that is not imported as it is
// leaves the raster unchanged. The bool has no effect.
void Raster::fill(const QImage& image, bool)
{
    takeImage(image);
}

// ---------------------------------------------------------------------------
// Accessors

int Raster::colorDepth() const
{
    // A flag and not a number of bits: 1 for the 16-bit formats, 0 for the rest.
    return (m_format == RGB16 || m_format == RGBA16 || m_format == Gray16) ? 1 : 0;
}

bounds_d Raster::bounds() const
{
    if (isNull())
        return bounds_d();
    const double x2 = position.x + m_width;
    const double y2 = position.y + m_height;
    return bounds_d(std::min(position.x, x2), std::min(position.y, y2), std::max(position.x, x2),
                    std::max(position.y, y2));
}

// The corners are converted one by one, so nothing here ensures that the result is exactly m_width
// by m_height; the region fill limits its rectangle to the pixels once more for that reason.
bounds_i Raster::integerBounds() const
{
    if (isNull())
        return bounds_i();
    const bounds_d b = bounds();
    return bounds_i(detail::truncToInt(b.x1), detail::truncToInt(b.y1), detail::truncToInt(b.x2),
                    detail::truncToInt(b.y2));
}

trans_affine Raster::transform() const
{
    return trans_affine(1.0, 0.0, 0.0, 1.0, position.x, position.y);
}

void Raster::setAttributes(int bits, bool on)
{
    if (on)
        m_attributes |= bits;
    else if (m_attributes & bits)
        m_attributes ^= bits;
}

unsigned int Raster::memoryUsage() const
{
    // Counts packed rows, without the padding an imported image may have brought along. A raster
    // of no size still reports 118.
    return m_width * m_pitch * m_height + 118u;
}

// Compares layout, position and settings; the pixels are not looked at. The row stride counts too,
// so a Gray8 raster 5 wide with imported 8-byte rows differs from one laid out by init with 5-byte
// rows.
bool Raster::operator==(const Raster& o) const
{
    return m_width == o.m_width && m_height == o.m_height && m_pitch == o.m_pitch && m_format == o.m_format
        && position.x == o.position.x && position.y == o.position.y && m_channelCount == o.m_channelCount
        && m_channelSize == o.m_channelSize && hasAlpha == o.hasAlpha && m_attributes == o.m_attributes
        && m_premultiplied == o.m_premultiplied && color == o.color && colorSpace == o.colorSpace
        && byteSize == o.byteSize && m_scanWidth == o.m_scanWidth;
}

namespace {
QImage::Format exportFormat(PixelFormat format, bool premultiplied)
{
    switch (format) {
    case Gray8: return QImage::Format_Grayscale8;
    case Gray16: return QImage::Format_Grayscale16;
    case RGBA16: return premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
    // Bytes B, G, R: the image format of that layout, which a view of the
    // raster's rows can be (four-byte pixels would need longer rows).
    case RGB8: return QImage::Format_BGR888;
    // Reached through toQImageFormat alone: toQImage handles RGB16 before it asks for a format, as
    // no view over six-byte pixels can have this one.
    case RGB16: return QImage::Format_RGBX64;
    default: return premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    }
}
} // namespace

QImage::Format Raster::toQImageFormat() const
{
    return exportFormat(m_format, m_premultiplied);
}

namespace {
// Six-byte pixels have no image format of their own: a copy of four words,
// the raster's three in memory order (as an RGBA16 raster's image holds
// them) and a full fourth.
QImage wordCopyOfRgb16(const unsigned char* data, unsigned width, unsigned height, quint64 scanWidth)
{
    QImage image(int(width), int(height), QImage::Format_RGBX64);
    if (image.isNull())
        return image;
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char* from = data + std::size_t(y) * scanWidth;
        auto* to = reinterpret_cast<std::uint16_t*>(image.scanLine(int(y)));
        for (unsigned x = 0; x < width; ++x) {
            // Source pixels are 6 bytes apart and targets 4 words: pixel 2 is read at byte 12 and
            // written at word 8.
            std::memcpy(to + 4 * std::size_t(x), from + 6 * std::size_t(x), 6);
            // Qt expects the unused fourth word of this format to be 65535.
            to[4 * std::size_t(x) + 3] = 0xffff;
        }
    }
    return image;
}
} // namespace

// Except for RGB16, the image is a view of m_data and not a copy: it must not be used after this
// raster has replaced or freed its buffer, and drawing on it changes the pixels here.
QImage Raster::toQImage()
{
    if (!m_data || m_width == 0 || m_height == 0)
        return QImage();
    if (m_format == RGB16)
        return wordCopyOfRgb16(m_data, m_width, m_height, m_scanWidth);
    return QImage(m_data, int(m_width), int(m_height), int(m_scanWidth), exportFormat(m_format, m_premultiplied));
}

QImage Raster::toQImage() const
{
    if (!m_data || m_width == 0 || m_height == 0)
        return QImage();
    if (m_format == RGB16)
        return wordCopyOfRgb16(m_data, m_width, m_height, m_scanWidth);
    // Built on a const pointer, so QImage makes its own copy before it writes; reading still needs
    // the raster's buffer to stay in place.
    return QImage(static_cast<const uchar*>(m_data), int(m_width), int(m_height), int(m_scanWidth),
                  exportFormat(m_format, m_premultiplied));
}

// The caller picks the View that fits the raster's format, as nothing is checked here: a pixel
// type of another size would run past the rows. Stepping by scanWidth makes padded rows work too.
template <class View>
View rasterView(Raster& raster)
{
    using Pixel = typename View::value_type;
    return boost::gil::interleaved_view(raster.width(), raster.height(),
                                        reinterpret_cast<Pixel*>(raster.pixelData()),
                                        std::ptrdiff_t(raster.scanWidth()));
}

template <class View>
View rasterView(const Raster& raster)
{
    using Pixel = typename View::value_type;
    return boost::gil::interleaved_view(raster.width(), raster.height(),
                                        reinterpret_cast<const Pixel*>(raster.pixelData()),
                                        std::ptrdiff_t(raster.scanWidth()));
}

// The template bodies are in this source file, so other files can link just the view types listed
// here; a new one needs its own line. The three-channel formats have none.
template bgra8_view rasterView<bgra8_view>(Raster&);
template bgra16_view rasterView<bgra16_view>(Raster&);
template gray8_view rasterView<gray8_view>(Raster&);
template gray16_view rasterView<gray16_view>(Raster&);
template bgra8c_view rasterView<bgra8c_view>(const Raster&);
template bgra16c_view rasterView<bgra16c_view>(const Raster&);
template gray8c_view rasterView<gray8c_view>(const Raster&);
template gray16c_view rasterView<gray16c_view>(const Raster&);

// ---------------------------------------------------------------------------
// Fills and copies

void Raster::fill(const Color& c)
{
    ownPixels();
    Color prepared = c;
    // The colour has to be in the same form as the stored pixels, or a translucent fill would come
    // out too bright.
    if (m_premultiplied)
        prepared.premultiply();
    const PixelValue v = pixelValueOf(m_format, prepared);
    // A value whose size differs from the pitch would drift across pixel borders, so nothing is
    // written then. This also covers unknown formats, whose size is 0.
    if (v.size == 0 || !m_data || v.size != m_pitch)
        return;
    if (m_format == RGBA8) {
        fillBgra8(rasterView<bgra8_view>(*this), integerBounds(), v);
        return;
    }
    fillRect(m_data, m_width, m_height, m_scanWidth, v);
}

void Raster::fill(const Color& c, const bounds_i& region)
{
    ownPixels();
    Color prepared = c.convertedTo(Color::RGB);
    if (m_premultiplied)
        prepared.premultiply();
    const PixelValue v = pixelValueOf(m_format, prepared);
    if (v.size == 0 || !m_data || v.size != m_pitch)
        return;

    const bounds_i own = integerBounds();
    // Inverted rectangles are refused here, while copyPixelsFrom sorts the corners.
    if (region.x1 > region.x2 || region.y1 > region.y2 || own.x1 > own.x2 || own.y1 > own.y2)
        return;
    // A region that merely touches an edge passes this test and ends as an empty rectangle further
    // down.
    if (region.x2 < own.x1 || region.x1 > own.x2 || region.y2 < own.y1 || region.y1 > own.y2)
        return;
    // Into pixel coordinates; 64 bits so that no shift overflows, and kept
    // inside the pixels whatever the position's rounding did.
    const std::int64_t dx = detail::truncToInt(-position.x);
    const std::int64_t dy = detail::truncToInt(-position.y);
    const std::int64_t x1 = std::max<std::int64_t>(0, std::int64_t(std::max(region.x1, own.x1)) + dx);
    const std::int64_t y1 = std::max<std::int64_t>(0, std::int64_t(std::max(region.y1, own.y1)) + dy);
    const std::int64_t x2 = std::min<std::int64_t>(m_width, std::int64_t(std::min(region.x2, own.x2)) + dx);
    const std::int64_t y2 = std::min<std::int64_t>(m_height, std::int64_t(std::min(region.y2, own.y2)) + dy);
    if (x1 >= x2 || y1 >= y2)
        return;

    if (m_format == RGBA8) {
        const bgra8_view view = boost::gil::subimage_view(rasterView<bgra8_view>(*this), int(x1), int(y1),
                                                          int(x2 - x1), int(y2 - y1));
        // Shifted back into the coordinates of the region, and limited to int, since the 64-bit
        // values need not fit.
        const bounds_i docBounds(int(std::clamp<std::int64_t>(x1 - dx, INT32_MIN, INT32_MAX)),
                                 int(std::clamp<std::int64_t>(y1 - dy, INT32_MIN, INT32_MAX)),
                                 int(std::clamp<std::int64_t>(x2 - dx, INT32_MIN, INT32_MAX)),
                                 int(std::clamp<std::int64_t>(y2 - dy, INT32_MIN, INT32_MAX)));
        fillBgra8(view, docBounds, v);
        return;
    }
    fillRect(m_data + std::size_t(y1) * m_scanWidth + std::size_t(x1) * m_pitch, std::size_t(x2 - x1),
             std::size_t(y2 - y1), m_scanWidth, v);
}

void Raster::clear()
{
    fill(Color(false));
}

void Raster::clear(const bounds_i& region)
{
    fill(Color(false), region);
}

// Copies bytes as they lie, without regard to format, size or stride, so the picture carries over
// just when both layouts agree. A shorter source leaves the rest of the pixels unchanged, and a
// longer one is cut.
void Raster::copyFrom(const Raster& other)
{
    if (!m_data || !other.m_data)
        return;
    ownPixels();
    const quint64 n = std::min(quint64(m_height) * m_scanWidth, other.byteSize);
    // memmove, because both rasters may use the same memory.
    if (n > 0)
        std::memmove(m_data, other.m_data, std::min<quint64>(n, byteSize));
}

// The region is in the coordinates both positions refer to, so a pixel lands where it lay in the
// source. Its corners may come in either order. Formats must match, and the three-channel ones are
// not copied.
void Raster::copyPixelsFrom(Raster* source, const bounds_i& region)
{
    if (!source || source->m_format != m_format)
        return;
    if (m_format != RGBA8 && m_format != RGBA16 && m_format != Gray8 && m_format != Gray16)
        return;
    if (m_format == RGBA16)
        qCDebug(lcRaster) << "copy 16";
    if (!m_data || !source->m_data || m_pitch == 0 || m_pitch != source->m_pitch)
        return;

    const std::int64_t rx1 = std::min(region.x1, region.x2);
    const std::int64_t rx2 = std::max(region.x1, region.x2);
    const std::int64_t ry1 = std::min(region.y1, region.y2);
    const std::int64_t ry2 = std::max(region.y1, region.y2);
    std::int64_t w = rx2 - rx1;
    std::int64_t h = ry2 - ry1;
    std::int64_t sx = rx1 + detail::truncToInt(-source->position.x);
    std::int64_t sy = ry1 + detail::truncToInt(-source->position.y);
    std::int64_t dx = rx1 + detail::truncToInt(-position.x);
    std::int64_t dy = ry1 + detail::truncToInt(-position.y);

    // Clip the rectangle to both rasters, moving both corners together.
    const std::int64_t skipX = std::max<std::int64_t>({0, -sx, -dx});
    const std::int64_t skipY = std::max<std::int64_t>({0, -sy, -dy});
    sx += skipX;
    dx += skipX;
    w -= skipX;
    sy += skipY;
    dy += skipY;
    h -= skipY;
    w = std::min({w, std::int64_t(source->m_width) - sx, std::int64_t(m_width) - dx});
    h = std::min({h, std::int64_t(source->m_height) - sy, std::int64_t(m_height) - dy});
    if (w <= 0 || h <= 0)
        return;
    // After the early returns, so that an empty copy does not duplicate a borrowed buffer, and
    // before the addresses below are taken, as it may replace m_data.
    ownPixels();

    const std::size_t rowBytes = std::size_t(w) * m_pitch;
    const unsigned char* from = source->m_data + std::size_t(sy) * source->m_scanWidth + std::size_t(sx) * m_pitch;
    unsigned char* to = m_data + std::size_t(dy) * m_scanWidth + std::size_t(dx) * m_pitch;
    // Holds when the block spans full, unpadded rows in both buffers, so it can move in one piece.
    if (rowBytes == source->m_scanWidth && rowBytes == m_scanWidth) {
        std::memmove(to, from, rowBytes * std::size_t(h));
        return;
    }
    for (std::int64_t y = 0; y < h; ++y)
        std::memmove(to + std::size_t(y) * m_scanWidth, from + std::size_t(y) * source->m_scanWidth, rowBytes);
}

// ---------------------------------------------------------------------------
// Premultiply, demultiply, invert

void Raster::premultiply()
{
    // The flag keeps colour from being multiplied twice. Formats without alpha have nothing to
    // multiply by and keep their flag.
    if (m_premultiplied || m_channelCount < 4)
        return;
    ownPixels();
    if (m_data && m_format == RGBA8) {
        concurrentPremultiply(rasterView<bgra8_view>(*this));
    } else if (m_data && m_format == RGBA16) {
        forEachStripOf16(rasterView<bgra16_view>(*this), [](auto&& px) {
            using boost::gil::at_c;
            // The fraction is dropped here, whereas the 8-bit kernel rounds: colour 1001 at alpha
            // 32768 comes to 500.5 and is stored as 500. Full alpha gives a factor of exactly 1
            // and changes nothing.
            const double f = at_c<3>(px) / 65535.0;
            at_c<0>(px) = std::uint16_t(at_c<0>(px) * f);
            at_c<1>(px) = std::uint16_t(at_c<1>(px) * f);
            at_c<2>(px) = std::uint16_t(at_c<2>(px) * f);
        });
    }
    // Set even without pixels, so that later fills prepare their colour to match.
    m_premultiplied = true;
}

// Does not bring back every original value, as premultiplying dropped fractions: a 16-bit colour
// of 1001 at alpha 32768 was stored as 500 and returns as 999.
void Raster::demultiply()
{
    if (!m_premultiplied || m_channelCount < 4)
        return;
    ownPixels();
    if (m_data && m_format == RGBA8) {
        concurrentDemultiply(rasterView<bgra8_view>(*this));
    } else if (m_data && m_format == RGBA16) {
        forEachStripOf16(rasterView<bgra16_view>(*this), [](auto&& px) {
            using boost::gil::at_c;
            const unsigned a = at_c<3>(px);
            // Dividing by an alpha of 0 would give infinity or NaN, and min would turn either into
            // 65535, making transparent pixels white.
            if (a == 0) {
                at_c<0>(px) = 0;
                at_c<1>(px) = 0;
                at_c<2>(px) = 0;
                return;
            }
            // Colour above alpha (never made by premultiplying) saturates,
            // as the 8-bit kernel does.
            const double f = a / 65535.0;
            auto div = [f](unsigned c) { return std::uint16_t(std::min(65535.0, c / f)); };
            at_c<0>(px) = div(at_c<0>(px));
            at_c<1>(px) = div(at_c<1>(px));
            at_c<2>(px) = div(at_c<2>(px));
        });
    }
    m_premultiplied = false;
}

// Replaces each value v by the channel's maximum minus v, so 200 becomes 55 in 8 bits and a second
// call restores the pixels. RGB8 and RGB16 are left as they are.
void Raster::invert()
{
    if (!m_data)
        return;
    ownPixels();
    const bounds_i b = integerBounds();
    switch (m_format) {
    case RGBA8:
        concurrentViewTransform(rasterView<bgra8_view>(*this), b, [](const bgra8_view& strip, const bounds_i&) {
            forEachPixel(strip, [](auto&& px) {
                for (int i = 0; i < 4; ++i)
                    px[i] = std::uint8_t(255 - px[i]);
            });
        });
        break;
    case RGBA16:
        concurrentViewTransform(rasterView<bgra16_view>(*this), b, [](const bgra16_view& strip, const bounds_i&) {
            forEachPixel(strip, [](auto&& px) {
                for (int i = 0; i < 4; ++i)
                    px[i] = std::uint16_t(65535 - px[i]);
            });
        });
        break;
    case Gray8:
        concurrentViewTransform(rasterView<gray8_view>(*this), b, [](const gray8_view& strip, const bounds_i&) {
            forEachPixel(strip, [](auto&& px) { px[0] = std::uint8_t(255 - px[0]); });
        });
        break;
    case Gray16:
        concurrentViewTransform(rasterView<gray16_view>(*this), b, [](const gray16_view& strip, const bounds_i&) {
            forEachPixel(strip, [](auto&& px) { px[0] = std::uint16_t(65535 - px[0]); });
        });
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Trimming

namespace {

// What trimming a raster to its content comes to.
struct TrimPlan {
    // Unchanged means the raster can stay as it is, Null that nothing of it remains, and Cut that
    // the block below has to be built by cutBuffer.
    enum Outcome { Unchanged, Null, Cut };
    Outcome outcome = Unchanged;
    // The kept block in pixel coordinates (half-open) and its size, which
    // the size limit may cut at the far edges.
    std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, w = 0, h = 0;
};

// Finds the smallest box around the pixels with content, grows it by padding and limits it to the
// allowed size. It just reads the raster, so trimEmpty and trimmed can share it.
TrimPlan planTrim(const Raster& r, int padding)
{
    TrimPlan plan;
    const PixelFormat format = r.format();
    // Without alpha, black cannot be told from empty, so these formats are never trimmed.
    if (format == RGB8 || format == RGB16)
        return plan;
    // From here on each early return means there is nothing to keep: an unknown format, no pixels,
    // or no content.
    plan.outcome = TrimPlan::Null;
    if (!pixelFormatInfo(format).known)
        return plan;
    const unsigned width = r.width();
    const unsigned height = r.height();
    const std::size_t pitch = r.pitch();
    const unsigned char* data = r.pixelData();
    if (!data || width == 0 || height == 0 || pitch == 0)
        return plan;

    // Offset and width of the bytes that decide whether a pixel has content.
    std::size_t probe = 0;
    std::size_t probeSize = 1;
    // With alpha, content means alpha above 0: the byte at offset 3, or the word at offset 6
    // behind three colour words. Gray formats are judged by their value, so black counts as empty.
    switch (format) {
    case RGBA8: probe = 3; probeSize = 1; break;
    case RGBA16: probe = 6; probeSize = 2; break;
    case Gray8: probe = 0; probeSize = 1; break;
    case Gray16: probe = 0; probeSize = 2; break;
    default: break;
    }

    // Starting values outside the raster make the first content pixel set all four, and maxX still
    // at -1 afterwards means none was found.
    std::int64_t minX = width, minY = height, maxX = -1, maxY = -1;
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char* row = data + std::size_t(y) * r.scanWidth();
        for (unsigned x = 0; x < width; ++x) {
            const unsigned char* p = row + std::size_t(x) * pitch + probe;
            const bool content = probeSize == 1 ? p[0] != 0 : (p[0] | p[1]) != 0;
            if (!content)
                continue;
            minX = std::min<std::int64_t>(minX, x);
            maxX = std::max<std::int64_t>(maxX, x);
            minY = std::min<std::int64_t>(minY, y);
            maxY = std::max<std::int64_t>(maxY, y);
        }
    }
    if (maxX < 0)
        return plan;

    // The far edges are one past the last content pixel. Content in columns 3 to 7 with padding 2
    // gives 1 and 10. The box may reach beyond the raster, even below 0.
    std::int64_t nx1 = minX - padding, nx2 = maxX + 1 + padding;
    std::int64_t ny1 = minY - padding, ny2 = maxY + 1 + padding;
    // Negative padding shrinks the box and can make the edges cross: columns 3 to 7 with padding
    // -4 give 7 and 4, which are swapped to 4 and 7. Edges that meet leave an empty block.
    if (nx1 > nx2)
        std::swap(nx1, nx2);
    if (ny1 > ny2)
        std::swap(ny1, ny2);
    // A box wider or taller than a raster may be loses as much of its
    // padding on each side, so that it keeps the content it was grown
    // around (cut at its far edges, a large padding left nothing of it).
    const auto fit = [](std::int64_t& a, std::int64_t& b) {
        // An odd excess takes its extra pixel from the far side: 5 too many moves the near edge by
        // 2 and the far one by 3.
        const std::int64_t excess = b - a - std::int64_t(Raster::MaxDimension);
        if (excess > 0) {
            a += excess / 2;
            b = a + std::int64_t(Raster::MaxDimension);
        }
    };
    fit(nx1, nx2);
    fit(ny1, ny2);
    if (nx1 == 0 && ny1 == 0 && nx2 == width && ny2 == height) {
        plan.outcome = TrimPlan::Unchanged;
        return plan;
    }
    plan.outcome = TrimPlan::Cut;
    plan.x1 = nx1;
    plan.y1 = ny1;
    plan.x2 = nx2;
    plan.y2 = ny2;
    plan.w = nx2 - nx1;
    plan.h = ny2 - ny1;
    return plan;
}

// A new buffer of the planned block with the kept pixels of `r` copied in
// and the padding beyond them cleared; null for an empty block.
unsigned char* cutBuffer(const Raster& r, const TrimPlan& plan)
{
    const std::size_t pitch = r.pitch();
    const quint64 scan = quint64(plan.w) * pitch;
    const quint64 bytes = scan * quint64(plan.h);
    if (!bytes)
        return nullptr;
    // The memory may be a reused buffer still holding earlier pixels, so each byte of it has to be
    // copied over or cleared.
    unsigned char* fresh = newPixelBuffer(bytes);
    // The part of the block that lies inside the raster, in the raster's own pixel coordinates. A
    // block from 1 to 10 on a raster 8 wide gives 1 to 8: 7 pixels copied per row and 2 cleared on
    // the right.
    const std::int64_t ox1 = std::max<std::int64_t>(plan.x1, 0);
    const std::int64_t oy1 = std::max<std::int64_t>(plan.y1, 0);
    const std::int64_t ox2 = std::min<std::int64_t>(std::min(plan.x2, plan.x1 + plan.w), r.width());
    const std::int64_t oy2 = std::min<std::int64_t>(std::min(plan.y2, plan.y1 + plan.h), r.height());
    if (ox1 >= ox2 || oy1 >= oy2) {
        std::memset(fresh, 0, bytes);
        return fresh;
    }
    // Only the padding is cleared: the copied pixels are written once.
    const std::size_t left = std::size_t(ox1 - plan.x1) * pitch;
    const std::size_t rowBytes = std::size_t(ox2 - ox1) * pitch;
    // Rows of the new buffer: those before top and from bottom on have no counterpart in the
    // raster.
    const std::size_t top = std::size_t(oy1 - plan.y1);
    const std::size_t bottom = std::size_t(oy2 - plan.y1);
    if (top > 0)
        std::memset(fresh, 0, top * scan);
    for (std::int64_t y = oy1; y < oy2; ++y) {
        unsigned char* to = fresh + std::size_t(y - plan.y1) * scan;
        std::memset(to, 0, left);
        std::memcpy(to + left, r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(ox1) * pitch, rowBytes);
        std::memset(to + left + rowBytes, 0, scan - left - rowBytes);
    }
    if (bottom < std::size_t(plan.h))
        std::memset(fresh + bottom * scan, 0, (std::size_t(plan.h) - bottom) * scan);
    return fresh;
}

} // namespace

// Trims in place. The position moves with the near corner so that the content stays where it was:
// at x 100, content in column 3 with padding 2 gives x1 = 1, so the position becomes 101 and the
// content column 2, still at 103.
void Raster::trimEmpty(int padding)
{
    const TrimPlan plan = planTrim(*this, padding);
    if (plan.outcome == TrimPlan::Unchanged)
        return;
    if (plan.outcome == TrimPlan::Null) {
        makeNull();
        return;
    }
    // Cut before adoptBuffer lets go of the old pixels it reads from. Borrowed pixels need no copy
    // first, since they are just read and the lender is then released.
    unsigned char* fresh = cutBuffer(*this, plan);
    position.x += double(plan.x1);
    position.y += double(plan.y1);
    adoptBuffer(fresh, unsigned(plan.w), unsigned(plan.h), quint64(plan.w) * m_pitch);
}

// The same trim into a new raster owned by the caller, with this one left as it is. An unchanged
// outcome still gives a full copy.
Raster* Raster::trimmed(int padding) const
{
    const TrimPlan plan = planTrim(*this, padding);
    if (plan.outcome == TrimPlan::Unchanged)
        return new Raster(*this);
    auto* r = new Raster();
    // Brings over sizes without pixels; makeNull or adoptBuffer below sets them to what the new
    // raster really holds.
    r->copySettingsFrom(*this);
    if (plan.outcome == TrimPlan::Null) {
        r->makeNull();
        return r;
    }
    unsigned char* fresh = cutBuffer(*this, plan);
    r->position.x += double(plan.x1);
    r->position.y += double(plan.y1);
    r->adoptBuffer(fresh, unsigned(plan.w), unsigned(plan.h), quint64(plan.w) * m_pitch);
    return r;
}

} // namespace krel
