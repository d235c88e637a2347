#pragma once
// Makes a pattern library item from a raster: a name, a size no larger
// than the raster (the raster is scaled down to it) and the palette folder
// that receives it (the library's root folder unless one is picked). It
// deletes itself when accepted or cancelled. Without an open project there
// is no folder to receive the pattern, and the dialog cannot be accepted.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/widgets/dialog_window.h"

#include <memory>

class QPushButton;
class QSpinBox;

namespace krel {

class KrelLineEdit;
class LibraryItem;
class LibraryItemPicker;
class Raster;
using LibraryItemPtr = krel::LibraryItem*;

class CreatePatternDialog : public DialogWindow, public IEventListener
{
    Q_OBJECT
public:
    // The raster is not owned and must outlive the dialog.
    CreatePatternDialog(Raster* raster, QWidget* parent = nullptr);
    ~CreatePatternDialog() override;

    QPushButton* paletteButton() const;
    QSpinBox* widthBox() const;
    QSpinBox* heightBox() const;
    KrelLineEdit* nameEdit() const;
    // The folder the pattern goes to; null without an open project.
    LibraryItem* targetFolder() const;
    LibraryItemPicker* picker() const;

    void receiveEvent(int code, void* sender, void* a, void* b) override;

public slots:
    void openPicker();
    void picked(krel::LibraryItemPtr item);
    void cancelled();

protected:
    bool allowAccept() override;
    void acceptDialog() override;
    void rejectDialog() override;

private:
    void setTarget(LibraryItem* folder);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
