/*
 * Checks the Color value type: conversion between RGB, CMYK, HSL and HSV, the component setters
 * and getters, blending, hex text, comparison, exchange with QColor, and the stream record. A
 * Color has four channels whose meaning depends on its format, plus alpha and an inherit flag.
 * Conversions are driven by a table of cases, and the static converters are also called directly
 * with marker values in their outputs. Several tests start from one format and read through
 * another, because setters and getters convert internally but must leave the stored format alone.
 */
#include "kernel/raster/color.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QVariant>

#include <cmath>
#include <ostream>
#include <limits>
#include <string>

namespace color_test {

using namespace krel;

// Uses an absolute tolerance because Color's own equality is relative: a rounding residue such as
// 1e-17 where 0 is expected would count as different there.
void expectChannels(const Color& c, double c0, double c1, double c2, double c3, double alpha)
{
    EXPECT_NEAR(c.channels[0], c0, 1e-12);
    EXPECT_NEAR(c.channels[1], c1, 1e-12);
    EXPECT_NEAR(c.channels[2], c2, 1e-12);
    EXPECT_NEAR(c.channels[3], c3, 1e-12);
    EXPECT_NEAR(c.alpha(), alpha, 1e-12);
}

// The expected c0 to c3 are in the target format, for example hue, saturation and value for HSV.
// The fourth is black in CMYK and otherwise the value carried along.
struct ConversionCase {
    const char* name;
    Color input;
    Color::ColorFormat target;
    double c0, c1, c2, c3, alpha;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// a dump of the bytes.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColorConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ColorConversion, ConvertsChannels)
{
    const ConversionCase& p = GetParam();
    const Color out = p.input.convertedTo(p.target);
    EXPECT_EQ(out.format, p.target);
    // The inherit flag is not part of the colour model, so it must pass through a conversion
    // unchanged.
    EXPECT_EQ(out.inherit, p.input.inherit);
    expectChannels(out, p.c0, p.c1, p.c2, p.c3, p.alpha);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColorConversion,
    ::testing::Values(
        ConversionCase {"RedToHsv", Color(1, 0, 0, 0, 1), Color::HSV, 0, 1, 1, 0, 1},
        ConversionCase {"RedToHsl", Color(1, 0, 0, 0, 1), Color::HSL, 0, 1, 0.5, 0, 1},
        ConversionCase {"GreenToHsv", Color(0, 1, 0, 0, 1), Color::HSV, 120.0 / 360, 1, 1, 0, 1},
        ConversionCase {"BlueToHsl", Color(0, 0, 1, 0, 0.25), Color::HSL, 240.0 / 360, 1, 0.5, 0, 0.25},
        ConversionCase {"WhiteCmykToRgb", Color(0, 0, 0, 0, 1, Color::CMYK), Color::RGB, 1, 1, 1, 0, 1},
        ConversionCase {"CmykKeepsBlackInRgb", Color(0, 0, 0, 0.5, 1, Color::CMYK), Color::RGB, 0.5, 0.5, 0.5,
                        0.5, 1},
        ConversionCase {"BlackToCmyk", Color(0, 0, 0, 0, 1), Color::CMYK, 0, 0, 0, 1, 1},
        ConversionCase {"RedToCmyk", Color(1, 0, 0, 0, 1), Color::CMYK, 0, 1, 1, 0, 1},
        ConversionCase {"GreyToHslKeepsWorkingHue", Color(0.5, 0.5, 0.5, 0, 1), Color::HSL, 0.5 / 360, 0, 0.5, 0,
                        1},
        ConversionCase {"GreyToHsvKeepsWorkingHue", Color(0.5, 0.5, 0.5, 0, 1), Color::HSV, 0.5 / 360, 0, 0.5, 0,
                        1},
        ConversionCase {"HsvFullTurnIsHueZero", Color(1.0, 1, 1, 0, 1, Color::HSV), Color::RGB, 1, 0, 0, 0, 1},
        ConversionCase {"HsvToRgbSector3", Color(200.0 / 360, 1, 1, 0, 1, Color::HSV), Color::RGB, 0,
                        1 - 20.0 / 60, 1, 0, 1},
        ConversionCase {"HslToRgb", Color(120.0 / 360, 1, 0.25, 0, 1, Color::HSL), Color::RGB, 0, 0.5, 0, 0, 1},
        ConversionCase {"HslToHsv", Color(0, 1, 0.5, 0, 1, Color::HSL), Color::HSV, 0, 1, 1, 0, 1},
        ConversionCase {"HsvToHsl", Color(240.0 / 360, 1, 1, 0, 1, Color::HSV), Color::HSL, 240.0 / 360, 1, 0.5,
                        0, 1},
        ConversionCase {"GreyHslToHsvKeepsHue", Color(0.25, 0, 0.5, 0, 1, Color::HSL), Color::HSV, 0.25 / 360, 0,
                        0.5, 0, 1},
        ConversionCase {"CmykToHsv", Color(0, 1, 1, 0, 1, Color::CMYK), Color::HSV, 0, 1, 1, 0, 1},
        ConversionCase {"HslToCmyk", Color(0, 1, 0.5, 0, 1, Color::HSL), Color::CMYK, 0, 1, 1, 0, 1}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST(Color, DefaultIsTransparentBlackRgb)
{
    const Color c;
    expectChannels(c, 0, 0, 0, 0, 0);
    EXPECT_EQ(c.format, Color::RGB);
    EXPECT_FALSE(c.inherit);
    EXPECT_TRUE(Color(true).inherit);
    EXPECT_EQ(c.toHexString("#RGBA"), "#00000000");
}

TEST(Color, ConvertingToOwnFormatIsExactCopy)
{
    const Color c(0.1, 0.2, 0.3, 0.4, 0.5, Color::HSL, true);
    const Color out = c.convertedTo(Color::HSL);
    // Compared exactly: no arithmetic may touch the channels, and the fourth one, unused by HSL,
    // is kept too.
    EXPECT_EQ(out.channels, c.channels);
    EXPECT_EQ(out.alpha(), c.alpha());
    EXPECT_EQ(out.format, Color::HSL);
    EXPECT_TRUE(out.inherit);
}

TEST(Color, RoundTripsThroughEveryFormat)
{
    const Color c(0.2, 0.6, 0.9, 0, 0.7);
    for (Color::ColorFormat f : {Color::CMYK, Color::HSL, Color::HSV}) {
        const Color back = c.convertedTo(f).convertedTo(Color::RGB);
        EXPECT_NEAR(back.red(), 0.2, 1e-9) << f;
        EXPECT_NEAR(back.green(), 0.6, 1e-9) << f;
        EXPECT_NEAR(back.blue(), 0.9, 1e-9) << f;
        EXPECT_DOUBLE_EQ(back.alpha(), 0.7);
    }
}

TEST(Color, StaticConvertersLeaveUndeterminedHueAlone)
{
    // These are marker values that the conversions of grey and black cannot produce, so an output
    // still holding its marker was not written.
    double h = 42, s = -1, l = -1, v = -1;
    Color::rgbToHSL(0.3, 0.3, 0.3, &h, &s, &l);
    EXPECT_EQ(h, 42);
    EXPECT_EQ(s, 0);
    EXPECT_DOUBLE_EQ(l, 0.3);
    // The same h is passed again and must still be 42, since black has no hue either.
    Color::rgbToHSV(0, 0, 0, &h, &s, &v);
    EXPECT_EQ(h, 42);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(v, 0);
    double r = 7, g = 7, b = 7;
    Color::hsvToRGB(-30, 1, 1, &r, &g, &b);
    EXPECT_EQ(r, 7) << "a negative hue names no sector";
    Color::hsvToRGB(std::nan(""), 1, 1, &r, &g, &b);
    EXPECT_EQ(r, 7);
    double c = 9, m = 9, y = 9, k = 9;
    // For pure black the usual division by 1 - k would be a division by zero, so the three inks
    // are set to 0 and k to 1.
    Color::rgbToCMYK(0, 0, 0, &c, &m, &y, &k);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(k, 1);
}

// The curve rises from the first value to the second over 0 to 60 degrees, stays there until 180,
// falls back by 240 and then remains at the first value. So 30 gives 30 / 60 = 0.5 and 210 gives
// (240 - 210) / 60 = 0.5. The hues 390 and -330 each need one turn of 360 to become 30.
TEST(Color, HslValueWrapsOnce)
{
    EXPECT_DOUBLE_EQ(hslValue(0, 1, 30), 0.5);
    EXPECT_DOUBLE_EQ(hslValue(0, 1, 390), 0.5);
    EXPECT_DOUBLE_EQ(hslValue(0, 1, -330), 0.5);
    EXPECT_DOUBLE_EQ(hslValue(0, 1, 100), 1);
    EXPECT_DOUBLE_EQ(hslValue(0, 1, 210), 0.5);
    EXPECT_DOUBLE_EQ(hslValue(0.2, 1, 300), 0.2);
}

TEST(Color, SettersClampAndKeepFormat)
{
    Color c(0.5, 0.5, 0.5, 0, 1);
    c.setAlpha(1.5);
    EXPECT_EQ(c.alpha(), 1);
    c.setRed(-0.2);
    EXPECT_EQ(c.red(), 0);

    Color rgb(1, 0, 0, 0, 1);
    // A third of a turn is 120 degrees, so red becomes green while the colour stays stored as RGB.
    rgb.setHue(1.0 / 3);
    EXPECT_EQ(rgb.format, Color::RGB);
    EXPECT_NEAR(rgb.red(), 0, 1e-12);
    EXPECT_NEAR(rgb.green(), 1, 1e-12);
    EXPECT_NEAR(rgb.blue(), 0, 1e-12);

    Color hsv(0.1, 0.2, 0.3, 0, 1, Color::HSV);
    // The colour is already HSV, so only the first channel changes.
    hsv.setHue(0.7);
    expectChannels(hsv, 0.7, 0.2, 0.3, 0, 1);

    Color hsl(0, 1, 0.25, 0, 1, Color::HSL);
    // This HSL colour is a red of 0.5, whose HSV value is 0.5. Raising the value to 1 makes full
    // red, which is lightness 0.5 in HSL, not 1.
    hsl.setValue(1.0);
    EXPECT_EQ(hsl.format, Color::HSL);
    EXPECT_NEAR(hsl.getLightness(), 0.5, 1e-12);
    EXPECT_NEAR(hsl.getSaturation(), 1, 1e-12);

    Color cmyk(0, 0, 0, 0, 1, Color::CMYK, true);
    // All inks at 0 is white; taking the green out leaves full magenta in channel 1.
    cmyk.setGreen(0);
    EXPECT_EQ(cmyk.format, Color::CMYK);
    EXPECT_TRUE(cmyk.inherit);
    EXPECT_NEAR(cmyk.channels[1], 1, 1e-12);

    Color grey(0.3, 1, 0.5, 0, 1, Color::HSV);
    grey.setGray(0.25);
    EXPECT_NEAR(grey.red(), 0.25, 1e-12);
    EXPECT_NEAR(grey.blue(), 0.25, 1e-12);
    EXPECT_EQ(grey.format, Color::HSV);

    Color light(1, 0, 0, 0, 1);
    // Pure red has lightness 0.5; at 0.75 it becomes 1, 0.5, 0.5. Removing the saturation then
    // leaves a grey equal to the lightness.
    light.setLightness(0.75);
    EXPECT_NEAR(light.green(), 0.5, 1e-12);
    light.setSaturation(0);
    EXPECT_NEAR(light.red(), 0.75, 1e-12);
}

TEST(Color, ReadsComponentsThroughConversions)
{
    const Color hsl(0.5, 0.4, 0.3, 0, 1, Color::HSL);
    EXPECT_EQ(hsl.getSaturation(), 0.4) << "an HSL colour reports its HSL saturation";
    // The grey value depends on the format: HSL reports its lightness, and CMYK reports its black
    // channel as stored, without inverting it.
    EXPECT_EQ(hsl.gray(), 0.3);
    EXPECT_EQ(Color(0, 0, 0, 0.8, 1, Color::CMYK).gray(), 0.8);
    EXPECT_DOUBLE_EQ(Color(0.3, 0.6, 0.9, 0, 1).gray(), 0.6);
    EXPECT_NEAR(Color(1, 0, 0, 0, 1).getValue(), 1, 1e-12);
    EXPECT_NEAR(Color(1, 0, 0, 0, 1).getLightness(), 0.5, 1e-12);
    EXPECT_NEAR(Color(0, 0, 1, 0, 1).getHue(), 240.0 / 360, 1e-12);
    // White at half alpha has brightness 0.5, so alpha counts here, unlike in getValue().
    EXPECT_NEAR(Color(1, 1, 1, 0, 0.5).getBrightness(), 0.5, 1e-12);
}

TEST(Color, PremultiplyAndBlend)
{
    const Color c(0.5, 1, 0.2, 0.9, 0.5, Color::RGB, true);
    // The copying form drops the black channel and the inherit flag, whereas premultiply() below
    // keeps the flag and scales black from 0.4 to 0.2. The two are therefore not interchangeable.
    const Color p = c.premultiplied();
    expectChannels(p, 0.25, 0.5, 0.1, 0, 0.5);
    EXPECT_FALSE(p.inherit);

    Color inPlace(0, 1, 0.5, 0.4, 0.5, Color::HSL, true);
    inPlace.premultiply();
    EXPECT_EQ(inPlace.format, Color::RGB);
    EXPECT_TRUE(inPlace.inherit);
    expectChannels(inPlace, 0.5, 0, 0, 0.2, 0.5);

    const Color a(0, 1, 0.5, 0, 1, Color::HSL, true);
    const Color b(0, 0, 1, 0, 0);
    const Color at0 = a.blend(b, 0);
    EXPECT_EQ(at0.format, Color::RGB);
    EXPECT_FALSE(at0.inherit);
    expectChannels(at0, 1, 0, 0, 0, 1);
    expectChannels(a.blend(b, 1), 0, 0, 1, 0, 0);
    // Channels and alpha are interpolated separately. The fully transparent blue still contributes
    // half its blue; weighting by alpha would have left pure red.
    expectChannels(a.blend(b, 0.5), 0.5, 0, 0.5, 0, 0.5);
}

TEST(Color, HexStrings)
{
    const Color red(1, 0, 0, 0, 1);
    EXPECT_EQ(red.toHexString("#rgb"), "#FF0000");
    EXPECT_EQ(red.toHexString("#rgba"), "#FF0000FF");
    // 0.5 * 255 = 127.5 rounds up to 128, which is 80 in hex.
    EXPECT_EQ(Color(0.5, 0, 0, 0, 0).toHexString("r"), "80");
    EXPECT_EQ(red.toHexString("x:b-r"), "X:00-FF") << "other characters are copied upper-cased";
    EXPECT_EQ(Color(0, 0, 0, 0, 1, Color::CMYK).toHexString("RGB"), "FFFFFF");
    // 2 * 255 = 510 is 1FE and keeps FE; -1 keeps FF. Values are not clamped before formatting.
    EXPECT_EQ(Color(2, -1.0 / 255, 0, 0, 0).toHexString("RG"), "FEFF") << "only the low eight bits";
    // Only the length is checked, because NaN and 1e300 have no meaningful byte value.
    EXPECT_EQ(Color(std::nan(""), 1e300, 0, 0, 0).toHexString("RG").size(), 4u);
    EXPECT_EQ(n2hexstr(0xABCu, 4), "0ABC");
    EXPECT_EQ(n2hexstr<unsigned char>(0x7F), "7F");
}

TEST(Color, EqualityIsRelativeAndIgnoresFormat)
{
    EXPECT_EQ(Color(0, 0, 0, 0, 1), Color(0, 0, 0, 0, 1, Color::CMYK));
    EXPECT_EQ(Color(0.5, 0, 0, 0, 1), Color(0.5 + 1e-14, 0, 0, 0, 1, Color::RGB, true));
    // The tolerance scales with the compared values, so next to zero there is no slack at all.
    EXPECT_NE(Color(0, 0, 0, 0, 1), Color(1e-300, 0, 0, 0, 1)) << "zero equals only zero";
    EXPECT_NE(Color(0.5, 0, 0, 0, 1), Color(0.5, 0, 0, 0, 0.9));
    EXPECT_TRUE(Color(0, 0, 0, 0, 0) < Color(1, 1, 1, 1, 1));
    // All four channels are smaller here, yet equal alphas are enough to make the result false.
    EXPECT_FALSE(Color(0, 0, 0, 0, 0) < Color(1, 1, 1, 1, 0));
}

TEST(Color, QColorConversions)
{
    // Black starts at 0.75 so that the RGB assignment, which has no fourth channel, can be seen to
    // leave it alone.
    Color c(0, 0, 0, 0.75, 0);
    c.fromQColor(QColor::fromRgbF(1, 0.5, 0, 0.25));
    EXPECT_EQ(c.format, Color::RGB);
    // QColor stores components as 16-bit integers, so a value comes back only to about 1 / 65535.
    EXPECT_NEAR(c.channels[1], 0.5, 1e-4);
    EXPECT_EQ(c.channels[3], 0.75) << "channels the model does not set are kept";
    EXPECT_NEAR(c.alpha(), 0.25, 1e-4);

    c.fromQColor(QColor::fromCmykF(0.1, 0.2, 0.3, 0.4, 1));
    EXPECT_EQ(c.format, Color::CMYK);
    EXPECT_NEAR(c.channels[3], 0.4, 1e-4);

    c.fromQColor(QColor::fromHsvF(0.5, 0.5, 0.5, 1));
    EXPECT_EQ(c.format, Color::HSV);
    EXPECT_NEAR(c.channels[0], 0.5, 1e-4);

    // Qt uses a hue of -1 for colours without one.
    c.fromQColor(QColor::fromHslF(-1, 0, 0.5, 1));
    EXPECT_EQ(c.format, Color::HSL);
    EXPECT_EQ(c.channels[0], -1) << "the achromatic hue is stored unchecked";

    const Color before = c;
    // An invalid QColor has no colour model to copy, so channels and format stay as they were.
    c.fromQColor(QColor());
    EXPECT_EQ(c.channels, before.channels);
    EXPECT_EQ(c.format, before.format);

    const QColor q = Color(0, 1, 0, 0, 1);
    EXPECT_EQ(q.spec(), QColor::Rgb);
    EXPECT_EQ(q.green(), 255);
    EXPECT_EQ(QColor(Color(0, 0, 0, 1, 1, Color::CMYK)).spec(), QColor::Cmyk);
    EXPECT_EQ(QColor(Color(0, 0, 0.5, 0, 1, Color::HSL)).spec(), QColor::Hsl);
    EXPECT_EQ(QColor(Color(0, 0, 0.5, 0, 1, Color::HSV)).spec(), QColor::Hsv);
    // A format outside the four known ones gives an invalid QColor rather than a guess.
    EXPECT_FALSE(QColor(Color(0, 0, 0, 0, 1, Color::ColorFormat(7))).isValid());
}

TEST(Color, RecordIs45BytesAndRoundTrips)
{
    const Color c(0.1, 0.2, 0.3, 0.4, 0.5, Color::HSV, true);
    const QByteArray bytes = test::toBytes(c);
    // Five doubles make 40 bytes, the format takes 4 and the inherit flag 1.
    ASSERT_EQ(bytes.size(), 45);
    Color back;
    ASSERT_EQ(test::fromBytes(bytes, back), QDataStream::Ok);
    EXPECT_EQ(back.channels, c.channels);
    EXPECT_EQ(back.alpha(), 0.5);
    EXPECT_EQ(back.format, Color::HSV);
    EXPECT_TRUE(back.inherit);

    // The stream stores unknown formats and out-of-range values unchecked.
    QByteArray raw;
    {
        QDataStream out(&raw, QIODevice::WriteOnly);
        // The order is four channels, alpha, format, inherit flag. Code that uses a colour read
        // from a stream cannot assume values in 0 to 1 or a known format.
        out << 2.0 << -1.0 << 0.0 << 0.0 << 1.0 << qint32(9) << false;
    }
    ASSERT_EQ(test::fromBytes(raw, back), QDataStream::Ok);
    EXPECT_EQ(back.channels[0], 2.0);
    EXPECT_EQ(int(back.format), 9);

    Color untouched(0.5, 0.5, 0.5, 0, 1);
    // Only the final flag byte is missing, so the reader must hold back all the values it has
    // already read until the record is complete.
    EXPECT_NE(test::fromBytes(bytes.left(44), untouched), QDataStream::Ok);
    EXPECT_EQ(untouched.channels[0], 0.5) << "a truncated record leaves the colour as it was";
}

TEST(Color, TravelsInVariants)
{
    const Color c(0.25, 0.5, 0.75, 0, 1);
    const QVariant v = QVariant::fromValue(c);
    EXPECT_EQ(v.value<Color>(), c);
}

} // namespace color_test
