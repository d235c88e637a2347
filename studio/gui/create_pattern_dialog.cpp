/*
 * Collects a name, a size and a target folder, and on Accept adds a PatternItem made from the
 * scaled raster to that folder. The target is the state the rest depends on: the constructor, the
 * picker and the event handler choose it through setTarget, which moves the event listener along
 * with it and updates the button text and the Accept state. The listener must be removed before
 * the dialog goes, which the destructor does.
 */
#include "studio/gui/create_pattern_dialog.h"

#include "kernel/paint/pattern.h"
#include "kernel/raster/raster.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/parameters/event_code.h"
#include "studio/widgets/krel_line_edit.h"
#include "studio/widgets/krel_spin_box.h"
#include "studio/widgets/library_item_picker.h"
#include "studio/widgets/palette_item.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace krel {

struct CreatePatternDialog::Impl {
    QPushButton* palette = nullptr;
    KrelSpinBox* width = nullptr;
    KrelSpinBox* height = nullptr;
    KrelLineEdit* name = nullptr;
    Raster* raster = nullptr;
    LibraryItem* target = nullptr;
    QPointer<LibraryItemPicker> picker;
};

// Gives null when there is no project, library or root folder, so callers need a single check.
static LibraryItem* patternRootFolder()
{
    Project* project = Project::current();
    Library* library = project ? project->library() : nullptr;
    return library ? library->rootFolder() : nullptr;
}

CreatePatternDialog::CreatePatternDialog(Raster* raster, QWidget* parent)
    : DialogWindow(parent), d(std::make_unique<Impl>())
{
    d->raster = raster;
    // A missing raster or one with a zero side counts as 1, which keeps the spin box ranges below
    // valid with a minimum of 1.
    const int rasterWidth = raster ? std::max(1, int(raster->width())) : 1;
    const int rasterHeight = raster ? std::max(1, int(raster->height())) : 1;

    auto* form = new QFormLayout;
    d->name = new KrelLineEdit(this);
    d->name->setText(QStringLiteral("Untitled"));
    form->addRow(QStringLiteral("Name"), d->name);

    auto* dimensions = new QHBoxLayout;
    d->width = new KrelSpinBox(this);
    d->width->setRange(1, rasterWidth);
    d->width->setValue(rasterWidth);
    d->height = new KrelSpinBox(this);
    d->height->setRange(1, rasterHeight);
    d->height->setValue(rasterHeight);
    dimensions->addWidget(d->width);
    dimensions->addWidget(new QLabel(QStringLiteral(" X "), this));
    dimensions->addWidget(d->height);
    form->addRow(QStringLiteral("Dimensions"), dimensions);

    d->palette = new QPushButton(this);
    form->addRow(QStringLiteral("Palette"), d->palette);
    connect(d->palette, &QPushButton::clicked, this, &CreatePatternDialog::openPicker);
    setContentLayout(form);
    setMinimumSize(400, 200);

    setTarget(patternRootFolder());
    // setTarget returns early when the root folder is null, because the target already is, and so
    // never reaches its own call. This one disables Accept in that case.
    setEnableAcceptance(d->target != nullptr);
}

CreatePatternDialog::~CreatePatternDialog()
{
    if (d->target)
        d->target->removeEventListener(this);
    // The picker is a window without a parent, so it would stay open after the dialog if it were
    // not closed here.
    if (d->picker)
        d->picker->close();
}

QPushButton* CreatePatternDialog::paletteButton() const { return d->palette; }
QSpinBox* CreatePatternDialog::widthBox() const { return d->width; }
QSpinBox* CreatePatternDialog::heightBox() const { return d->height; }
KrelLineEdit* CreatePatternDialog::nameEdit() const { return d->name; }
LibraryItem* CreatePatternDialog::targetFolder() const { return d->target; }
LibraryItemPicker* CreatePatternDialog::picker() const { return d->picker; }

void CreatePatternDialog::setTarget(LibraryItem* folder)
{
    // Choosing the same folder again must not register the dialog as its listener a second time.
    if (d->target == folder)
        return;
    if (d->target)
        d->target->removeEventListener(this);
    d->target = folder;
    // The folder may be deleted while the dialog is open: listening lets
    // the dialog fall back on the root folder instead of a dangling one.
    if (d->target)
        d->target->addEventListener(this, QByteArrayLiteral("Create Pattern Dialog"));
    d->palette->setText(d->target ? d->target->name() : QString());
    setEnableAcceptance(d->target != nullptr);
}

void CreatePatternDialog::receiveEvent(int code, void* sender, void*, void*)
{
    // Deletion and removal from the library both end the use of a folder; other events are
    // ignored.
    if ((code != ItemWillBeDeleted && code != LibraryItemRemoved) || !d->target)
        return;
    // An event without a sender is taken to concern the target; one from another item is not.
    if (sender && sender != static_cast<void*>(d->target))
        return;
    d->target->removeEventListener(this);
    d->target = nullptr;
    LibraryItem* root = patternRootFolder();
    setTarget(root != d->target ? root : nullptr);
}

void CreatePatternDialog::openPicker()
{
    // One picker at a time: an earlier one is closed before its pointer is replaced. The pointer
    // is guarded, so a picker that has been destroyed reads as null here and in the destructor.
    if (d->picker)
        d->picker->close();
    d->picker = new LibraryItemPicker({PaletteItem::TypeId}, {}, nullptr);
    d->picker->show();
    d->picker->resize(500, 600);
    connect(d->picker.data(), &LibraryItemPicker::picked, this, &CreatePatternDialog::picked);
    connect(d->picker.data(), &LibraryItemPicker::cancelled, this, &CreatePatternDialog::cancelled);
}

void CreatePatternDialog::picked(LibraryItemPtr item)
{
    if (item)
        setTarget(item);
}

void CreatePatternDialog::cancelled()
{
    if (d->picker)
        d->picker->close();
}

// A raster is needed as well as a folder, since the constructor accepts a null one.
bool CreatePatternDialog::allowAccept()
{
    return d->target != nullptr && d->raster != nullptr;
}

void CreatePatternDialog::acceptDialog()
{
    // The cast gives null for a target that is not a FolderItem; nothing is added then, and the
    // dialog still goes away.
    auto* folder = dynamic_cast<FolderItem*>(d->target);
    if (folder && d->raster) {
        // The scaled raster is a new object that this block owns. When scaling gives null, the
        // item is added with a default Pattern. The spin boxes keep both sides between 1 and the
        // raster's own size.
        std::unique_ptr<Raster> scaled(d->raster->scaledToFit(size_i(d->width->value(), d->height->value())));
        Pattern pattern;
        if (scaled)
            pattern.setRaster(*scaled);
        folder->addChild(new PatternItem(pattern, d->name->textOr(QStringLiteral("Untitled"))));
    }
    // Deletion waits for the event loop, so the code that called this can still return through the
    // dialog.
    deleteLater();
}

void CreatePatternDialog::rejectDialog()
{
    deleteLater();
}

} // namespace krel
