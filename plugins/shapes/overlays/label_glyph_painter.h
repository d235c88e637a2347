#pragma once
// Draws many short labels onto a premultiplied ARGB32 image glyph by glyph,
// giving the pixels QPainter::drawStaticText gives there, several times
// faster: each glyph is taken once per sub-pixel phase from Qt's own
// rendering of it in the pen's colour over nothing (what the raster engine
// lays over a pixel for that glyph), and laid over the image with the
// engine's premultiplied source-over. Qt's own cost is the per-text set-up
// and the per-glyph look-ups, not the pixels.
//
// It serves only where Qt draws text from its glyph cache with positions it
// works out in 1/64 pixel: an image painted directly (no device scaling),
// a view that moves and scales by a power of two (where every position Qt
// works out is exact, whichever way it adds), the source-over mode at full
// opacity and glyphs small enough for the cache. Everything else (and each
// text it cannot lay out the same way) is left to the caller. The painter's
// clip is read back as a region: callers clip with rectangles or regions.
//
// GUI thread only.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QTransform>
#include <QVector>

#include "kernel/raster/source_over_rows.h"

#include <cstdint>
#include <vector>

class QImage;
class QPainter;

namespace krel::shapes {

class LabelGlyphPainter
{
public:
    // Prepares drawing on `painter`, whose transform is `view` and whose
    // font and pen are set for the labels. False when this painter cannot
    // be served; then draw must not be called until the next begin.
    bool begin(QPainter* painter, const QTransform& view, const QFont& font, const QColor& color);

    // The index of `text`'s layout, laid out now if it is new. Indices stay
    // valid until the generation changes.
    int layoutFor(const QByteArray& text);
    // Draws the text of `layout` as drawStaticText would with its box's
    // top-left at `topLeft` (logical units). False when the text must be
    // drawn by Qt instead; nothing was drawn then.
    bool draw(int layout, const QPointF& topLeft);
    // The width of a laid-out text in logical units.
    double width(int layout) const;
    // Changes whenever the layouts are forgotten (by clear, or by a begin
    // with another font or other hints).
    quint64 generation() const { return m_generation; }

    // Forgets every layout and glyph.
    void clear();
    std::size_t layoutCount() const { return m_layouts.size(); }

private:
    struct Glyph
    {
        int slot = 0;   // index into m_slots: the font and glyph index
        int lx = 0;     // position in the layout, in 1/64 logical unit
        int ly = 0;
        int dx = 0;     // position from the text's placement at the
        int dy = 0;     // layout's scale, in 1/64 pixel
    };
    struct Layout
    {
        bool usable = false;
        double width = 0.0;
        std::vector<Glyph> glyphs;
        int leftmost = 0;   // the smallest dx
        double scale = 0.0; // of dx and dy, 0 before they are worked out
        // The pictures of the glyphs for the phases of the last placement
        // (-1 none yet): texts placed at whole pixels share them.
        int phases = -1;
        std::vector<int> pictures;
        bool picturesUsable = false;
    };
    struct Slot
    {
        int font = 0;
        quint32 glyph = 0;
    };
    // A glyph at one sub-pixel phase: its premultiplied pixels in the pen's
    // colour, `stride` pixels a row (a multiple of four, padded with
    // nothing), placed at (x, y) from the pixel its position falls in.
    struct Picture
    {
        bool usable = false;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int stride = 0;
        std::vector<std::uint32_t> pixels;
    };

    Layout makeLayout(const QByteArray& text);
    int slotOf(const QRawFont& font, quint32 glyph);
    int picture(int slot, int phaseX, int phaseY);
    Picture render(int slot, int phaseX, int phaseY) const;
    void resolve(Layout& l, int fx, int fy);
    void blit(const Picture& p, int x, int y);

    QFont m_font;
    QColor m_color;
    int m_hints = 0;
    bool m_ready = false;
    quint64 m_generation = 0;
    QImage* m_image = nullptr;
    uchar* m_bits = nullptr;
    QTransform m_view;
    double m_scale = 1.0;
    QVector<QRect> m_clip;

    QHash<QByteArray, int> m_layoutIndex;
    std::vector<Layout> m_layouts;
    std::vector<QRawFont> m_fonts;
    std::vector<Slot> m_slots;
    QHash<quint64, int> m_slotIndex;
    // By slot, 64 x 64 phases each: index into m_pictures, -1 not yet made.
    std::vector<int> m_phases;
    std::vector<Picture> m_pictures;
    blend::SourceOverBlock m_blend = nullptr;
};

} // namespace krel::shapes
