// Value items: their events, icons and record bodies.

#include "event_log.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/raster/raster.h"
#include "studio/document/value_items.h"
#include "studio/parameters/event_code.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QVersionNumber>

#include <memory>

namespace krel::test {
namespace value_items_test {

// Round trips library items through QDataStream and checks what each kind of item announces, draws
// and measures. record() turns an item into bytes through the LibraryItem pointer operator, and
// readBack() turns bytes into an item of the expected type, so most record tests chain the two and
// compare either properties or whole byte arrays. The event test listens with an EventLog that
// stores codes in order. Records are also cut or patched by byte position, so those tests depend
// on the exact layout that the stream operators write.
QByteArray record(LibraryItem* item)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << item;
    return bytes;
}

// Returns null both when nothing could be read and when the item is of another type, so callers
// assert on the result before using it.
template <class T>
std::unique_ptr<T> readBack(const QByteArray& bytes)
{
    QDataStream in(bytes);
    LibraryItem* item = nullptr;
    in >> item;
    // Ownership is taken before the type check, so an item of the wrong type is deleted on the
    // early return.
    std::unique_ptr<LibraryItem> owner(item);
    if (!dynamic_cast<T*>(item))
        return nullptr;
    // The cast below gives the same object to a second unique_ptr. Without the release, both would
    // delete it.
    owner.release();
    return std::unique_ptr<T>(static_cast<T*>(item));
}

// One log serves all four items and is cleared between them. It is declared first and so outlives
// every item that holds a pointer to it. Listeners are added after construction, which leaves only
// the setter's events in the log.
TEST(ValueItems, SettersSendIconThenUpdateEvents)
{
    EventLog log;
    ColorItem colour(Color(), QStringLiteral("c"));
    colour.addEventListener(&log, "test");
    colour.setColor(Color(1, 0, 0, 0, 1));
    EXPECT_EQ(log.codes(), (QVector<int>{ItemIconChanged, ItemUpdated}));

    log.clear();
    GradientItem gradient(Gradient(), QStringLiteral("g"));
    gradient.addEventListener(&log, "test");
    gradient.setGradient(Gradient(Color(1, 0, 0, 0, 1), Color(0, 0, 1, 0, 1)));
    EXPECT_EQ(log.codes(), (QVector<int>{ItemIconChanged, ItemUpdated}));

    log.clear();
    PatternItem pattern(Pattern(), QStringLiteral("p"));
    pattern.addEventListener(&log, "test");
    pattern.setPattern(Pattern());
    // A pattern sends a second icon event after the update, unlike the other three items, so the
    // full sequence has three codes.
    EXPECT_EQ(log.codes(), (QVector<int>{ItemIconChanged, ItemUpdated, ItemIconChanged}));

    log.clear();
    MaterialItem material(QStringLiteral("m"));
    material.addEventListener(&log, "test");
    material.setMaterial(Material());
    EXPECT_EQ(log.codes(), (QVector<int>{ItemIconChanged, ItemUpdated}));
    material.edit();
    // The log still holds the two codes from setMaterial(), so only the last entry is compared.
    EXPECT_EQ(log.codes().last(), ItemEditRequested);
}

TEST(ValueItems, ColourIconIsTheSwatchAtEachRequestedSize)
{
    ColorItem colour(Color(0, 0, 1, 0, 1), QStringLiteral("blue"));
    const QPixmap small = colour.icon(QSize(8, 8));
    EXPECT_EQ(small.size(), QSize(8, 8));
    EXPECT_EQ(small.toImage().pixelColor(4, 4), QColor(Qt::blue));
    // The second request differs in size and shape from the first, so a pixmap kept from the 8 x 8
    // request would not pass.
    EXPECT_EQ(colour.icon(QSize(16, 12)).size(), QSize(16, 12));
    // A half-transparent colour shows the checkerboard through.
    colour.setColor(Color(0, 0, 1, 0, 0.5));
    const QImage seeThrough = colour.icon(QSize(16, 16)).toImage();
    EXPECT_NE(seeThrough.pixelColor(1, 1), QColor(Qt::blue));
    // The half-transparent blue is blended onto the checkerboard, which leaves an opaque pixel of
    // a different colour.
    EXPECT_EQ(seeThrough.pixelColor(1, 1).alpha(), 255);
}

TEST(ValueItems, GradientIconFollowsTheGradient)
{
    GradientItem gradient(Gradient(Color(1, 0, 0, 0, 1), Color(0, 0, 1, 0, 1)), QStringLiteral("g"));
    const QImage icon = gradient.icon(QSize(40, 10)).toImage();
    ASSERT_EQ(icon.size(), QSize(40, 10));
    // The samples sit near the ends, not on them. On a linear ramp 40 pixels wide, the centre of
    // column 1 is about 4% along, giving a red near 245, so a limit of 200 leaves room for
    // rounding.
    EXPECT_GT(icon.pixelColor(1, 5).red(), 200);
    EXPECT_GT(icon.pixelColor(38, 5).blue(), 200);
}

TEST(ValueItems, PatternKeepsItsOwnIconThroughRecords)
{
    PatternItem pattern(Pattern(), QStringLiteral("p"));
    EXPECT_FALSE(pattern.generatesIcon());
    EXPECT_EQ(pattern.icon(QSize(48, 48)).size(), QSize(48, 48));
    auto back = readBack<PatternItem>(record(&pattern));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->generatesIcon());
    EXPECT_EQ(back->icon(QSize(48, 48)).size(), QSize(48, 48));
    // The pattern returns its 48 x 48 icon whatever rectangle is asked for, here 10 x 10.
    EXPECT_EQ(back->generateIcon(QRect(0, 0, 10, 10)).size(), QSize(48, 48));
}

