#pragma once
// The system's pixel image: one block of pixels in one of six formats,
// placed at a position in its user's coordinate space, with a premultiplied
// flag, a colour space, a colour and a word of attributes that travel with
// it. Rasters are values: copies are deep and the pixels are owned, except
// by a raster made with `sharingPixelsOf`, which reads another raster's
// pixels in place (see there).
//
// Pixel (i, j) starts at byte j * scanWidth() + i * pitch() and covers the
// unit square at position + (i, j). Colour pixels are stored B, G, R(, A),
// as bytes or host-order words; width and height are at most 16384.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "kernel/raster/color.h"
#include "kernel/raster/pixel_format.h"

#include <agg_rendering_buffer.h>

#include <QByteArray>
#include <QColorSpace>
#include <QDataStream>
#include <QImage>
#include <QMetaType>

#include <cstdint>
#include <memory>

namespace krel {

template <class T>
using row_accessor = agg::row_accessor<T>;

class Raster {
public:
    enum TransformQuality { SmoothTransform = 0, FastTransform = 1 };

    // Rows and columns beyond this are cut off wherever a size is set.
    static constexpr unsigned MaxDimension = 16384;
    // Clipboard type of a raster record.
    static QByteArray RasterMime;

    Raster();
    Raster(unsigned int width, unsigned int height, PixelFormat format, const Color& color);
    // With copy true the bytes are copied (packed rows); with copy false the
    // raster adopts `data`, which must come from new[].
    Raster(unsigned char* data, unsigned int width, unsigned int height, PixelFormat format, bool copy);
    // Always copies: a raster cannot borrow an image's memory.
    Raster(const QImage& image, bool copy);
    Raster(const Raster& other);
    // Takes the pixels (or the share of a lender's) and settings of
    // `other`, which is left a null raster of the same settings: no copy.
    Raster(Raster&& other);
    explicit Raster(const Raster* other);
    // A raster with the settings of `source` that reads its pixels where
    // they are instead of copying them, keeping `source` alive while it
    // does. The members that change pixels (fills, clears, copies into it,
    // premultiplying, demultiplying, inverting) first give it a copy of its
    // own, so they never reach `source`; writing through pixelData(),
    // buffer() or toQImage() would, and is for rasters that own their
    // pixels. Copies of a sharing raster are deep as always. Null when
    // `source` is null.
    static Raster* sharingPixelsOf(std::shared_ptr<const Raster> source);
    ~Raster();
    Raster& operator=(const Raster& other);
    Raster& operator=(Raster&& other);

    // Sets the size and format and derives the channel data; allocates
    // nothing and attaches nothing.
    void init(unsigned int width, unsigned int height, PixelFormat format);

    // Replace the pixels, keeping position, attributes, colour, colour space
    // and the premultiplied flag.
    void fill(unsigned char* data, unsigned int width, unsigned int height, PixelFormat format, bool copy);
    void fill(const unsigned char* data, unsigned int width, unsigned int height, PixelFormat format, bool copy);
    // Images of formats other than the six import formats are ignored.
    void fill(const QImage& image, bool copy);

    // Colour fills; a premultiplied raster gets the premultiplied colour.
    void fill(const Color& color);
    void fill(const Color& color, const bounds_i& region);
    void clear();
    void clear(const bounds_i& region);
    // Byte copies. Both clip to the two rasters, so a caller's mistake never
    // reads or writes outside a pixel buffer.
    void copyFrom(const Raster& other);
    void copyPixelsFrom(Raster* source, const bounds_i& region);

    void premultiply();
    void demultiply();
    void invert();

    // Cuts the raster down to the pixels with content plus `padding` pixels
    // on every side; the kept pixels stay where they were.
    void trimEmpty(int padding);
    // The same cut as a new raster owned by the caller; this one stays.
    Raster* trimmed(int padding) const;

    // Extent changes without resampling; results are new rasters owned by
    // the caller. Pixels move as whole pixels, byte for byte.
    Raster* createSimilar(const bounds_d& bounds, PixelFormat format) const;
    Raster* resizedBounds(const bounds_i& bounds) const;
    void resizeBounds(const bounds_i& bounds);
    Raster* resizedDelta(const size_i& delta) const;
    void resizeDelta(const size_i& delta);
    Raster* subRaster(const bounds_i& bounds) const;
    Raster* scaledToFit(size_i size) const;

