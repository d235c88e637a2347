#pragma once
// The table model of the palette editor: one row per item of a palette
// (colour, gradient or pattern), with a swatch column the palette delegate
// paints, the name and the type. It listens to the palette and resets
// itself whenever an item is added, removed, moved or changed.
//
// Threading: GUI thread only.


#include "studio/core/event_dispatcher.h"
#include <QAbstractItemModel>

namespace krel {
class LibraryItem;
class PaletteItem;
} // namespace krel

namespace krel::standard {

class PaletteItemModel : public QAbstractItemModel, public IEventListener
{
    Q_OBJECT
public:
    explicit PaletteItemModel(PaletteItem* palette);
    ~PaletteItemModel() override;

    // Stops listening to the previous palette and shows this one; called
    // with the palette shown, it reloads it.
    void setPalette(PaletteItem* palette);
    PaletteItem* palette() const { return m_palette; }
    // The palette's item at the index's row; null past the end.
    LibraryItem* itemForIndex(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void receiveEvent(int code, void* sender, void* a, void* b) override;

private:
    PaletteItem* m_palette = nullptr;
};

} // namespace krel::standard
