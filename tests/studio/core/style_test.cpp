// The theme side of the settings: placeholders in style sheets, the
// palette and the shared brushes.

#include "support/log_capture.h"

#include "studio/core/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace krel {
namespace style_test {
// Each test gets a store loaded from a fresh file. init() isn't called, so the colours the tests
// expect are the ones written here.
class Style : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = dir.filePath("s.json");
        QFile file(path);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a store
        // that wasn't loaded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"krel.settings.ui.color.accent":{"type":"color","value":"#3d8ee6"},
                       "krel.settings.ui.color.window_background":{"type":"color","value":"#202122"},
                       "krel.settings.ui.color.window_frame":{"type":"color","value":"#101112"},
                       "krel.settings.ui.color.window.text":{"type":"color","value":"#e0e0e0"},
                       "krel.settings.ui.color.parameter.text":{"type":"color","value":"#f0f0f0"},
                       "width":{"type":"int","value":3},
                       "bracket":{"type":"string","value":"]]"}})");
        // QFile buffers its writes. Closing flushes them, so the store doesn't read an incomplete
        // file through the path.
        file.close();
        ASSERT_TRUE(settings.loadFromFile(path));
    }

    QString inject(const QString& text, bool* error)
    {
        *error = false;
        return settings.injectSettings(text, error);
    }

    // Members are destroyed in reverse order, so the folder outlasts the store that loaded from
    // it.
    QTemporaryDir dir;
    Settings settings;
};

// An empty warning means that the log must stay empty, not that messages are ignored.
struct InjectCase {
    const char* text;
    const char* expected;
    bool error;
    const char* warning;
};

class Inject : public Style, public ::testing::WithParamInterface<InjectCase> {};

TEST_P(Inject, FillsPlaceholders)
{
    const InjectCase& c = GetParam();
    test::LogCapture log;
    bool error = false;
    EXPECT_EQ(inject(QString::fromLatin1(c.text), &error), QString::fromLatin1(c.expected)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    if (*c.warning)
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.warning))) << c.text;
    else
        EXPECT_TRUE(log.messages().isEmpty()) << c.text;
}

// A missing key is replaced by nothing and isn't an error. Spaces count as part of the key, so "[[
// width]]" finds no entry. Any bracket error empties the whole result. In "a[[b" the reported
// position 3 is the one just after the opening brackets. The entry named bracket holds "]]", and
// that text is refused too, so inserted values can also upset the bracket check.
INSTANTIATE_TEST_SUITE_P(
    Texts, Inject,
    ::testing::Values(
        InjectCase{"a { color: [[krel.settings.ui.color.accent]]; }", "a { color: #3d8ee6; }", false, ""},
        InjectCase{"x[[width]]px [[width]]", "x3px 3", false, ""},
        InjectCase{"a[[missing]]b", "ab", false, ""},
        InjectCase{"[[ width]]", "", false, ""},
        InjectCase{"plain", "plain", false, ""},
        InjectCase{"", "", false, ""},
        InjectCase{"a[[b", "", true, "error parsing stylesheet, no closing bracket after position: 3"},
        InjectCase{"a]]b", "", true, "error parsing stylesheet, mismatched brackets."},
        InjectCase{"[[bracket]]", "", true, "error parsing stylesheet, mismatched brackets."},
        InjectCase{"[[]]", "", false, ""}));

TEST_F(Style, GlobalStylesheetFollowsAppendsAndChanges)
{
    QSignalSpy changed(&settings, &Settings::settingsChanged);
    settings.appendStylesheet("a { color: [[krel.settings.ui.color.accent]]; }");
    // The spy starts after the fixture's load, so the single signal comes from the append.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settings.globalStylesheet(), "a { color: #3d8ee6; }\n");
    // Asking twice must give the same text; building it again must not add the sheets a second
    // time.
    EXPECT_EQ(settings.globalStylesheet(), "a { color: #3d8ee6; }\n");
    settings.setValue("krel.settings.ui.color.accent", QColor("#ff0000"));
    // The appended sheet keeps its placeholder, so a changed setting shows up in text that was
    // already handed out once.
    EXPECT_EQ(settings.globalStylesheet(), "a { color: #ff0000; }\n");
    settings.appendStylesheet("b { }");
    EXPECT_EQ(settings.globalStylesheet(), "a { color: #ff0000; }\nb { }\n");
}

