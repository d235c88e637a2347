// The palette library item: its defaults, its colour-grid icon, its child
// names, and its trip through the library's records.

#include "studio/document/library.h"
#include "studio/document/value_items.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/palette_item.h"
#include "widget_fixture.h"

#include <QDataStream>

namespace krel::test {
namespace palette_item_test {

// Builds palettes in memory, draws their icons and streams them through QDataStream, then checks
// pixels, names and what is read back. Expected and drawn colours are compared as 8-bit values, so
// fractions such as 1/19 are rounded before the comparison. Where a test depends on the order of
// adding, it turns sorting off first. Palettes are locals, except where one goes to a library or
// is deleted before its bytes are read back.
Color rgb(double r, double g, double b)
{
    return Color(r, g, b, 0.0, 1.0);
}

// The colour in the middle of cell (column, row) of a 4 x 4 grid icon.
QRgb cell(const QImage& icon, int column, int row)
{
    // Whole-number cell sizes fit because the icons sampled here have sides that are multiples of
    // four. For a 40 pixel icon w and h are 10, so cell (2, 0) is read at (25, 5), well away from
    // its edges.
    const int w = icon.width() / 4;
    const int h = icon.height() / 4;
    return icon.pixel(column * w + w / 2, row * h + h / 2);
}

// As an 8-bit pixel shows it.
QRgb shown(const QColor& color)
{
    return color.rgba();
}

class PaletteItemTest : public WidgetTest
{
};

TEST_F(PaletteItemTest, ANewPaletteIsEmptyFoldedAndGeneratesItsIcon)
{
    PaletteItem palette;
    EXPECT_EQ(palette.type(), QByteArray("krel.core.library.palette"));
    EXPECT_EQ(palette.description(), QStringLiteral("Empty"));
    EXPECT_EQ(palette.typeName(), QStringLiteral("Palette"));
    EXPECT_TRUE(palette.isFolded());
    EXPECT_TRUE(palette.isFolder());
    EXPECT_TRUE(palette.generatesIcon());
    EXPECT_TRUE(palette.name().isEmpty());
    EXPECT_EQ(PaletteItem(QStringLiteral("Warm")).name(), QStringLiteral("Warm"));
}

TEST_F(PaletteItemTest, AnEmptyPaletteShowsACheckerboardWhiteAtTheTopLeft)
{
    PaletteItem palette;
    const QImage icon = palette.icon(QSize(32, 32)).toImage();
    ASSERT_EQ(icon.size(), QSize(32, 32));
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Cell (0, 0) has the even sum 0 and is white, (1, 0) has 1 and is black, and (0, 1)
            // has 1 and is black too, so neighbours differ both across and down.
            const QColor expected = (row + column) % 2 == 0 ? QColor(Qt::white) : QColor(Qt::black);
            EXPECT_EQ(cell(icon, column, row), shown(expected)) << column << "," << row;
        }
    }
}

TEST_F(PaletteItemTest, ColoursFillTheFirstCellsAndOtherItemsLeaveNoTrace)
{
    PaletteItem palette;
    // Without a sort key the cells follow the order of adding, which the expected red, green, blue
    // relies on.
    palette.setSorting(FolderItem::SortNone, Qt::AscendingOrder);
    palette.addColor(rgb(1, 0, 0), QStringLiteral("a"));
    palette.addGradient(Gradient(), QStringLiteral("g"));
    palette.addColor(rgb(0, 1, 0), QStringLiteral("b"));
    palette.addPattern(Pattern(), QStringLiteral("p"));
    palette.addColor(rgb(0, 0, 1), QStringLiteral("c"));
    const QImage icon = palette.icon(QSize(40, 40)).toImage();
    EXPECT_EQ(cell(icon, 0, 0), shown(QColor(Qt::red)));
    EXPECT_EQ(cell(icon, 1, 0), shown(QColor(Qt::green)));
    EXPECT_EQ(cell(icon, 2, 0), shown(QColor(Qt::blue)));
    // The one free cell of the first row is white, though in an empty palette the same cell is
    // black. Cells taken by colours do not advance the alternation within a row, while the next
    // row begins with black as it does in an empty palette.
    EXPECT_EQ(cell(icon, 3, 0), shown(QColor(Qt::white)));
    EXPECT_EQ(cell(icon, 0, 1), shown(QColor(Qt::black)));
    EXPECT_EQ(cell(icon, 1, 1), shown(QColor(Qt::white)));
}

TEST_F(PaletteItemTest, TwentyColoursShowTheirFirstSixteenAndTheIconFollowsChanges)
{
    PaletteItem palette;
    palette.setSorting(FolderItem::SortNone, Qt::AscendingOrder);
    QList<ColorItem*> items;
    for (int i = 0; i < 20; ++i)
        items.append(palette.addColor(rgb(i / 19.0, 0.5, 0.0), QString()));
    QImage icon = palette.icon(QSize(16, 16)).toImage();
    // Colour i belongs in column i % 4 of row i / 4, so colour 6 is at column 2, row 1. The red
    // part grows with i, so two swapped cells would show. Colours 16 to 19 have no cell.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(cell(icon, i % 4, i / 4), shown(QColor(rgb(i / 19.0, 0.5, 0.0)))) << i;
    // A changed colour reaches the icon through the palette's update.
    items[0]->setColor(rgb(0, 0, 1));
    // The image taken earlier is a finished copy, so the icon has to be asked for again.
    icon = palette.icon(QSize(16, 16)).toImage();
    EXPECT_EQ(cell(icon, 0, 0), shown(QColor(Qt::blue)));
    // Odd sizes round the cells up; the icon keeps the size asked for.
    EXPECT_EQ(palette.icon(QSize(10, 7)).size(), QSize(10, 7));
}

