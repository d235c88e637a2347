/*
 * Gives a library folder its palette behaviour: adding colours, gradients and patterns, drawing an
 * icon from the colours, and finding free child names. The three add methods share one helper that
 * settles who owns the new item. The icon is computed from the children at the time of the call,
 * and itemUpdated asks for a new one after each change it is told of.
 */
#include "studio/widgets/palette_item.h"

#include "studio/document/value_items.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace krel {

const QByteArray PaletteItem::TypeId = QByteArrayLiteral("krel.core.library.palette");

struct PaletteItem::Impl {
};

PaletteItem::PaletteItem() : PaletteItem(QString()) {}

PaletteItem::PaletteItem(const QString& name) : FolderItem(name, TypeId), p(new Impl)
{
    setDescription(QStringLiteral("Empty"));
    setTypeName(QStringLiteral("Palette"));
    fold();
    // A null icon makes the item generate its icon from its colours.
    setIcon(QPixmap());
}

PaletteItem::~PaletteItem()
{
    delete p;
}

template <class Item>
Item* PaletteItem::adopt(Item* item)
{
    // Once addChild accepts the item, the palette owns it. On refusal the item is deleted here and
    // the caller gets null, so the results of the add methods need a check.
    if (addChild(item))
        return item;
    delete item;
    return nullptr;
}

ColorItem* PaletteItem::addColor(const Color& color, const QString& name)
{
    return adopt(new ColorItem(color, name));
}

GradientItem* PaletteItem::addGradient(const Gradient& gradient, const QString& name)
{
    return adopt(new GradientItem(gradient, name));
}

PatternItem* PaletteItem::addPattern(const Pattern& pattern, const QString& name)
{
    return adopt(new PatternItem(pattern, name));
}

void PaletteItem::edit()
{
    // The qualified call runs LibraryItem's version even where FolderItem has its own; itemUpdated
    // below does the same.
    LibraryItem::edit();
}

qint64 PaletteItem::memoryUsage() const
{
    return FolderItem::memoryUsage();
}

QPixmap PaletteItem::generateIcon(const QRect& rect) const
{
    const int width = rect.right() - rect.left() + 1;
    const int height = rect.bottom() - rect.top() + 1;
    if (width <= 0 || height <= 0)
        return QPixmap();

    QList<Color> colors;
    for (const LibraryItem* child : children()) {
        // Gradients and patterns are skipped and take up no cell.
        if (child->type() == ColorItem::TypeId)
            colors.append(static_cast<const ColorItem*>(child)->color());
    }
    // The cells no colour fills alternate white and black from the first
    // free cell on, white first; after every fourth filler the alternation
    // is shifted by one, as a checkerboard's rows are.
    bool white = true;
    // With no colours the first row is white, black, white, black and the second starts with
    // black. The shift counts fillers, not columns: after two colours, the second row reads white,
    // black, black, white.
    for (int filler = 0; colors.size() < 16; ++filler) {
        Color color;
        color.fromQColor(QColor(white ? Qt::white : Qt::black));
        colors.append(color);
        white = !white;
        if (filler % 4 == 3)
            white = !white;
    }

    // Rounding up keeps a fifth cell out of the row. At width 30 a cell is 8 wide, and x reaches
    // 32 after four cells and wraps; cells of 7 would leave room for another at 28.
    const int cellWidth = int(std::ceil(width * 0.25));
    const int cellHeight = int(std::ceil(height * 0.25));
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    int x = 0;
    int y = 0;
    // Every colour is drawn; cells below the fourth row fall outside.
    for (const Color& color : qAsConst(colors)) {
        painter.fillRect(QRect(x, y, cellWidth, cellHeight), QColor(color));
        x += cellWidth;
        if (x >= width) {
            x = 0;
            y += cellHeight;
        }
    }
    return pixmap;
}

void PaletteItem::itemUpdated()
{
    LibraryItem::itemUpdated();
    updateIcon();
}

QString PaletteItem::makeNameUnique(const QString& name)
{
    if (name.isEmpty() || !nameExists(name))
        return name;
    // If "Red" and "Red(1)" are taken, "Red" becomes "Red(2)". An existing suffix is not parsed,
    // so a taken "Red(1)" becomes "Red(1)(1)".
    for (qint64 n = 1;; ++n) {
        const QString candidate = name + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
        if (!nameExists(candidate))
            return candidate;
    }
}

} // namespace krel
