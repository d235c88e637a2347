#pragma once
// Glyph outlines read once per font and glyph and placed where a text puts
// them. Reading an outline from the font engine runs the font's hinting
// program for every glyph, and texts repeat the same few letters, so the
// outlines are kept at the origin and moved into place.

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace krel {
namespace lettering {

namespace glyph_outlines {

// The outline `QPainterPath::addText` gives for `text` in `font` with its
// baseline origin at (0, 0), read from the font engine the first time.
QPainterPath textOutline(const QFont& font, const QString& text);
// The same with the font's key (`fontKey`) worked out once by the caller.
QPainterPath textOutline(const QFont& font, const QString& fontKey, const QString& text);

// A key that tells apart every font setting an outline depends on.
QString fontKey(const QFont& font);

// The font a text node's description names; no description, or one QFont
// cannot read, gives the default font.
QFont fontFromDescription(const QString& description);

// A font made only when it is first asked for: reading a font description
// takes longer than finding a line laid out before, which needs only the
// font's key. Not shared between threads.
class FontSource
{
public:
    explicit FontSource(const QFont& font) : m_font(&font) {}
    explicit FontSource(std::function<QFont()> make) : m_make(std::move(make)) {}
    FontSource(const FontSource&) = delete;
    FontSource& operator=(const FontSource&) = delete;

    const QFont& font() const
    {
        if (!m_font) {
            m_made = m_make();
            m_font = &*m_made;
        }
        return *m_font;
    }

private:
    mutable const QFont* m_font = nullptr;
    mutable std::optional<QFont> m_made;
    std::function<QFont()> m_make;
};

// `outline` moved by (dx, dy), coordinate for coordinate the outline the
// font engine builds with its origin there. The engine turns a quadratic
// piece into a cubic from already-moved points, so the control points of
// such a piece are worked out again from the moved points instead of being
// moved themselves. The move is meant for the font engine's own positions
// (multiples of 1/64).
QPainterPath placed(const QPainterPath& outline, double dx, double dy);
// The element positions of `placed(outline, dx, dy)` for the outline's
// elements, without the path.
void placedPoints(const std::vector<QPainterPath::Element>& elements, double dx, double dy,
                  std::vector<QPointF>& points);

// The outline of a whole line with its baseline origin at (0, 0): the path
// `QPainterPath::addText` builds, put together from stored glyph outlines
// placed where the line's layout puts them.
QPainterPath lineOutline(const QFont& font, const QString& line);

// A line's outline as `lineOutline` builds it, in pieces: the outline of
// each of its glyphs at the origin (`name` tells apart every font and
// glyph) with the move `placed` puts it in place by, in the order the path
// adds them; or, for a line laid out otherwise, the whole path (`isWhole`).
struct LineGlyph
{
    QString name;
    QPainterPath origin;
    // The origin outline's bounds without its closing move (a path added
    // after it drops that move): where the glyph reaches on a line when it
    // is not the last one.
    QRectF openBounds;
    bool endsOnMove = false;
    double dx = 0.0;
    double dy = 0.0;
};
struct LinePieces
{
    std::vector<LineGlyph> glyphs;
    QPainterPath whole;
    bool isWhole = false;
    QRectF bounds; // the line's outline's `boundingRect`
};
// Laid out once per font (`fontKey`, as `fontKey(font)` gives it) and
// line, and shared.
std::shared_ptr<const LinePieces> linePieces(const QFont& font, const QString& fontKey, const QString& line);
std::shared_ptr<const LinePieces> linePieces(const FontSource& font, const QString& fontKey, const QString& line);

// A text line's glyphs one by one as the per-glyph text lays them out (in
// lines of 1024 units from the origin): glyphs paired with characters one
// to one, each named by the font's key and its characters, with its
// outline at the origin (`textOutline` of those characters) and the
// x of its place; and how many glyph runs the layout made. Laid out once
// per font (`fontKey`) and line, and shared.
struct SeparateGlyph
{
    QString name;
    QPainterPath origin;
    double x = 0.0;
};
struct SeparateLine
{
    std::vector<SeparateGlyph> glyphs;
    int runs = 0;
};
std::shared_ptr<const SeparateLine> separateGlyphs(const QFont& font, const QString& fontKey, const QString& line);
std::shared_ptr<const SeparateLine> separateGlyphs(const FontSource& font, const QString& fontKey,
                                                   const QString& line);

// Forgets every stored outline (tests; a long session that saw many fonts
// drops them on its own).
void clear();

} // namespace glyph_outlines

} // namespace lettering
} // namespace krel