TEST(ValueItems, MaterialHasItsTypeNameAndPicture)
{
    MaterialItem plain;
    EXPECT_EQ(plain.typeName(), QStringLiteral("Material"));
    EXPECT_TRUE(plain.icon(QSize(0, 0)).isNull());

    Material material;
    material.setFillColor(Color(0, 1, 0, 0, 1));
    material.setStrokeColor(Color(0, 0, 1, 0, 1));
    MaterialItem item(material, QStringLiteral("m"));
    const QImage picture = MaterialItem::createPixmap(material).toImage();
    ASSERT_EQ(picture.size(), QSize(18, 18));
    // The three samples tell the parts of the picture apart: the fill at the top left, a
    // transparent top right corner, and the stroke at the right further down.
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(picture.pixelColor(17, 1).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(15, 10), QColor(Qt::blue));

    auto back = readBack<MaterialItem>(record(&item));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->typeName(), QStringLiteral("Material"));
    EXPECT_EQ(back->material().fillColor(), material.fillColor());
    EXPECT_FALSE(back->icon(QSize(18, 18)).isNull());
}

TEST(ValueItems, GradientRecordRoundTrips)
{
    Gradient g(Color(1, 0, 0, 0, 1), Color(0, 1, 0, 0, 1));
    // The constructor supplies two stops and this adds a third, hence the count of 3 after
    // reading.
    g.addColor(Color(0, 0, 1, 0, 1), 0.5, 0.5);
    GradientItem item(g, QStringLiteral("g"));
    auto back = readBack<GradientItem>(record(&item));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gradient().stops.size(), 3u);
    // Comparing whole records also covers stop positions and colours, which the count alone would
    // miss.
    EXPECT_EQ(record(back.get()), record(&item));
}

// The colour format is the qint32 after the four channels and alpha, just
// before the record's last byte (the inherit flag). Formats no colour has
// are damage; every real one reads back.
class ColourFormatRecord : public ::testing::TestWithParam<qint32>
{
};

TEST_P(ColourFormatRecord, OnlyTheFourFormatsRead)
{
    ColorItem item(Color(0.1, 0.2, 0.3, 0.4, 1), QStringLiteral("c"));
    QByteArray bytes = record(&item);
    QByteArray format;
    QDataStream(&format, QIODevice::WriteOnly) << GetParam();
    // The replacement is as long as what it replaces, so nothing else moves. In a record of n
    // bytes it covers n-5 to n-2 and leaves the flag at n-1. The parameter 77 becomes the bytes 00
    // 00 00 4D, as QDataStream is big-endian by default.
    bytes.replace(bytes.size() - 5, 4, format);
    QDataStream in(bytes);
    LibraryItem* read = nullptr;
    in >> read;
    std::unique_ptr<LibraryItem> owned(read);
    const bool known = GetParam() >= 0 && GetParam() <= 3;
    // A rejected format must show in both places: the stream status is no longer Ok and the
    // pointer stays null.
    EXPECT_EQ(in.status() == QDataStream::Ok, known) << GetParam();
    EXPECT_EQ(read != nullptr, known) << GetParam();
    if (auto* colour = dynamic_cast<ColorItem*>(read)) {
        EXPECT_EQ(int(colour->color().format), GetParam());
    }
}

