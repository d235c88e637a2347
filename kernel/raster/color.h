#pragma once
// The system's colour value: four channels and an alpha in one of four
// formats (RGB, CMYK, HSL, HSV), converted between formats on demand.
//
// Only the setters clamp. Values that arrive through streams, QColor or
// conversions are stored as they are (QColor reports the hue of a grey as
// -1, and -1 is kept). The fourth channel is black in CMYK and unused in
// the other formats, but it is still carried through conversions, equality
// and premultiplication.

#include <QDataStream>
#include <QMetaType>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <string>
#include <type_traits>

class QColor;

namespace krel {

// Formats `width` hex digits of the low bits of `value`, upper case.
template <class I>
std::string n2hexstr(I value, std::size_t width = sizeof(I) * 2)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out(width, '0');
    using U = std::make_unsigned_t<I>;
    U v = static_cast<U>(value);
    for (std::size_t i = 0; i < width && i < sizeof(I) * 2; ++i) {
        out[width - 1 - i] = digits[v & 0x0F];
        v = static_cast<U>(v >> 4);
    }
    return out;
}

// The colour of a hue (degrees) between the HSL terms p and q.
double hslValue(double p, double q, double hue);

class Color {
public:
    enum ColorFormat : qint32 { RGB = 0, CMYK = 1, HSL = 2, HSV = 3 };

    // Transparent black in RGB. A colour made with `inherit` set stands for
    // "no colour of its own" (per-element colours defer to the material).
    explicit Color(bool inherit = false);
    // Convenience: the channels in the given format, stored unchecked.
    Color(double c0, double c1, double c2, double c3, double alpha, ColorFormat format = RGB,
          bool inherit = false);

    // Takes the QColor's own model (RGB, HSV, CMYK, HSL) and alpha; an
    // invalid QColor or another model leaves this colour untouched.
    void fromQColor(const QColor& color);
    operator QColor() const;

    double red() const;
    double green() const;
    double blue() const;
    double alpha() const { return m_alpha; }
    double gray() const;
    double getBrightness() const;
    double getHue() const;
    double getSaturation() const;
    double getValue() const;
    double getLightness() const;

    // Each setter clamps its argument to 0..1; the colour keeps its format.
    void setRed(double v);
    void setGreen(double v);
    void setBlue(double v);
    void setGray(double v);
    void setAlpha(double a);
    void setHue(double h);
    void setSaturation(double s);
    void setValue(double v);
    void setLightness(double l);

    Color convertedTo(ColorFormat target) const;
    void premultiply();
    Color premultiplied() const;
    Color blend(Color other, double t) const;
    // Letters R, G, B and A (any case) become two hex digits of that
    // channel; every other character is copied upper-cased.
    std::string toHexString(const std::string& pattern) const;

    // Converters on raw values; hues in degrees. A converter that does not
    // determine a value (the hue of a grey) leaves its output untouched.
    static void rgbToCMYK(double r, double g, double b, double* c, double* m, double* y, double* k);
    static void cmykToRGB(double c, double m, double y, double k, double* r, double* g, double* b);
    static void rgbToHSL(double r, double g, double b, double* h, double* s, double* l);
    static void rgbToHSV(double r, double g, double b, double* h, double* s, double* v);
    static void hslToRGB(double h, double s, double l, double* r, double* g, double* b);
    static void hsvToRGB(double h, double s, double v, double* r, double* g, double* b);

    // Relative comparison of the four channels and alpha; format and
    // `inherit` take no part.
    bool operator==(const Color& o) const;
    bool operator!=(const Color& o) const { return !(*this == o); }
    // True only when all five doubles are strictly less.
    bool operator<(const Color& o) const;

    std::array<double, 4> channels {0.0, 0.0, 0.0, 0.0};
    double m_alpha = 0.0;
    ColorFormat format = RGB;
    bool inherit = false;

private:
    // Converts to `via`, lets `edit` change that colour and converts the
    // result back to this colour's format.
    template <class F>
    void editThrough(ColorFormat via, F edit);
};

class PackedWrites;

// 45 bytes: c0..c3, alpha (doubles), format (int32), inherit (bool).
QDataStream& operator<<(QDataStream& s, const Color& c);
// The same bytes, gathered with the fields around them.
PackedWrites& operator<<(PackedWrites& out, const Color& c);
// Reads the same layout; on a failed read the colour is left unchanged.
QDataStream& operator>>(QDataStream& s, Color& c);

} // namespace krel

Q_DECLARE_METATYPE(krel::Color)