TEST_F(Style, PaletteAndCachedColoursComeFromSettings)
{
    EXPECT_EQ(settings.accentColor(), QColor("#3d8ee6"));
    EXPECT_EQ(settings.backgroundColor(), QColor("#202122"));
    EXPECT_EQ(settings.frameColor(), QColor("#101112"));
    const QPalette palette = settings.palette();
    // All three groups are checked because QPalette stores colours for each separately, and
    // inactive or disabled widgets would otherwise show different ones.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(palette.color(group, QPalette::Window), QColor("#202122"));
        EXPECT_EQ(palette.color(group, QPalette::Base), QColor("#202122"));
        EXPECT_EQ(palette.color(group, QPalette::WindowText), QColor("#e0e0e0"));
        EXPECT_EQ(palette.color(group, QPalette::Text), QColor("#f0f0f0"));
        EXPECT_EQ(palette.color(group, QPalette::Highlight), QColor("#3d8ee6"));
    }
    // The accent was already read above, so this catches a cached colour or palette that isn't
    // renewed when its setting changes.
    settings.setValue("krel.settings.ui.color.accent", QColor("#00ff00"));
    EXPECT_EQ(settings.accentColor(), QColor("#00ff00"));
    EXPECT_EQ(settings.palette().color(QPalette::Highlight), QColor("#00ff00"));
}

// Tile sizes are halved as integers: 7 by 5 gives tiles of 3 by 2. Black covers x 0 to 2 with y 0
// to 1, and x 3 to 5 with y 2 to 3. The leftover column 6 and row 4 stay in the white background.
TEST(StyleBrushes, CheckerboardDrawsHalfTiles)
{
    const QBrush brush = Settings::createCheckerboardBrush(Qt::white, QSize(7, 5), Qt::black);
    const QImage image = brush.texture().toImage();
    ASSERT_EQ(image.size(), QSize(7, 5));
    auto black = [&](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); };
    EXPECT_TRUE(black(0, 0) && black(2, 1));
    EXPECT_TRUE(black(3, 2) && black(5, 3));
    EXPECT_FALSE(black(3, 0) || black(0, 2));
    EXPECT_FALSE(black(6, 2) || black(3, 4) || black(6, 4));
}

TEST(StyleBrushes, SharedBrushesAreTiledPixmaps)
{
    Settings settings;
    // The 10 by 10 texture has tiles of 5, so (2, 2) and (7, 7) fall on the grey diagonal and (7,
    // 2) on white.
    const QImage alpha = settings.alphaBackgroundBrush().texture().toImage();
    ASSERT_EQ(alpha.size(), QSize(10, 10));
    EXPECT_EQ(alpha.pixelColor(2, 2), QColor(200, 200, 200));
    EXPECT_EQ(alpha.pixelColor(7, 2), QColor(Qt::white));
    EXPECT_EQ(alpha.pixelColor(7, 7), QColor(200, 200, 200));
    EXPECT_EQ(settings.marchingAntsBrush().texture().size(), QSize(10, 10));
    const QBrush hash = Settings::createHashBrush(Qt::red, QSize(8, 8), 2.0, Qt::blue);
    const QImage stripes = hash.texture().toImage();
    ASSERT_EQ(stripes.size(), QSize(8, 8));
    EXPECT_EQ(stripes.pixelColor(4, 4), QColor(Qt::red));
    EXPECT_EQ(stripes.pixelColor(0, 3), QColor(Qt::blue));
    // A texture without width can't be tiled, so an empty size yields a brush that paints nothing.
    EXPECT_EQ(Settings::createHashBrush(Qt::red, QSize(0, 8), 2.0, Qt::blue).style(), Qt::NoBrush);
}

} // namespace style_test

} // namespace krel

namespace krel {
namespace style_test {
TEST(DefaultMaterial, StartsWithTheShippedPatternAndSignalsChanges)
{
    // A store keeps its material in the platform settings when it goes:
    // this test starts without one and leaves none for the next.
    const QString stored = QStringLiteral("app/material");
    QSettings().remove(stored);
    {
        // The inner block ends the store's life before the last remove. Its destructor writes the
        // material, so removing the key while the store still exists would leave an entry for the
        // next test.
        Settings settings;
        settings.init();
        EXPECT_EQ(settings.material().fillPattern().raster().width(), 32u);
        EXPECT_EQ(settings.material().strokePattern().raster().width(), 32u);
        EXPECT_FALSE(settings.material().inherit());
        QSignalSpy updated(&settings, &Settings::materialDidUpdate);
        Material material;
        const Color blue(0, 0, 1, 0, 1);
        material.setFillColor(blue);
        settings.setMaterial(material, false);
        EXPECT_EQ(updated.count(), 1);
        EXPECT_EQ(settings.material().fillColor(), blue);
    }
    QSettings().remove(stored);
}

} // namespace style_test

} // namespace krel
