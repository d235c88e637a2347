#pragma once
// One swatch of a palette strip: a library item painted in a framed square.
// A click asks to pick the item, Control (Command) asks to overwrite it with
// the owner's value, Alt (Option) deletes it from the library 50 ms later;
// the add swatch shows a plus and asks to add the owner's value.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/document/folder_item.h"

#include <QMetaType>
#include <QSize>
#include <QWidget>

namespace krel {

using LibraryItemPtr = krel::LibraryItem*;
using FolderItemPtr = krel::FolderItem*;

class PaletteSwatch : public QWidget, public IEventListener
{
    Q_OBJECT
public:
    // Listens to the item (none for the add swatch) and shows its name as
    // the tool tip.
    PaletteSwatch(LibraryItem* item, QSize size, QWidget* parent = nullptr);
    ~PaletteSwatch() override;

    void setIsAddButton(bool add);
    bool isAddButton() const { return m_isAddButton; }
    QSize sizeHint() const override;
    LibraryItem* item() const { return m_item; }
    bool isHovered() const { return m_hover; }
    // Stops listening to the item and forgets it.
    void forgetItem();

    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // The names the pointer signals travel under.
    static void registerMetaTypes();

signals:
    void selectItem(krel::LibraryItemPtr item);
    void updateItem(krel::LibraryItemPtr item);
    void addItem();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    LibraryItem* m_item = nullptr;
    QSize m_size;
    bool m_hover = false;
    bool m_isAddButton = false;
};

} // namespace krel

Q_DECLARE_METATYPE(krel::FolderItemPtr)
