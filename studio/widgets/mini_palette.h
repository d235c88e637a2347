#pragma once
// A compact strip of swatches for the items of one type (colours, gradients
// or patterns) in one folder of the open project's library, with a title
// button that switches to another folder or creates one. Picking and
// overwriting are requests its owner carries out through the signals; the
// strip itself only deletes items (Alt-click) and creates folders.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/widgets/palette_swatch.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QPushButton;
class QUuid;
class QVBoxLayout;

namespace krel {

class FlowLayout;
class FolderItem;
class Library;
class LibraryItem;
class Project;

class MiniPalette : public QWidget, public IEventListener
{
    Q_OBJECT
public:
    MiniPalette(FolderItem* folder, const QByteArray& type, QWidget* parent = nullptr);
    ~MiniPalette() override;

    // Null shows nothing: no title and no swatches.
    void setFolder(FolderItem* folder);
    FolderItem* folder() const;
    QByteArray itemType() const;
    QPushButton* titleButton() const;
    FlowLayout* swatchLayout() const;

    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // Asks the user for a text without waiting for the answer; the callback
    // runs only when the user confirms. The GUI shell's text prompt does it
    // (defined with the shell, in studio/gui/palette_prompt.cpp).
    static void promptText(const QString& title, const QString& text, std::function<void(QString)> callback);

    // A library item of the library by id, when it is a folder.
    static FolderItem* folderById(Library* library, const QUuid& id);
    // Adds to the menu one checkable entry per folder of the open project's
    // library that holds items of this strip's type, the shown one checked,
    // each carrying the folder's id as its data; nothing without a project.
    void addFolderEntries(QMenu* menu) const;
    // Shows the folder of the open project's library with that id and
    // announces the change; an id naming no folder shows nothing.
    void chooseFolder(const QUuid& id);
    // Asks for a name and, when the user confirms while the strip and the
    // project are still there, makes a folder of that name at the library's
    // root, shows it and announces the change.
    void createFolder();

public slots:
    void addItemClicked();
    void titleClicked();

signals:
    void selectItem(krel::LibraryItemPtr item);
    void addItem(krel::FolderItemPtr folder);
    void updateSwatch(krel::LibraryItemPtr item);
    void resized();
    void menuOpened();
    void menuClosed();
    void folderChanged();

private:
    void rebuildSwatches();
    void projectWillClose(Project* project);

    struct Impl;
    Impl* d;
};

// Removes every swatch from the layout without deleting one at once: a
// swatch may be the one whose click led here. Each swatch forgets its item
// now and is deleted once control returns to the event loop.
void retireSwatches(FlowLayout* layout);

} // namespace krel