TEST_F(PaletteItemTest, NamesAreMadeUniqueIgnoringCaseAndEmptyNamesStayEmpty)
{
    PaletteItem palette;
    palette.addColor(rgb(1, 0, 0), QStringLiteral("red"));
    // The number counts on across letter case and across kinds of item: after "red" come Red(1),
    // Red(2) and, for a gradient, RED(3). The spelling that was asked for is kept.
    EXPECT_EQ(palette.addColor(rgb(1, 0, 0), QStringLiteral("Red"))->name(), QStringLiteral("Red(1)"));
    EXPECT_EQ(palette.addColor(rgb(1, 0, 0), QStringLiteral("Red"))->name(), QStringLiteral("Red(2)"));
    EXPECT_EQ(palette.addGradient(Gradient(), QStringLiteral("RED"))->name(), QStringLiteral("RED(3)"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(palette.addColor(rgb(0, 0, 0), QString())->name().isEmpty());
    EXPECT_EQ(palette.makeNameUnique(QStringLiteral("blue")), QStringLiteral("blue"));
    // Four named and three unnamed items make seven; makeNameUnique() returned a name and added
    // nothing.
    EXPECT_EQ(palette.size(), 7);
}

TEST_F(PaletteItemTest, APaletteTravelsAsTheLibrarysFolderRecord)
{
    ASSERT_NE(PluginFactory::current(), nullptr);
    Library library(nullptr);
    // The library takes this item below and the test does not delete it. The pointer is still used
    // after the copy is read, to compare ids with the original.
    auto* palette = new PaletteItem(QStringLiteral("Warm"));
    palette->setSorting(FolderItem::SortNone, Qt::AscendingOrder);
    palette->addColor(rgb(1, 0.5, 0), QStringLiteral("orange"));
    palette->addGradient(Gradient(), QStringLiteral("fade"));
    palette->addColor(rgb(0.5, 0, 0), QStringLiteral("brick"));
    // A new palette is folded, so the unfolded state can be found in the copy only if the record
    // carries it.
    palette->unfold();
    library.addItem(palette, nullptr);

    QByteArray bytes;
    {
        // The writing stream is closed at the end of this block, before the bytes are read.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << &library;
    }
    Library copy(nullptr);
    Library* target = &copy;
    QDataStream in(bytes);
    in >> target;
    ASSERT_EQ(in.status(), QDataStream::Ok);
    LibraryItem* read = copy.findItemById(palette->uniqueId());
    ASSERT_NE(read, nullptr);
    auto* readPalette = dynamic_cast<PaletteItem*>(read);
    ASSERT_NE(readPalette, nullptr);
    EXPECT_EQ(readPalette->name(), QStringLiteral("Warm"));
    EXPECT_FALSE(readPalette->isFolded());
    EXPECT_EQ(readPalette->typeName(), QStringLiteral("Palette"));
    EXPECT_TRUE(readPalette->generatesIcon());
    ASSERT_EQ(readPalette->size(), 3);
    const QStringList names = {QStringLiteral("orange"), QStringLiteral("fade"), QStringLiteral("brick")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readPalette->childAtIndex(i)->name(), names[i]);
        EXPECT_EQ(readPalette->childAtIndex(i)->uniqueId(), palette->childAtIndex(i)->uniqueId());
    }
    EXPECT_EQ(static_cast<ColorItem*>(readPalette->childAtIndex(2))->color(), rgb(0.5, 0, 0));
    // The last child has index 2, yet its colour is in cell 1, because the gradient between the
    // two colours takes no cell.
    EXPECT_EQ(cell(readPalette->icon(QSize(8, 8)).toImage(), 1, 0), shown(QColor(rgb(0.5, 0, 0))));
}

TEST_F(PaletteItemTest, ACutPaletteRecordIsRefusedWhole)
{
    auto* palette = new PaletteItem(QStringLiteral("Cut"));
    palette->addColor(rgb(1, 0, 0), QStringLiteral("r"));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The cast writes the palette through the base-class pointer, the same type that is read
        // back below.
        out << static_cast<LibraryItem*>(palette);
    }
    delete palette;
    // The cuts drop the last byte, half of the record, and all but ten bytes. Each must leave the
    // pointer null and the stream in an error state, so a caller never gets a half-filled palette.
    for (int keep : {bytes.size() - 1, bytes.size() / 2, 10}) {
        QDataStream in(bytes.left(keep));
        LibraryItem* read = nullptr;
        in >> read;
        EXPECT_EQ(read, nullptr) << keep;
        EXPECT_NE(in.status(), QDataStream::Ok);
    }
}

} // namespace palette_item_test
} // namespace krel::test
