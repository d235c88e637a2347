// The image reader module loaded by the registry: what a raster-from-file
// node, a library import or a dropped file gets for jpg, png and gif files,
// and the clean failures of damaged, empty, oversized and unknown files.

#include "raster_node_fixture.h"
#include "studio/plugins/plugin_factory.h"

#include "support/log_capture.h"

#include <QBuffer>

namespace krel::test {
namespace image_reader_test {

QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

class ImageReaderTest : public StandardNodeTest
{
protected:
    void SetUp() override
    {
        StandardNodeTest::SetUp();
        ASSERT_TRUE(loadImageReader());
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // What the registry answers for the file, with the raster it made.
    IOResult load(const QString& path, std::unique_ptr<Raster>& raster)
    {
        QFile file(path);
        Raster* read = nullptr;
        const IOResult result = PluginFactory::installed()->loadRasterFromFile(&file, &read);
        raster.reset(read);
        EXPECT_FALSE(file.isOpen());
        return result;
    }
};

TEST_F(ImageReaderTest, APngReadsAsStraightAlphaBgraBytes)
{
    std::unique_ptr<Raster> raster;
    const IOResult result = load(write(QStringLiteral("four.png"), encoded(numberedImage(4, 3), "PNG")), raster);
    ASSERT_TRUE(result.first) << result.second.toStdString();
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->width(), 4u);
    EXPECT_EQ(raster->height(), 3u);
    EXPECT_EQ(raster->format(), RGBA8);
    EXPECT_FALSE(raster->isPremultiplied());
    std::unique_ptr<Raster> expected(numberedRaster(4, 3));
    EXPECT_EQ(pixelBytes(raster.get()), pixelBytes(expected.get()));
}

TEST_F(ImageReaderTest, SuffixesAreMatchedWithoutCaseAndJpegAndGifRead)
{
    std::unique_ptr<Raster> raster;
    EXPECT_TRUE(load(write(QStringLiteral("IMG.PNG"), encoded(numberedImage(4, 3), "PNG")), raster).first);
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->width(), 4u);

    QImage grey(16, 8, QImage::Format_ARGB32);
    grey.fill(qRgb(120, 120, 120));
    ASSERT_TRUE(load(write(QStringLiteral("photo.jpg"), encoded(grey, "JPG", 95)), raster).first);
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->width(), 16u);
    EXPECT_EQ(raster->height(), 8u);
    // Lossy, but a flat grey stays close and opaque.
    EXPECT_NEAR(raster->pixelData()[2], 120, 3);
    EXPECT_EQ(raster->pixelData()[3], 255);
}

TEST_F(ImageReaderTest, AnAnimatedGifGivesItsFirstFrame)
{
    std::unique_ptr<Raster> raster;
    const IOResult result = load(write(QStringLiteral("moving.gif"), twoFrameGif()), raster);
    ASSERT_TRUE(result.first) << result.second.toStdString();
    ASSERT_TRUE(raster);
    ASSERT_EQ(raster->width(), 1u);
    ASSERT_EQ(raster->height(), 1u);
    EXPECT_EQ(pixelBytes(raster.get()), QByteArray("\x00\x00\xff\xff", 4));
}

TEST_F(ImageReaderTest, AnUnknownSuffixIsNoOnesToRead)
{
    std::unique_ptr<Raster> raster;
    const IOResult result = load(write(QStringLiteral("scan.tif"), encoded(numberedImage(4, 3), "PNG")), raster);
    EXPECT_FALSE(result.first);
    EXPECT_EQ(result.second, QStringLiteral("No plugin to handle loading with extension: tif"));
    EXPECT_FALSE(raster);
}

TEST_F(ImageReaderTest, DamagedEmptyMissingAndOversizedFilesFailCleanly)
{
    const QByteArray png = encoded(numberedImage(64, 48), "PNG");
    QImage wide(20000, 10, QImage::Format_ARGB32);
    wide.fill(Qt::white);
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated.png", png.left(png.size() / 2)},
        {"header.png", png.left(30)},
        {"empty.png", QByteArray()},
        {"wide.png", encoded(wide, "PNG")},
        {"text.gif", QByteArray("GIF89a but not really")},
        {"garbage.jpg", QByteArray(300, '\x5a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Raster> raster;
        const IOResult result = load(write(QString::fromLatin1(c.name), c.bytes), raster);
        // A truncated PNG may decode its first rows; anything made must be
        // within the limits.
        if (result.first) {
            ASSERT_TRUE(raster);
            EXPECT_LE(raster->width(), Raster::MaxDimension);
            EXPECT_EQ(raster->format(), RGBA8);
        } else {
            EXPECT_FALSE(raster);
            EXPECT_FALSE(result.second.isEmpty());
        }
    }
    std::unique_ptr<Raster> raster;
    const IOResult wideResult = load(filePath(QStringLiteral("wide.png")), raster);
    EXPECT_FALSE(wideResult.first);
    EXPECT_TRUE(wideResult.second.contains(QStringLiteral("20000"))) << wideResult.second.toStdString();
    EXPECT_FALSE(load(filePath(QStringLiteral("never-written.png")), raster).first);
    EXPECT_FALSE(load(filePath(QStringLiteral("empty.png")), raster).first);
}

TEST_F(ImageReaderTest, TheImportFilterListsTheReadersSuffixes)
{
    // The library panel's tests, in this process too, add readers of their
    // own "*.libtest", "*.rastest" and "*.gratest" files to the shared
    // registry; they are not the program's.
    const auto programs = [](const QStringList& suffixes) {
        QStringList kept;
        for (const QString& suffix : suffixes)
            if (!suffix.endsWith(QLatin1String("test")))
                kept << suffix;
        return kept;
    };
    PluginFactory* registry = PluginFactory::installed();
    EXPECT_EQ(programs(registry->rasterInputExtensions()),
              QStringList({QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif")}));
    // The import dialog's filter: the raster, graphic and library readers'
    // suffixes, each as "*.<suffix>" and a blank.
    QString filter = QStringLiteral("Files (");
    for (const QString& suffix : programs(registry->rasterInputExtensions() + registry->graphicInputExtensions()
                                          + registry->libraryInputExtensions()))
        filter += QStringLiteral("*.") + suffix + QLatin1Char(' ');
    filter += QLatin1Char(')');
    EXPECT_EQ(filter, QStringLiteral("Files (*.jpg *.png *.gif )"));
}

} // namespace image_reader_test
} // namespace krel::test