    // A copy of a region in another format (RGBA8 to Gray8 and back; other
    // pairs give a plain copy), the colour of the pixel under a point, and a
    // copy scaled so that its larger side is `size` pixels.
    Raster* convertTo(PixelFormat format, const bounds_i& bounds) const;
    Color colorAtPoint(point_d point) const;
    Raster* thumbnail(unsigned int size) const;

    // Resampling through an affine matrix. In place, the result's top-left
    // goes to the image of the old position; the copy lies where the matrix
    // puts the raster. A matrix that cannot be inverted changes nothing.
    void transform(const trans_affine& matrix, TransformQuality quality);
    Raster* transformed(const trans_affine& matrix, TransformQuality quality) const;

    PixelFormat format() const { return m_format; }
    unsigned int width() const { return m_width; }
    unsigned int height() const { return m_height; }
    unsigned int pitch() const { return m_pitch; }
    unsigned int channelCount() const { return m_channelCount; }
    unsigned int channelSize() const { return m_channelSize; }
    unsigned int scanWidth() const { return unsigned(m_scanWidth); }
    int colorDepth() const;
    bool isNull() const { return m_width == 0 && m_height == 0; }
    bool isPremultiplied() const { return m_premultiplied; }
    void setIsPremultiplied(bool on) { m_premultiplied = on; }
    unsigned char* pixelData() { return m_data; }
    const unsigned char* pixelData() const { return m_data; }
    row_accessor<unsigned char>& buffer() { return m_buffer; }
    const row_accessor<unsigned char>& buffer() const { return m_buffer; }
    bounds_d bounds() const;
    trans_affine transform() const;
    int attributes() const { return m_attributes; }
    // On: ORs the bits in. Off: when any of the bits is set, toggles all of
    // them (so a single bit is cleared); otherwise nothing changes.
    void setAttributes(int bits, bool on);
    unsigned int memoryUsage() const;
    // Whether the pixels are read from another raster (`sharingPixelsOf`).
    bool sharesPixels() const { return m_lender != nullptr; }
    void flipVertical() {}

    // Geometry and settings only; the pixels are not compared.
    bool operator==(const Raster& other) const;

    // Views of the pixel buffer without copying; valid while the raster
    // keeps its buffer. RGBA16 words appear in memory order (the image's
    // red is the raster's blue). RGB16 pixels, which no image format lays
    // out, come as a copy of four words in that order: painting into it
    // does not reach the raster.
    QImage toQImage();
    QImage toQImage() const;
    // The image format toQImage presents this raster's pixels in.
    QImage::Format toQImageFormat() const;

    // The raster's bounds truncated toward zero; the empty integer bounds
    // for a null raster.
    bounds_i integerBounds() const;

    QColorSpace colorSpace;
    Color color;
    quint64 byteSize = 0;
    point_d position {0.0, 0.0};
    bool hasAlpha = false;

private:
    friend QDataStream& operator>>(QDataStream& s, Raster& r);

    void release();
    // Lets go of `old`, the buffer this raster held: shared pixels go back
    // to their lender, owned ones are freed.
    void dropPixels(unsigned char* old);
    // Before pixels are changed in place: shared pixels become a copy of
    // this raster's own.
    void ownPixels();
    void attach();
    void allocate();
    void copySettingsFrom(const Raster& other);
    // Makes the raster null as trimming and failed reads do: no pixels, no
    // size; position, format and settings stay.
    void makeNull();
    // Takes the pixels and geometry of an image of one of the six import
    // formats; false (and nothing changed) for any other format.
    bool takeImage(const QImage& image);
    void adoptBuffer(unsigned char* data, unsigned width, unsigned height, quint64 scanWidth);

    unsigned char* m_data = nullptr;
    // The raster whose pixels m_data points into, while they are shared.
    std::shared_ptr<const Raster> m_lender;
    // The bytes of the buffer this raster owns (0 while it owns none),
    // which it hands back when it lets go of it.
    quint64 m_capacity = 0;
    row_accessor<unsigned char> m_buffer;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    unsigned int m_pitch = 0;
    unsigned int m_channelCount = 0;
    unsigned int m_channelSize = 0;
    quint64 m_scanWidth = 0;
    int m_attributes = 0;
    bool m_premultiplied = false;
    PixelFormat m_format = PixelFormat(0);
};

QDataStream& operator<<(QDataStream& s, const Raster& r);
// A record that is cut short or inconsistent leaves a null raster and a
// failed stream.
QDataStream& operator>>(QDataStream& s, Raster& r);

namespace detail {
// Truncates toward zero into the int range; NaN gives 0.
inline int truncToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}
} // namespace detail

} // namespace krel

Q_DECLARE_METATYPE(krel::Raster)
