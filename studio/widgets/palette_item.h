#pragma once
// The library item that holds a palette: a folder of colour, gradient and
// pattern items with its own defaults, an icon that shows its colours as a
// 4 x 4 grid, and its own rule for unique child names. A palette has no
// record of its own: it is written and read as the library's folder
// record under its own type id.
//
// Threading: GUI thread only.

#include "kernel/paint/gradient.h"
#include "kernel/paint/pattern.h"
#include "kernel/raster/color.h"
#include "studio/document/folder_item.h"

namespace krel {

class ColorItem;
class GradientItem;
class PatternItem;

class PaletteItem : public FolderItem
{
public:
    static const QByteArray TypeId;

    // Empty, described "Empty", typed "Palette", folded, with a generated icon.
    PaletteItem();
    explicit PaletteItem(const QString& name);
    ~PaletteItem() override;

    // Each adds a new item at its sorted place under a name unique in the
    // palette; the palette owns it.
    ColorItem* addColor(const Color& color, const QString& name);
    GradientItem* addGradient(const Gradient& gradient, const QString& name);
    PatternItem* addPattern(const Pattern& pattern, const QString& name);

    void edit() override;
    qint64 memoryUsage() const override;
    // The palette's colours in a 4 x 4 grid, row by row, with a black and
    // white checkerboard where there are fewer than 16.
    QPixmap generateIcon(const QRect& rect) const override;
    // Event 112, then the icon is marked stale (113).
    void itemUpdated() override;
    // The name, else the name followed by "(n)" for the first n no child
    // has (letter case ignored); an empty name stays empty.
    QString makeNameUnique(const QString& name) override;

private:
    template <class Item>
    Item* adopt(Item* item);

    struct Impl;
    Impl* p;
};

} // namespace krel