// The values cover the four formats, the neighbours on both sides of the range (-1 and 4), one
// further out and the largest qint32.
INSTANTIATE_TEST_SUITE_P(Formats, ColourFormatRecord, ::testing::Values(0, 1, 2, 3, 4, -1, 77, 0x7fffffff));

TEST(ValueItems, InternalGraphicRecordStartsWithTheGraphicAndOwnsIt)
{
    auto* graphic = new Graphic();
    {
        // The inner scope destroys the builder before the graphic is handed to the item.
        GraphicBuilder builder(graphic);
        builder.drawRect(0, 0, 10, 10);
        builder.endGraphic();
    }
    InternalGraphicItem item(graphic, QStringLiteral("shape"));
    EXPECT_EQ(item.graphic(), graphic);
    const QByteArray bytes = record(&item);
    QByteArray graphicBytes;
    {
        QDataStream out(&graphicBytes, QIODevice::WriteOnly);
        out << *graphic;
    }
    QByteArray envelope;
    {
        QDataStream out(&envelope, QIODevice::WriteOnly);
        // Only the length of this envelope is used, to find where the graphic starts. The version
        // is streamed as a list of segments, so it needs three of them for the length to match.
        out << QVersionNumber(1, 2, 25) << InternalGraphicItem::TypeId;
    }
    EXPECT_EQ(bytes.mid(envelope.size(), graphicBytes.size()), graphicBytes);

    auto back = readBack<InternalGraphicItem>(bytes);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->graphic());
    EXPECT_EQ(back->name(), QStringLiteral("shape"));
    EXPECT_EQ(record(back.get()), bytes);
}

TEST(ValueItems, UnfilledGraphicItemWritesAndMeasuresAnEmptyGraphic)
{
    InternalGraphicItem empty;
    EXPECT_EQ(empty.graphic(), nullptr);
    EXPECT_GT(empty.memoryUsage(), 0);
    // An item without a graphic still writes one, so the copy comes back with a graphic where the
    // source had a null pointer.
    auto back = readBack<InternalGraphicItem>(record(&empty));
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->graphic());
}

TEST(ValueItems, ExternalRasterKeepsPathAndFlagOnly)
{
    // The capture has to exist before the item, because the constructor itself tries the file and
    // logs the failure.
    LogCapture messages;
    ExternalRasterItem item(QStringLiteral("/no/such/picture.png"), QStringLiteral("pic"));
    EXPECT_TRUE(messages.contains(QStringLiteral("could not open: /no/such/picture.png")));
    // A failed open still leaves a raster object, of size 0 x 0, so the description can be built
    // from it.
    ASSERT_TRUE(item.raster());
    EXPECT_EQ(item.description(), QStringLiteral("(0 x 0)"));
    EXPECT_TRUE(item.icon(QSize(0, 0)).isNull());
    item.setIsLinked(true);

    auto back = readBack<ExternalRasterItem>(record(&item));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path(), QStringLiteral("/no/such/picture.png"));
    EXPECT_TRUE(back->isLinked());
    // Reading restores the path and the flag without creating a raster, in contrast to the
    // constructor above.
    EXPECT_EQ(back->raster(), nullptr);
    EXPECT_TRUE(back->thumbnail().isNull());
}

TEST(ValueItems, MemoryUsageAddsTheValue)
{
    // Braces are needed here: with parentheses, C++ would parse the line as a function
    // declaration.
    ColorItem colour{Color(), QString()};
    // A bare LibraryItem with the same name and type id gives the base cost, so the difference is
    // what the value adds.
    EXPECT_EQ(colour.memoryUsage(), LibraryItem(QString(), ColorItem::TypeId).memoryUsage() + 48);
    Gradient g;
    GradientItem gradient(g, QString());
    EXPECT_EQ(gradient.memoryUsage(),
              LibraryItem(QString(), GradientItem::TypeId).memoryUsage() + qint64(g.memoryUsage()));
}

} // namespace value_items_test
} // namespace krel::test
