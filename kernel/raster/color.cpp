/*
 * Stores a colour as four channels, an alpha and a format tag, and converts it between RGB, CMYK,
 * HSL and HSV. Getters and setters use the channels directly when the format already fits;
 * otherwise they go through convertedTo, which chains the static pairwise converters with RGB as
 * the middle step. Channels hold hue as 0..1 while the converters work in degrees, so convertedTo
 * scales by 360 on the way in and out. The stream operators write and read one fixed record, whose
 * field order has to stay the same on both sides.
 */
#include "kernel/raster/color.h"
#include "kernel/geometry/packed_reads.h"
#include "kernel/geometry/packed_writes.h"

#include "kernel/geometry/fuzzy_equal.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <locale>

namespace krel {

namespace {

double clamp01(double v)
{
    return qBound(0.0, v, 1.0);
}

// Two hex digits of a 0..1 value; out-of-range values keep their low eight
// bits, non-finite ones print as 00.
std::string hexByte(double v)
{
    // A value of 0.5 gives 127.5, which rounds to 128 and prints as 80.
    const double r = std::round(v * 255.0);
    if (!std::isfinite(r))
        return "00";
    // The remainder is taken while the number is still a double, because casting a huge double to
    // an integer is undefined. A value of 2.0 gives 510 and keeps 254; a negative remainder is
    // wrapped into 0..255 by the mask.
    const long long n = static_cast<long long>(std::fmod(r, 256.0));
    return n2hexstr<unsigned char>(static_cast<unsigned char>(n & 0xFF), 2);
}

} // namespace

// Gives one RGB channel from a hue angle in degrees, where p is the channel's low level and q its
// high one. The level climbs from p to q over 0..60, holds to 180, falls back until 240 and then
// stays at p. One turn of correction is enough because hslToRGB shifts a hue of 0..360 by at most
// 120 either way.
double hslValue(double p, double q, double x)
{
    if (x > 360.0)
        x -= 360.0;
    else if (x < 0.0)
        x += 360.0;
    if (x < 60.0)
        return p + (q - p) * x / 60.0;
    if (x < 180.0)
        return q;
    if (x < 240.0)
        return p + (q - p) * (240.0 - x) / 60.0;
    return p;
}

Color::Color(bool inherit_) : inherit(inherit_) {}

Color::Color(double c0, double c1, double c2, double c3, double alpha, ColorFormat format_, bool inherit_)
    : channels {c0, c1, c2, c3}, m_alpha(alpha), format(format_), inherit(inherit_)
{
}

// Takes over the QColor's own model instead of forcing RGB. A spec not handled here returns before
// anything is changed, alpha included. Channel 3 is written only for CMYK, and the inherit flag is
// never touched.
void Color::fromQColor(const QColor& color)
{
    switch (color.spec()) {
    case QColor::Rgb:
        format = RGB;
        channels[0] = color.redF();
        channels[1] = color.greenF();
        channels[2] = color.blueF();
        break;
    case QColor::Hsv:
        format = HSV;
        channels[0] = color.hueF();
        channels[1] = color.saturationF();
        channels[2] = color.valueF();
        break;
    case QColor::Cmyk:
        format = CMYK;
        channels[0] = color.cyanF();
        channels[1] = color.magentaF();
        channels[2] = color.yellowF();
        channels[3] = color.blackF();
        break;
    case QColor::Hsl:
        format = HSL;
        channels[0] = color.hueF();
        channels[1] = color.saturationF();
        channels[2] = color.lightnessF();
        break;
    default:
        return;
    }
    m_alpha = color.alphaF();
}

Color::operator QColor() const
{
    switch (format) {
    case RGB:
        return QColor::fromRgbF(channels[0], channels[1], channels[2], m_alpha);
    case CMYK:
        return QColor::fromCmykF(channels[0], channels[1], channels[2], channels[3], m_alpha);
    case HSL:
        return QColor::fromHslF(channels[0], channels[1], channels[2], m_alpha);
    case HSV:
        return QColor::fromHsvF(channels[0], channels[1], channels[2], m_alpha);
    }
    // Reached only when format holds a number other than the four above, which operator>> can
    // store; the result is an invalid QColor.
    return QColor();
}

// For other formats each call converts the whole colour, so code that needs several channels does
// less work by calling convertedTo(RGB) once.
double Color::red() const
{
    return format == RGB ? channels[0] : convertedTo(RGB).channels[0];
}

double Color::green() const
{
    return format == RGB ? channels[1] : convertedTo(RGB).channels[1];
}

double Color::blue() const
{
    return format == RGB ? channels[2] : convertedTo(RGB).channels[2];
}

double Color::gray() const
{
    switch (format) {
    case CMYK:
        return channels[3];
    case HSL:
    case HSV:
        return channels[2];
    default:
        return (channels[0] + channels[1] + channels[2]) / 3.0;
    }
}

double Color::getBrightness() const
{
    return std::sqrt(0.299 * channels[0] * channels[0] + 0.587 * channels[1] * channels[1]
                     + 0.114 * channels[2] * channels[2])
         * m_alpha;
}

double Color::getHue() const
{
    if (format == HSL || format == HSV)
        return channels[0];
    return convertedTo(HSV).channels[0];
}

// HSL and HSV define saturation differently: the colour's own one is returned if it has one, and
// RGB and CMYK report the HSV one.
double Color::getSaturation() const
{
    if (format == HSL || format == HSV)
        return channels[1];
    return convertedTo(HSV).channels[1];
}

double Color::getValue() const
{
    return format == HSV ? channels[2] : convertedTo(HSV).channels[2];
}

double Color::getLightness() const
{
    return format == HSL ? channels[2] : convertedTo(HSL).channels[2];
}

template <class F>
void Color::editThrough(ColorFormat via, F edit)
{
    // convertedTo starts from a full copy, so alpha and the inherit flag survive the trip there
    // and back.
    Color c = convertedTo(via);
    edit(c);
    *this = c.convertedTo(format);
}

void Color::setRed(double v)
{
    v = clamp01(v);
    if (format == RGB)
        channels[0] = v;
    else
        editThrough(RGB, [v](Color& c) { c.channels[0] = v; });
}

void Color::setGreen(double v)
{
    v = clamp01(v);
    if (format == RGB)
        channels[1] = v;
    else
        editThrough(RGB, [v](Color& c) { c.channels[1] = v; });
}

void Color::setBlue(double v)
{
    v = clamp01(v);
    if (format == RGB)
        channels[2] = v;
    else
        editThrough(RGB, [v](Color& c) { c.channels[2] = v; });
}

// In CMYK the result has c, m and y at 0 and k at 1 - v, since equal RGB channels leave nothing
// but black.
void Color::setGray(double v)
{
    v = clamp01(v);
    auto set = [v](Color& c) { c.channels[0] = c.channels[1] = c.channels[2] = v; };
    if (format == RGB)
        set(*this);
    else
        editThrough(RGB, set);
}

void Color::setAlpha(double a)
{
    m_alpha = clamp01(a);
}

// On a grey RGB or CMYK colour this has no visible effect: saturation is 0, so hslToRGB returns
// the lightness for all three channels and the new hue is lost on the way back.
void Color::setHue(double h)
{
    h = clamp01(h);
    if (format == HSL || format == HSV)
        channels[0] = h;
    else
        editThrough(HSL, [h](Color& c) { c.channels[0] = h; });
}

void Color::setSaturation(double s)
{
    s = clamp01(s);
    if (format == HSL || format == HSV)
        channels[1] = s;
    else
        editThrough(HSL, [s](Color& c) { c.channels[1] = s; });
}

void Color::setValue(double v)
{
    v = clamp01(v);
    if (format == HSV)
        channels[2] = v;
    else
        editThrough(HSV, [v](Color& c) { c.channels[2] = v; });
}

void Color::setLightness(double l)
{
    l = clamp01(l);
    if (format == HSL)
        channels[2] = l;
    else
        editThrough(HSL, [l](Color& c) { c.channels[2] = l; });
}

Color Color::convertedTo(ColorFormat target) const
{
    if (target == format)
        return *this;

    Color out(*this);
    out.format = target;
    double* ch = out.channels.data();

    // Brings the working channels to RGB from the source format; false for
    // a source format that has no conversion.
    auto toRgb = [&]() -> bool {
        switch (format) {
        case RGB:
            return true;
        case CMYK:
            // The converters take their inputs by value, so the results can overwrite the same
            // channels.
            cmykToRGB(ch[0], ch[1], ch[2], ch[3], &ch[0], &ch[1], &ch[2]);
            return true;
        case HSL:
            // A stored hue of 0.5 is passed as 180 degrees.
            hslToRGB(360.0 * ch[0], ch[1], ch[2], &ch[0], &ch[1], &ch[2]);
            return true;
        case HSV:
            hsvToRGB(360.0 * ch[0], ch[1], ch[2], &ch[0], &ch[1], &ch[2]);
            return true;
        }
        return false;
    };

    // HSL and HSV convert into each other through a temporary RGB triple so
    // that the hue of a grey stays the source hue (divided by 360 below).
    if (format == HSL && target == HSV) {
        double t[3] = {0.0, 0.0, 0.0};
        hslToRGB(360.0 * ch[0], ch[1], ch[2], &t[0], &t[1], &t[2]);
        rgbToHSV(t[0], t[1], t[2], &ch[0], &ch[1], &ch[2]);
        ch[0] /= 360.0;
        return out;
    }
    if (format == HSV && target == HSL) {
        // The zeros matter when hsvToRGB writes nothing, as for a negative hue with some
        // saturation; the colour then converts as black.
        double t[3] = {0.0, 0.0, 0.0};
        hsvToRGB(360.0 * ch[0], ch[1], ch[2], &t[0], &t[1], &t[2]);
        rgbToHSL(t[0], t[1], t[2], &ch[0], &ch[1], &ch[2]);
        ch[0] /= 360.0;
        return out;
    }

    if (!toRgb())
        return out;
    switch (target) {
    case RGB:
        break;
    case CMYK:
        rgbToCMYK(ch[0], ch[1], ch[2], &ch[0], &ch[1], &ch[2], &ch[3]);
        break;
    case HSL:
        rgbToHSL(ch[0], ch[1], ch[2], &ch[0], &ch[1], &ch[2]);
        ch[0] /= 360.0;
        break;
    case HSV:
        rgbToHSV(ch[0], ch[1], ch[2], &ch[0], &ch[1], &ch[2]);
        ch[0] /= 360.0;
        break;
    }
    return out;
}

// Switches the colour to RGB for good and leaves alpha as it is, so a second call scales again:
// 0.8 at alpha 0.5 becomes 0.4, then 0.2.
void Color::premultiply()
{
    if (format != RGB)
        *this = convertedTo(RGB);
    for (double& c : channels)
        c *= m_alpha;
}

// Unlike premultiply(), this leaves the object alone, clamps the results to 0..1, zeroes channel 3
// and clears the inherit flag.
Color Color::premultiplied() const
{
    const Color c = convertedTo(RGB);
    const double a = m_alpha;
    return Color(clamp01(c.channels[0] * a), clamp01(c.channels[1] * a), clamp01(c.channels[2] * a), 0.0,
                 clamp01(a), RGB, false);
}

// Interpolates straight, not premultiplied, RGB channels and alpha: 0.2 and 0.6 at t = 0.25 give
// 0.3. t is not clamped, so values outside 0..1 extrapolate. The result does not inherit.
Color Color::blend(Color other, double t) const
{
    const Color a = convertedTo(RGB);
    other = other.convertedTo(RGB);
    Color out(false);
    for (int i = 0; i < 4; ++i)
        out.channels[i] = a.channels[i] + (other.channels[i] - a.channels[i]) * t;
    out.m_alpha = a.m_alpha + (other.m_alpha - a.m_alpha) * t;
    return out;
}

// Replaces each letter R, G, B or A, in either case, with that channel's two hex digits and copies
// other characters in upper case. For RGB (0, 0.2, 0.4) with alpha 0.6, "#argb" gives "#99003366".
// One letter stands for a whole byte, so "rr" would print red twice.
std::string Color::toHexString(const std::string& pattern) const
{
    const std::locale loc;
    std::string upper(pattern);
    for (char& ch : upper)
        ch = std::toupper(ch, loc);

    std::string out;
    out.reserve(upper.size() * 2);
    // The conversion waits for the first R, G or B and is then reused; a pattern without them
    // never converts.
    Color rgb;
    bool haveRgb = false;
    auto rgbChannel = [&](int i) {
        if (!haveRgb) {
            rgb = convertedTo(RGB);
            haveRgb = true;
        }
        return rgb.channels[i];
    };
    for (char ch : upper) {
        switch (ch) {
        case 'R':
            out += hexByte(rgbChannel(0));
            break;
        case 'G':
            out += hexByte(rgbChannel(1));
            break;
        case 'B':
            out += hexByte(rgbChannel(2));
            break;
        case 'A':
            out += hexByte(m_alpha);
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// Black is what the brightest channel lacks, and the other inks are measured against the remaining
// range d. RGB (0.8, 0.4, 0.2) gives k = 0.2 and d = 0.8, hence c = 0, m = 0.5, y = 0.75.
void Color::rgbToCMYK(double r, double g, double b, double* c, double* m, double* y, double* k)
{
    const double kk = std::min({1.0 - r, 1.0 - g, 1.0 - b});
    const double d = 1.0 - kk;
    *k = kk;
    // Pure black has no hue to express in c, m and y.
    if (d == 0.0) {
        *c = *m = *y = 0.0;
        return;
    }
    *c = (1.0 - r - kk) / d;
    *m = (1.0 - g - kk) / d;
    *y = (1.0 - b - kk) / d;
}

void Color::cmykToRGB(double c, double m, double y, double k, double* r, double* g, double* b)
{
    *r = (1.0 - c) * (1.0 - k);
    *g = (1.0 - m) * (1.0 - k);
    *b = (1.0 - y) * (1.0 - k);
}

// Writes hue in degrees. For a grey *h is left untouched, so the caller must have set it
// beforehand. RGB (0.8, 0.4, 0.2) gives l = 0.5, s = 0.6 and h = 20.
void Color::rgbToHSL(double r, double g, double b, double* h, double* s, double* l)
{
    const double mx = std::max({r, g, b, 0.0});
    const double mn = std::min({r, g, b, 1.0});
    *l = (mx + mn) / 2.0;
    // Nearly equal extremes count as grey too, which keeps the divisions by d away from a tiny
    // divisor.
    if (fuzzyEqual(mx, mn)) {
        *s = 0.0;
        return;
    }
    const double d = mx - mn;
    *s = *l <= 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    double sixths = *h;
    if (fuzzyEqual(r, mx))
        sixths = (g - b) / d;
    else if (fuzzyEqual(g, mx))
        sixths = (b - r) / d + 2.0;
    else if (fuzzyEqual(b, mx))
        sixths = (r - g) / d + 4.0;
    double hue = sixths * 60.0;
    // Red as the maximum with more blue than green lands below zero: (0.8, 0.2, 0.5) gives -30,
    // stored as 330.
    if (hue < 0.0)
        hue += 360.0;
    *h = hue;
}

// Black and greys leave *h untouched, as in rgbToHSL, but the comparisons here are exact. RGB
// (0.8, 0.4, 0.2) gives v = 0.8, s = 0.75 and h = 20.
void Color::rgbToHSV(double r, double g, double b, double* h, double* s, double* v)
{
    const double mx = std::max({r, g, b, 0.0});
    *v = mx;
    if (mx == 0.0) {
        *s = 0.0;
        return;
    }
    const double mn = std::min({r, g, b, 1.0});
    const double d = mx - mn;
    *s = d / mx;
    if (*s == 0.0)
        return;
    double sixths = *h;
    if (r >= mx)
        sixths = (g - b) / d;
    else if (g >= mx)
        sixths = (b - r) / d + 2.0;
    else if (b >= mx)
        sixths = (r - g) / d + 4.0;
    double hue = sixths * 60.0;
    if (hue < 0.0)
        hue += 360.0;
    *h = hue;
}

void Color::hslToRGB(double h, double s, double l, double* r, double* g, double* b)
{
    s = clamp01(s);
    l = clamp01(l);
    // q and p lie equally far above and below l. For h = 20, s = 0.6, l = 0.5 they are 0.8 and
    // 0.2, and the three lookups at 140, 20 and -100 degrees give (0.8, 0.4, 0.2).
    const double q = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = 2.0 * l - q;
    if (s == 0.0) {
        *r = *g = *b = l;
        return;
    }
    *r = hslValue(p, q, h + 120.0);
    *g = hslValue(p, q, h);
    *b = hslValue(p, q, h - 120.0);
}

void Color::hsvToRGB(double h, double s, double v, double* r, double* g, double* b)
{
    s = clamp01(s);
    v = clamp01(v);
    if (s <= 0.0) {
        *r = *g = *b = v;
        return;
    }
    // A full turn is red again; without this, 360 would fall into a seventh sector and be rejected
    // below.
    const double hp = h >= 360.0 ? 0.0 : h / 60.0;
    const double fi = std::floor(hp);
    // A negative (or not-a-number) hue names no sector: nothing is written.
    if (!(fi >= 0.0 && fi <= 5.0))
        return;
    const int i = static_cast<int>(fi);
    const double f = hp - fi;
    // P is the lowest channel level, Q falls and T rises across the sector. For h = 20, s = 0.75,
    // v = 0.8 the sector is 0 with f = 1/3, so P = 0.2, T = 0.4 and the result is (0.8, 0.4, 0.2).
    const double P = v * (1.0 - s);
    const double Q = v * (1.0 - s * f);
    const double T = v * (1.0 - s * (1.0 - f));
    switch (i) {
    case 0: *r = v; *g = T; *b = P; break;
    case 1: *r = Q; *g = v; *b = P; break;
    case 2: *r = P; *g = v; *b = T; break;
    case 3: *r = P; *g = Q; *b = v; break;
    case 4: *r = T; *g = P; *b = v; break;
    default: *r = v; *g = P; *b = Q; break;
    }
}

// Compares the stored numbers with a tolerance; format and inherit take no part.
bool Color::operator==(const Color& o) const
{
    for (int i = 0; i < 4; ++i)
        if (!fuzzyEqual(channels[i], o.channels[i]))
            return false;
    return fuzzyEqual(m_alpha, o.m_alpha);
}

bool Color::operator<(const Color& o) const
{
    for (int i = 0; i < 4; ++i)
        if (!(channels[i] < o.channels[i]))
            return false;
    return m_alpha < o.m_alpha;
}

QDataStream& operator<<(QDataStream& s, const Color& c)
{
    PackedWrites out(s);
    out << c;
    return s;
}

PackedWrites& operator<<(PackedWrites& out, const Color& c)
{
    // This order is the stored record, and operator>> reads the same one; changing either side
    // alone breaks existing data.
    return out << c.channels[0] << c.channels[1] << c.channels[2] << c.channels[3] << c.m_alpha << qint32(c.format)
               << c.inherit;
}

QDataStream& operator>>(QDataStream& s, Color& c)
{
    // Reading goes into locals so that c keeps its old value when the stream fails.
    double ch[4] = {0.0, 0.0, 0.0, 0.0};
    double alpha = 0.0;
    qint32 format = 0;
    bool inherit = false;
    // The size is that of the record: five 8-byte doubles, a 4-byte format and a 1-byte flag, 45
    // bytes in all. It has to change along with the fields.
    PackedReads(s, 5 * 8 + 4 + 1) >> ch[0] >> ch[1] >> ch[2] >> ch[3] >> alpha >> format >> inherit;
    if (s.status() != QDataStream::Ok)
        return s;
    c.channels = {ch[0], ch[1], ch[2], ch[3]};
    c.m_alpha = alpha;
    c.format = static_cast<Color::ColorFormat>(format);
    c.inherit = inherit;
    return s;
}

} // namespace krel
