// Icon images by id from icon tables.

#include "studio/core/icon_factory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace krel {
namespace icon_factory_test {
// Checks that icon tables map ids to image files and that pixmaps and icons come out in the right
// size and colour. SetUp paints small images in plain colours, table() writes a JSON table beside
// them, and loadFromResource reads it into the factory. Paths in a table count from the folder of
// that table, so images and tables must share the temporary folder. The last test works on images
// in memory and needs neither.
class Icons : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        image(QSize(32, 64), Qt::red).save(dir.filePath("tall.png"));
        image(QSize(16, 16), Qt::green).save(dir.filePath("on.png"));
        image(QSize(16, 16), Qt::blue).save(dir.filePath("off.png"));
        QDir().mkpath(dir.filePath("plugin"));
        image(QSize(8, 8), Qt::yellow).save(dir.filePath("plugin/p.png"));
    }

    static QImage image(const QSize& size, const QColor& colour)
    {
        QImage result(size, QImage::Format_ARGB32);
        result.fill(colour);
        return result;
    }

    // The name may hold a subfolder, which must exist already; SetUp makes "plugin". If the file
    // cannot be written, the resource is still returned and loading it fails in the test.
    Resource table(const QString& name, const QByteArray& json)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(json);
        return Resource(path, Resource::IconsJson);
    }

    QTemporaryDir dir;
    IconFactory icons;
};

TEST_F(Icons, UnknownIdGivesWhitePlaceholder)
{
    const QPixmap pixmap = icons.createPixmap("krel.none", QSize(24, 24));
    ASSERT_EQ(pixmap.size(), QSize(24, 24));
    const QImage image = pixmap.toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(23, 23), QColor(Qt::white));
    EXPECT_FALSE(icons.containsIcon("krel.none"));
    EXPECT_TRUE(icons.iconPath("krel.none").isEmpty());
    // Without a valid size there is nothing to size a placeholder by, so the icon is null. With 16
    // by 16 it is not.
    EXPECT_TRUE(icons.createIcon("krel.none", QSize(-1, -1)).isNull());
    EXPECT_EQ(icons.createIcon("krel.none", QSize(16, 16)).availableSizes().value(0), QSize(16, 16));
}

TEST_F(Icons, SizesFollowTheRequest)
{
    ASSERT_TRUE(icons.loadFromResource(table("icons.json", R"({"tall":"tall.png"})")));
    EXPECT_EQ(icons.iconPath("tall"), dir.path() + "/tall.png");
    // The shape is kept: 32 by 64 fits into 16 by 16 at a quarter of its size, which is 8 by 16.
    EXPECT_EQ(icons.createPixmap("tall", QSize(16, 16)).size(), QSize(8, 16));
    EXPECT_EQ(icons.createPixmap("tall", QSize(-1, -1)).size(), QSize(32, 64));
    const QIcon own = icons.createIcon("tall", QSize(-1, -1));
    EXPECT_EQ(own.pixmap(QSize(32, 64)).size(), QSize(32, 64));
    const QIcon small = icons.createIcon("tall", QSize(16, 16));
    EXPECT_EQ(small.pixmap(QSize(8, 16)).size(), QSize(8, 16));
    // The opaque red image turns white with alpha 50 in the disabled state.
    const QImage disabled = small.pixmap(QSize(8, 16), QIcon::Disabled).toImage();
    EXPECT_EQ(disabled.pixelColor(4, 8), QColor(255, 255, 255, 50));
}

TEST_F(Icons, AliasesCopyOnlyTheNormalImage)
{
    ASSERT_TRUE(icons.loadFromResource(table("icons.json",
        R"({"b.target": {"on": "on.png", "off": "off.png"},
            "c.alias": "b.target",
            "a.early": "z.later",
            "z.later": "off.png"})")));
    // The target sorts before its alias and is known by then. Its "off" file is the normal image,
    // and that is the one the alias takes.
    EXPECT_EQ(icons.iconPath("c.alias"), dir.path() + "/off.png");
    // The alias target sorts after it, so the string is taken as a path.
    EXPECT_EQ(icons.iconPath("a.early"), dir.path() + "/z.later");
    // The id is known but its file does not exist, so the pixmap is null and not the white
    // placeholder of an unknown id.
    EXPECT_TRUE(icons.createPixmap("a.early", QSize(16, 16)).isNull());
}

TEST_F(Icons, LaterTablesReplaceEntries)
{
    ASSERT_TRUE(icons.loadFromResource(table("icons.json", R"({"x":"off.png"})")));
    ASSERT_TRUE(icons.loadFromResource(table("plugin/icons.json", R"({"x":"p.png"})")));
    // The replacing entry resolves against the folder of its own table, "plugin", and not against
    // that of the first.
    EXPECT_EQ(icons.iconPath("x"), dir.path() + "/plugin/p.png");
    EXPECT_FALSE(icons.loadFromResource(table("bad.json", "[]")));
    EXPECT_FALSE(icons.loadFromResource(Resource(dir.filePath("none.json"), Resource::IconsJson)));
}

TEST(IconImages, ColorizeScalesAlphaAndReplacesColour)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 255));
    image.setPixel(1, 0, qRgba(10, 20, 30, 0));
    // Alpha is scaled by the colour's alpha: 255 becomes 50 and 0 stays 0, so transparent parts
    // stay transparent.
    const QImage result = IconFactory::colorizeImage(image, QColor(255, 255, 255, 50)).toImage();
    EXPECT_EQ(result.pixelColor(0, 0), QColor(255, 255, 255, 50));
    EXPECT_EQ(qAlpha(result.pixel(1, 0)), 0);

    QImage opaque(2, 1, QImage::Format_ARGB32);
    opaque.setPixel(0, 0, qRgba(0, 0, 0, 255));
    opaque.setPixel(1, 0, qRgba(0, 0, 0, 0));
    const QImage tinted = IconFactory::tintImage(opaque, Qt::red).toImage();
    EXPECT_EQ(tinted.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(qAlpha(tinted.pixel(1, 0)), 0);
}

} // namespace icon_factory_test

} // namespace krel
