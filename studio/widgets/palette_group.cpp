/*
 * Lays out one swatch per library item under a title button, followed by an add swatch. Clicks on
 * the swatches are passed on as the group's own signals, with the folder attached to an add
 * request. The data is borrowed and read again at each refresh, so its owner must keep it alive
 * and call refresh after changing it.
 */
#include "studio/widgets/palette_group.h"

#include "studio/document/folder_item.h"
#include "studio/parameters/event_code.h"
#include "studio/widgets/flow_layout.h"
#include "studio/widgets/mini_palette.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace krel {

PaletteGroup::PaletteGroup(PaletteGroupData* data, FolderItem* folder, QWidget* parent)
    : QWidget(parent), m_data(data), m_folder(folder)
{
    PaletteSwatch::registerMetaTypes();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = new QPushButton(data ? data->title : QString(), this);
    layout->addWidget(m_title);
    m_layout = new FlowLayout(0, 0, 0);
    layout->addLayout(m_layout);
    if (m_folder)
        m_folder->addEventListener(this, QByteArrayLiteral("PaletteGroup"));
    refresh();
}

PaletteGroup::~PaletteGroup()
{
    retireSwatches(m_layout);
    if (m_folder)
        m_folder->removeEventListener(this);
}

void PaletteGroup::refresh()
{
    retireSwatches(m_layout);
    if (m_data) {
        for (LibraryItem* item : qAsConst(m_data->items)) {
            auto* swatch = new PaletteSwatch(item, QSize(28, 28), this);
            connect(swatch, &PaletteSwatch::selectItem, this, &PaletteGroup::selectItem);
            connect(swatch, &PaletteSwatch::updateItem, this, &PaletteGroup::updateItem);
            connect(swatch, &PaletteSwatch::addItem, this, &PaletteGroup::addItemClicked);
            m_layout->addWidget(swatch);
        }
    }
    // The add swatch has no item and is created even when there is no data, so an empty group can
    // still ask for its first item.
    auto* add = new PaletteSwatch(nullptr, QSize(28, 28), this);
    add->setIsAddButton(true);
    connect(add, &PaletteSwatch::addItem, this, &PaletteGroup::addItemClicked);
    m_layout->addWidget(add);
}

void PaletteGroup::receiveEvent(int code, void*, void*, void*)
{
    // The folder pointer is dropped while the folder still exists, so the destructor does not
    // touch it later. From then on addItem carries null, as it does for a group created without a
    // folder.
    if (code == ItemWillBeDeleted && m_folder) {
        m_folder->removeEventListener(this);
        m_folder = nullptr;
    }
}

void PaletteGroup::addItemClicked()
{
    emit addItem(m_folder);
}

} // namespace krel
