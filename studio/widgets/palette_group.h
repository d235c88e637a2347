#pragma once
// A titled group of swatches for a given list of library items, with an add
// swatch that asks to add the owner's value to a folder.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/widgets/palette_swatch.h"

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

namespace krel {

class FlowLayout;
class FolderItem;
class LibraryItem;

// What a palette group shows; its owner keeps it.
struct PaletteGroupData
{
    QString title;
    QList<LibraryItem*> items;
};

class PaletteGroup : public QWidget, public IEventListener
{
    Q_OBJECT
public:
    // Listens to the folder and fills itself.
    PaletteGroup(PaletteGroupData* data, FolderItem* folder, QWidget* parent = nullptr);
    ~PaletteGroup() override;

    void refresh();
    FolderItem* folder() const { return m_folder; }
    QPushButton* titleButton() const { return m_title; }
    FlowLayout* swatchLayout() const { return m_layout; }

    void receiveEvent(int code, void* sender, void* a, void* b) override;

public slots:
    void addItemClicked();

signals:
    void selectItem(krel::LibraryItemPtr item);
    void addItem(krel::FolderItemPtr folder);
    void updateItem(krel::LibraryItemPtr item);

private:
    QPushButton* m_title = nullptr;
    FlowLayout* m_layout = nullptr;
    PaletteGroupData* m_data = nullptr;
    FolderItem* m_folder = nullptr;
};

} // namespace krel
